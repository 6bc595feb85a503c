#include "paint/palette_png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "paint/detached_thread.h"

namespace quorvex {

namespace {

// The number of bands is fixed, not the machine's processors: the same picture gives the same file
// everywhere. Four bands of a chart compress in about a quarter of the time of one.
constexpr int kBands = 4;
constexpr int kMaxColours = 256;
// zlib counts its buffers in unsigned int: inputs and outputs go to it in pieces of at most this.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// Colours in the order they first appear, each with its index, by a hash of 512 places (at most 256 in
// use, so a free place always turns up).
class Colours {
 public:
  Colours() {
    index_.fill(-1);
    list_.reserve(kMaxColours);
  }

  // The index of `c`, which is added when new; -1 when it would be the 257th colour.
  int index(QRgb c) {
    std::size_t k = ((c * 2654435761u) >> 23) & (kSlots - 1);
    while (index_[k] >= 0 && colour_[k] != c) k = (k + 1) & (kSlots - 1);
    if (index_[k] < 0) {
      if (list_.size() == kMaxColours) return -1;
      colour_[k] = c;
      index_[k] = static_cast<int>(list_.size());
      list_.push_back(c);
    }
    return index_[k];
  }

  const std::vector<QRgb>& list() const { return list_; }

 private:
  static constexpr std::size_t kSlots = 512;
  std::array<QRgb, kSlots> colour_{};
  std::array<int, kSlots> index_{};
  std::vector<QRgb> list_;
};

// One band of rows [y0, y1): its rows as PNG stores them (a filter byte of 0, then an index a pixel), first
// in the band's own palette, then in the picture's; then the rows compressed.
struct Band {
  int y0 = 0, y1 = 0;
  Colours colours;
  std::unique_ptr<unsigned char[]> rows;
  std::size_t n = 0;  // bytes of rows
  std::vector<unsigned char> compressed;
  uLong adler = 1;
  bool ok = false;
};

// The band's rows in its own palette; not ok past 256 colours.
void index_band(const QImage& image, Band& b) {
  const int width = image.width();
  const std::size_t row_bytes = static_cast<std::size_t>(width) + 1;
  b.n = row_bytes * static_cast<std::size_t>(b.y1 - b.y0);
  b.rows.reset(new unsigned char[b.n]);
  QRgb last = 0;
  int last_index = -1;
  unsigned char* out = b.rows.get();
  for (int y = b.y0; y < b.y1; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    *out++ = 0;  // filter: none
    for (int x = 0; x < width; ++x) {
      const QRgb c = in[x];
      if (c != last || last_index < 0) {
        last_index = b.colours.index(c);
        if (last_index < 0) return;
        last = c;
      }
      *out++ = static_cast<unsigned char>(last_index);
    }
  }
  b.ok = true;
}

// The band's rows renumbered by `table` (its palette's index to the picture's), their Adler-32 and their
// raw deflate stream: ended by a sync flush, so that the next band's stream follows on a byte boundary, or
// by the final block for the last band. Not ok when zlib fails.
void compress_band(Band& b, const std::array<unsigned char, kMaxColours>& table, bool last_band) {
  b.ok = false;
  bool identity = true;
  for (std::size_t i = 0; i < b.colours.list().size(); ++i) identity = identity && table[i] == i;
  const std::size_t row_bytes = b.n / static_cast<std::size_t>(b.y1 - b.y0);
  if (!identity) {
    for (std::size_t start = 0; start < b.n; start += row_bytes) {
      for (std::size_t i = start + 1; i < start + row_bytes; ++i) b.rows[i] = table[b.rows[i]];
    }
  }
  for (std::size_t done = 0; done < b.n; done += kPiece) {
    const std::size_t piece = std::min(b.n - done, kPiece);
    b.adler = adler32(b.adler, b.rows.get() + done, static_cast<uInt>(piece));
  }

  z_stream z{};
  // Run lengths only: the chart's long rows of one colour compress as well as with zlib's fastest level
  // and sooner.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end_stream(&z, deflateEnd);
  b.compressed.resize(b.n / 16 + 4096);
  std::size_t written = 0;
  std::size_t consumed = 0;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t piece = std::min(b.n - consumed, kPiece);
    z.next_in = b.rows.get() + consumed;
    z.avail_in = static_cast<uInt>(piece);
    consumed += piece;
    if (consumed == b.n) flush = last_band ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      if (b.compressed.size() - written < 4096) b.compressed.resize(b.compressed.size() * 2);
      const std::size_t room = std::min(b.compressed.size() - written, kPiece);
      z.next_out = b.compressed.data() + written;
      z.avail_out = static_cast<uInt>(room);
      if (deflate(&z, flush) == Z_STREAM_ERROR) return;
      written += room - z.avail_out;
    } while (z.avail_out == 0);
  } while (consumed < b.n);
  b.compressed.resize(written);
  b.rows.reset();
  b.ok = true;
}

// The bands of one step, taken each by whichever thread comes to it first: the calling one or a helper. A
// helper that comes late (a busy machine) finds the bands done; the caller never waits for a helper to
// come, only for bands already taken to end. Held by a shared pointer, since a helper may still hold it
// after the call.
struct Step {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  std::size_t total = 0;
  std::function<void(std::size_t)> work;

  void run() {
    for (std::size_t i; (i = next.fetch_add(1)) < total;) {
      work(i);
      if (finished.fetch_add(1) + 1 == total) finished.notify_all();
    }
  }
};

}  // namespace

// The helpers wait for each step to be published and take part in every one they wake up for.
struct PngHelpers::Team {
  std::mutex step_mutex;
  std::shared_ptr<Step> step;  // the step published last
  std::atomic<int> steps{0};   // steps published; -1 once the helpers are to leave

  void help() {
    for (int seen = 0;;) {
      steps.wait(seen);
      seen = steps.load();
      if (seen < 0) return;
      std::shared_ptr<Step> t;
      {
        const std::lock_guard<std::mutex> l(step_mutex);
        t = step;
      }
      t->run();
    }
  }
};

PngHelpers::PngHelpers() {
  try {
    team_ = std::make_shared<Team>();
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>(kBands, processors) - 1;
    for (std::size_t k = 0; k < helpers; ++k) {
      if (!start_detached_thread([s = team_] { s->help(); })) break;
    }
  } catch (const std::bad_alloc&) {
    // The bands are then the caller's, or those of the helpers already started.
  }
}

PngHelpers::~PngHelpers() {
  if (!team_) return;
  team_->steps.store(-1);
  team_->steps.notify_all();
}

namespace {

// Runs `work(i)` for every band i, on the calling thread and the helpers of `team` (if any), and
// returns when all have ended. `work` must not throw.
void for_each_band(PngHelpers::Team* team, std::size_t bands, std::function<void(std::size_t)> work) {
  const auto step = std::make_shared<Step>();
  step->total = bands;
  step->work = std::move(work);
  if (team) {
    {
      const std::lock_guard<std::mutex> l(team->step_mutex);
      team->step = step;
    }
    team->steps.fetch_add(1);
    team->steps.notify_all();
  }
  step->run();
  for (std::size_t n; (n = step->finished.load()) < bands;) step->finished.wait(n);
}

void append_32(QByteArray& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void append_chunk(QByteArray& out, const char (&type)[5], const unsigned char* data, std::size_t n) {
  append_32(out, static_cast<std::uint32_t>(n));
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  for (std::size_t done = 0; done < n; done += kPiece)
    crc = crc32(crc, data + done, static_cast<uInt>(std::min(n - done, kPiece)));
  append_32(out, static_cast<std::uint32_t>(crc));
}

void put_32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

QByteArray encode(const QImage& image, PngHelpers::Team* team) {
  const int height = image.height();
  const int count = std::min(kBands, height);
  std::vector<Band> bands(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    bands[static_cast<std::size_t>(i)].y0 = static_cast<int>(static_cast<qint64>(height) * i / count);
    bands[static_cast<std::size_t>(i)].y1 = static_cast<int>(static_cast<qint64>(height) * (i + 1) / count);
  }
  for_each_band(team, bands.size(), [&image, &bands](std::size_t i) {
    Band& b = bands[i];
    try {
      index_band(image, b);
    } catch (const std::bad_alloc&) {
      b.ok = false;
    }
  });

  // The picture's palette in the order of a scan from the first row: each band's colours in its own order
  // of first appearance, after those of the bands above it.
  Colours colours;
  std::vector<std::array<unsigned char, kMaxColours>> tables(bands.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (!bands[i].ok) return {};
    const std::vector<QRgb>& own = bands[i].colours.list();
    for (std::size_t k = 0; k < own.size(); ++k) {
      const int index = colours.index(own[k]);
      if (index < 0) return {};
      tables[i][k] = static_cast<unsigned char>(index);
    }
  }

  for_each_band(team, bands.size(), [&tables, &bands, count](std::size_t i) {
    Band& b = bands[i];
    try {
      compress_band(b, tables[i], i + 1 == static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
      b.ok = false;
    }
  });

  std::size_t compressed_bytes = 0;
  uLong adler = 1;
  for (const Band& b : bands) {
    if (!b.ok) return {};
    compressed_bytes += b.compressed.size();
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.n));
  }

  const std::vector<QRgb>& palette = colours.list();
  QByteArray png;
  const std::size_t png_bytes = 8 + 25 + 12 + 3 * palette.size() + 21 + 12 + 6 + compressed_bytes + 12;
  png.reserve(static_cast<qsizetype>(png_bytes));
  png.append("\x89PNG\r\n\x1a\n", 8);

  unsigned char ihdr[13];
  put_32(ihdr, static_cast<std::uint32_t>(image.width()));
  put_32(ihdr + 4, static_cast<std::uint32_t>(height));
  ihdr[8] = 8;   // bits an index
  ihdr[9] = 3;   // indexed colour
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering (every row: none)
  ihdr[12] = 0;  // not interlaced
  append_chunk(png, "IHDR", ihdr, sizeof ihdr);

  std::vector<unsigned char> plte;
  plte.reserve(3 * palette.size());
  for (const QRgb c : palette) {
    plte.push_back(static_cast<unsigned char>(qRed(c)));
    plte.push_back(static_cast<unsigned char>(qGreen(c)));
    plte.push_back(static_cast<unsigned char>(qBlue(c)));
  }
  append_chunk(png, "PLTE", plte.data(), plte.size());

  // The resolution Qt's own writer gives a picture: a viewer shows or prints it at the same size.
  if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
    unsigned char phys[9];
    put_32(phys, static_cast<std::uint32_t>(image.dotsPerMeterX()));
    put_32(phys + 4, static_cast<std::uint32_t>(image.dotsPerMeterY()));
    phys[8] = 1;  // per metre
    append_chunk(png, "pHYs", phys, sizeof phys);
  }

  // One zlib stream: its header (32 KB window, fastest level), the bands' deflate streams one after the
  // other, the Adler-32 of all the rows.
  std::vector<unsigned char> stream;
  stream.reserve(compressed_bytes + 6);
  stream.push_back(0x78);
  stream.push_back(0x01);
  for (const Band& b : bands) stream.insert(stream.end(), b.compressed.begin(), b.compressed.end());
  unsigned char tail[4];
  put_32(tail, static_cast<std::uint32_t>(adler));
  stream.insert(stream.end(), tail, tail + 4);
  for (std::size_t done = 0; done < stream.size(); done += kPiece)
    append_chunk(png, "IDAT", stream.data() + done, std::min(stream.size() - done, kPiece));

  append_chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace

QByteArray encode_palette_png(const QImage& image, PngHelpers* helpers) {
  if (image.isNull() || image.format() != QImage::Format_RGB32) return {};
  std::optional<PngHelpers> own;
  if (!helpers) helpers = &own.emplace();
  try {
    return encode(image, helpers->team_.get());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace quorvex
