#include "paint/png_tavolozza.h"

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

#include "paint/filo_staccato.h"

namespace quorvex {

namespace {

// The number of bands is fixed, not the machine's processors: the same picture gives the same file
// everywhere. Four bands of a chart compress in about a quarter of the time of one.
constexpr int kBande = 4;
constexpr int kColoriMax = 256;
// zlib counts its buffers in unsigned int: inputs and outputs go to it in pieces of at most this.
constexpr std::size_t kPezzo = std::size_t{1} << 30;

// Colours in the order they first appear, each with its index, by a hash of 512 places (at most 256 in
// use, so a free place always turns up).
class Colori {
 public:
  Colori() {
    indice_.fill(-1);
    elenco_.reserve(kColoriMax);
  }

  // The index of `c`, which is added when new; -1 when it would be the 257th colour.
  int indice(QRgb c) {
    std::size_t k = ((c * 2654435761u) >> 23) & (kPosti - 1);
    while (indice_[k] >= 0 && colore_[k] != c) k = (k + 1) & (kPosti - 1);
    if (indice_[k] < 0) {
      if (elenco_.size() == kColoriMax) return -1;
      colore_[k] = c;
      indice_[k] = static_cast<int>(elenco_.size());
      elenco_.push_back(c);
    }
    return indice_[k];
  }

  const std::vector<QRgb>& elenco() const { return elenco_; }

 private:
  static constexpr std::size_t kPosti = 512;
  std::array<QRgb, kPosti> colore_{};
  std::array<int, kPosti> indice_{};
  std::vector<QRgb> elenco_;
};

// One band of rows [y0, y1): its rows as PNG stores them (a filter byte of 0, then an index a pixel), first
// in the band's own palette, then in the picture's; then the rows compressed.
struct Banda {
  int y0 = 0, y1 = 0;
  Colori colori;
  std::unique_ptr<unsigned char[]> righe;
  std::size_t n = 0;  // bytes of righe
  std::vector<unsigned char> compressi;
  uLong adler = 1;
  bool ok = false;
};

// The band's rows in its own palette; not ok past 256 colours.
void indicizza(const QImage& image, Banda& b) {
  const int larghezza = image.width();
  const std::size_t riga = static_cast<std::size_t>(larghezza) + 1;
  b.n = riga * static_cast<std::size_t>(b.y1 - b.y0);
  b.righe.reset(new unsigned char[b.n]);
  QRgb ultimo = 0;
  int indice_ultimo = -1;
  unsigned char* out = b.righe.get();
  for (int y = b.y0; y < b.y1; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    *out++ = 0;  // filter: none
    for (int x = 0; x < larghezza; ++x) {
      const QRgb c = in[x];
      if (c != ultimo || indice_ultimo < 0) {
        indice_ultimo = b.colori.indice(c);
        if (indice_ultimo < 0) return;
        ultimo = c;
      }
      *out++ = static_cast<unsigned char>(indice_ultimo);
    }
  }
  b.ok = true;
}

// The band's rows renumbered by `tavola` (its palette's index to the picture's), their Adler-32 and their
// raw deflate stream: ended by a sync flush, so that the next band's stream follows on a byte boundary, or
// by the final block for the last band. Not ok when zlib fails.
void comprimi(Banda& b, const std::array<unsigned char, kColoriMax>& tavola, bool ultima) {
  b.ok = false;
  bool identita = true;
  for (std::size_t i = 0; i < b.colori.elenco().size(); ++i) identita = identita && tavola[i] == i;
  const std::size_t riga = b.n / static_cast<std::size_t>(b.y1 - b.y0);
  if (!identita) {
    for (std::size_t inizio = 0; inizio < b.n; inizio += riga) {
      for (std::size_t i = inizio + 1; i < inizio + riga; ++i) b.righe[i] = tavola[b.righe[i]];
    }
  }
  for (std::size_t fatto = 0; fatto < b.n; fatto += kPezzo) {
    const std::size_t pezzo = std::min(b.n - fatto, kPezzo);
    b.adler = adler32(b.adler, b.righe.get() + fatto, static_cast<uInt>(pezzo));
  }

  z_stream z{};
  // Run lengths only: the chart's long rows of one colour compress as well as with zlib's fastest level
  // and sooner.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
  const std::unique_ptr<z_stream, int (*)(z_stream*)> fine(&z, deflateEnd);
  b.compressi.resize(b.n / 16 + 4096);
  std::size_t scritti = 0;
  std::size_t letti = 0;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t pezzo = std::min(b.n - letti, kPezzo);
    z.next_in = b.righe.get() + letti;
    z.avail_in = static_cast<uInt>(pezzo);
    letti += pezzo;
    if (letti == b.n) flush = ultima ? Z_FINISH : Z_SYNC_FLUSH;
    do {
      if (b.compressi.size() - scritti < 4096) b.compressi.resize(b.compressi.size() * 2);
      const std::size_t spazio = std::min(b.compressi.size() - scritti, kPezzo);
      z.next_out = b.compressi.data() + scritti;
      z.avail_out = static_cast<uInt>(spazio);
      if (deflate(&z, flush) == Z_STREAM_ERROR) return;
      scritti += spazio - z.avail_out;
    } while (z.avail_out == 0);
  } while (letti < b.n);
  b.compressi.resize(scritti);
  b.righe.reset();
  b.ok = true;
}

// The bands of one step, taken each by whichever thread comes to it first: the calling one or a helper. A
// helper that comes late (a busy machine) finds the bands done; the caller never waits for a helper to
// come, only for bands already taken to end. Held by a shared pointer, since a helper may still hold it
// after the call.
struct Turni {
  std::atomic<std::size_t> prossima{0};
  std::atomic<std::size_t> finite{0};
  std::size_t totale = 0;
  std::function<void(std::size_t)> lavoro;

  void svolgi() {
    for (std::size_t i; (i = prossima.fetch_add(1)) < totale;) {
      lavoro(i);
      if (finite.fetch_add(1) + 1 == totale) finite.notify_all();
    }
  }
};

}  // namespace

// The helpers wait for each step to be published and take part in every one they wake up for.
struct AiutiPng::Squadra {
  std::mutex blocco;
  std::shared_ptr<Turni> turni;  // the step published last
  std::atomic<int> passi{0};     // steps published; -1 once the helpers are to leave

  void aiuta() {
    for (int visto = 0;;) {
      passi.wait(visto);
      visto = passi.load();
      if (visto < 0) return;
      std::shared_ptr<Turni> t;
      {
        const std::lock_guard<std::mutex> l(blocco);
        t = turni;
      }
      t->svolgi();
    }
  }
};

AiutiPng::AiutiPng() {
  try {
    squadra_ = std::make_shared<Squadra>();
    const std::size_t processori = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t aiutanti = std::min<std::size_t>(kBande, processori) - 1;
    for (std::size_t k = 0; k < aiutanti; ++k) {
      if (!avvia_filo_staccato([s = squadra_] { s->aiuta(); })) break;
    }
  } catch (const std::bad_alloc&) {
    // The bands are then the caller's, or those of the helpers already started.
  }
}

AiutiPng::~AiutiPng() {
  if (!squadra_) return;
  squadra_->passi.store(-1);
  squadra_->passi.notify_all();
}

namespace {

// Runs `lavoro(i)` for every band i, on the calling thread and the helpers of `squadra` (if any), and
// returns when all have ended. `lavoro` must not throw.
void per_ogni_banda(AiutiPng::Squadra* squadra, std::size_t bande, std::function<void(std::size_t)> lavoro) {
  const auto turni = std::make_shared<Turni>();
  turni->totale = bande;
  turni->lavoro = std::move(lavoro);
  if (squadra) {
    {
      const std::lock_guard<std::mutex> l(squadra->blocco);
      squadra->turni = turni;
    }
    squadra->passi.fetch_add(1);
    squadra->passi.notify_all();
  }
  turni->svolgi();
  for (std::size_t n; (n = turni->finite.load()) < bande;) turni->finite.wait(n);
}

void aggiungi_32(QByteArray& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void aggiungi_chunk(QByteArray& out, const char (&tipo)[5], const unsigned char* dati, std::size_t n) {
  aggiungi_32(out, static_cast<std::uint32_t>(n));
  out.append(tipo, 4);
  out.append(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(n));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(tipo), 4);
  for (std::size_t fatto = 0; fatto < n; fatto += kPezzo)
    crc = crc32(crc, dati + fatto, static_cast<uInt>(std::min(n - fatto, kPezzo)));
  aggiungi_32(out, static_cast<std::uint32_t>(crc));
}

void metti_32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

QByteArray codifica(const QImage& image, AiutiPng::Squadra* squadra) {
  const int altezza = image.height();
  const int numero = std::min(kBande, altezza);
  std::vector<Banda> bande(static_cast<std::size_t>(numero));
  for (int i = 0; i < numero; ++i) {
    bande[static_cast<std::size_t>(i)].y0 = static_cast<int>(static_cast<qint64>(altezza) * i / numero);
    bande[static_cast<std::size_t>(i)].y1 = static_cast<int>(static_cast<qint64>(altezza) * (i + 1) / numero);
  }
  per_ogni_banda(squadra, bande.size(), [&image, &bande](std::size_t i) {
    Banda& b = bande[i];
    try {
      indicizza(image, b);
    } catch (const std::bad_alloc&) {
      b.ok = false;
    }
  });

  // The picture's palette in the order of a scan from the first row: each band's colours in its own order
  // of first appearance, after those of the bands above it.
  Colori colori;
  std::vector<std::array<unsigned char, kColoriMax>> tavole(bande.size());
  for (std::size_t i = 0; i < bande.size(); ++i) {
    if (!bande[i].ok) return {};
    const std::vector<QRgb>& proprie = bande[i].colori.elenco();
    for (std::size_t k = 0; k < proprie.size(); ++k) {
      const int indice = colori.indice(proprie[k]);
      if (indice < 0) return {};
      tavole[i][k] = static_cast<unsigned char>(indice);
    }
  }

  per_ogni_banda(squadra, bande.size(), [&tavole, &bande, numero](std::size_t i) {
    Banda& b = bande[i];
    try {
      comprimi(b, tavole[i], i + 1 == static_cast<std::size_t>(numero));
    } catch (const std::bad_alloc&) {
      b.ok = false;
    }
  });

  std::size_t compressi = 0;
  uLong adler = 1;
  for (const Banda& b : bande) {
    if (!b.ok) return {};
    compressi += b.compressi.size();
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.n));
  }

  const std::vector<QRgb>& elenco = colori.elenco();
  QByteArray png;
  const std::size_t byte_png = 8 + 25 + 12 + 3 * elenco.size() + 21 + 12 + 6 + compressi + 12;
  png.reserve(static_cast<qsizetype>(byte_png));
  png.append("\x89PNG\r\n\x1a\n", 8);

  unsigned char ihdr[13];
  metti_32(ihdr, static_cast<std::uint32_t>(image.width()));
  metti_32(ihdr + 4, static_cast<std::uint32_t>(altezza));
  ihdr[8] = 8;   // bits an index
  ihdr[9] = 3;   // indexed colour
  ihdr[10] = 0;  // deflate
  ihdr[11] = 0;  // adaptive filtering (every row: none)
  ihdr[12] = 0;  // not interlaced
  aggiungi_chunk(png, "IHDR", ihdr, sizeof ihdr);

  std::vector<unsigned char> plte;
  plte.reserve(3 * elenco.size());
  for (const QRgb c : elenco) {
    plte.push_back(static_cast<unsigned char>(qRed(c)));
    plte.push_back(static_cast<unsigned char>(qGreen(c)));
    plte.push_back(static_cast<unsigned char>(qBlue(c)));
  }
  aggiungi_chunk(png, "PLTE", plte.data(), plte.size());

  // The resolution Qt's own writer gives a picture: a viewer shows or prints it at the same size.
  if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
    unsigned char phys[9];
    metti_32(phys, static_cast<std::uint32_t>(image.dotsPerMeterX()));
    metti_32(phys + 4, static_cast<std::uint32_t>(image.dotsPerMeterY()));
    phys[8] = 1;  // per metre
    aggiungi_chunk(png, "pHYs", phys, sizeof phys);
  }

  // One zlib stream: its header (32 KB window, fastest level), the bands' deflate streams one after the
  // other, the Adler-32 of all the rows.
  std::vector<unsigned char> flusso;
  flusso.reserve(compressi + 6);
  flusso.push_back(0x78);
  flusso.push_back(0x01);
  for (const Banda& b : bande) flusso.insert(flusso.end(), b.compressi.begin(), b.compressi.end());
  unsigned char coda[4];
  metti_32(coda, static_cast<std::uint32_t>(adler));
  flusso.insert(flusso.end(), coda, coda + 4);
  for (std::size_t fatto = 0; fatto < flusso.size(); fatto += kPezzo)
    aggiungi_chunk(png, "IDAT", flusso.data() + fatto, std::min(flusso.size() - fatto, kPezzo));

  aggiungi_chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace

QByteArray png_a_tavolozza(const QImage& image, AiutiPng* aiuti) {
  if (image.isNull() || image.format() != QImage::Format_RGB32) return {};
  std::optional<AiutiPng> propri;
  if (!aiuti) aiuti = &propri.emplace();
  try {
    return codifica(image, aiuti->squadra_.get());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace quorvex
