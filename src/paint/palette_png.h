// A picture of at most 256 colours as an 8-bit palette PNG, encoded in horizontal bands at once. A chart
// has some two hundred colours (white, black, the grid's blue, the cycle's red and the shades of their
// texts' edges): a byte per pixel instead of three, and the bands indexed and compressed side by side, by
// the calling thread and its helpers, then joined into one zlib stream. The pixels are those of the image,
// index for index.
#pragma once

#include <QByteArray>
#include <QImage>
#include <memory>

namespace quorvex {

// The helper threads of encode_palette_png, made ahead: before the picture is painted, so that they are up
// and waiting when its bands are ready. They leave when this ends.
class PngHelpers {
 public:
  PngHelpers();
  ~PngHelpers();
  PngHelpers(const PngHelpers&) = delete;
  PngHelpers& operator=(const PngHelpers&) = delete;

  struct Team;

 private:
  friend QByteArray encode_palette_png(const QImage& image, PngHelpers* helpers);
  std::shared_ptr<Team> team_;
};

// `image` (Format_RGB32, not empty) as a complete PNG file: palette in the order the colours first appear
// row by row, no filter, the resolution of the image as its pHYs. The bytes depend on the pixels alone,
// never on the machine's processors. Empty when the image has more than 256 colours or another format, or
// when memory runs out. With `helpers` null, the helpers are made here.
QByteArray encode_palette_png(const QImage& image, PngHelpers* helpers = nullptr);

}  // namespace quorvex
