// One drawing path for every picture of the client area: the grid through the QPainter canvas, then the
// kept drawing replayed over it. Lines are drawn without antialiasing so each end point lands on the pixel
// the mapping chose; texts keep the device's text rendering.
#include "comp_EP/picture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRect>
#include <QSaveFile>
#include <QSize>
#include <QSvgGenerator>

#include "comp_EP/chart/grid.h"
#include "comp_EP/qpainter_canvas.h"

namespace quorvex {

namespace {

// The calculation window's font: 10 px character height.
constexpr int kFontPixels = 10;

bool size_ok(int W, int H, QString* error) {
  if (W > 0 && H > 0) return true;
  if (error) *error = QStringLiteral("Cannot make a picture of %1 x %2 pixels").arg(W).arg(H);
  return false;
}

// Writes `data` to `file` whole or not at all, so a failed write never leaves half a picture behind.
bool write_file(const QString& file, const QByteArray& data, QString* error) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
    if (error) *error = QStringLiteral("Cannot write %1: %2").arg(file, out.errorString());
    return false;
  }
  return true;
}

}  // namespace

void paint_client_area(QPainter& painter, Telaio& telaio, int W, int H, std::string_view decimal_separator,
                       const RecordingCanvas& kept) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPainterCanvas canvas(painter, quorvex_font(kFontPixels));
  FormPaint(telaio, canvas, W, H, decimal_separator);
  kept.replay(canvas);
}

QImage render_client_area(Telaio& telaio, int W, int H, std::string_view decimal_separator,
                          const RecordingCanvas& kept) {
  if (W <= 0 || H <= 0) return QImage();
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paint_client_area(painter, telaio, W, H, decimal_separator, kept);
  painter.end();
  return image;
}

bool save_png(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              const RecordingCanvas& kept, QString* error) {
  if (!size_ok(W, H, error)) return false;
  const QImage image = render_client_area(telaio, W, H, decimal_separator, kept);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) {
    if (error) *error = QStringLiteral("Cannot encode %1 as PNG: %2").arg(file, writer.errorString());
    return false;
  }
  buffer.close();
  return write_file(file, data, error);
}

bool save_svg(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              const RecordingCanvas& kept, QString* error) {
  if (!size_ok(W, H, error)) return false;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(W, H));
  generator.setViewBox(QRect(0, 0, W, H));
  generator.setResolution(96);  // a screen's pixel: the picture opens at the window's size
  generator.setTitle(QStringLiteral("Quorvex"));
  QPainter painter;
  if (!painter.begin(&generator)) {
    if (error) *error = QStringLiteral("Cannot draw the SVG picture for %1").arg(file);
    return false;
  }
  painter.fillRect(QRect(0, 0, W, H), Qt::white);
  paint_client_area(painter, telaio, W, H, decimal_separator, kept);
  painter.end();
  buffer.close();
  return write_file(file, data, error);
}

}  // namespace quorvex
