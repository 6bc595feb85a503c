// One drawing path for every picture of the client area: the grid through the QPainter canvas, then the
// kept drawing replayed over it. Lines are drawn without antialiasing so each end point lands on the pixel
// the mapping chose; texts keep the device's text rendering.
#include "paint/picture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QRect>
#include <QSize>
#include <QSvgGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "files/file_write.h"
#include "paint/client_area.h"
#include "paint/font_warmup.h"
#include "paint/palette_png.h"
#include "paint/qpainter_canvas.h"
#include "paint/reproducible.h"

namespace quorvex {

namespace {

// The calculation window's font: 10 px character height.
constexpr int kFontPixels = 10;

bool size_ok(int W, int H, QString* error) {
  if (W > 0 && H > 0) return true;
  if (error) *error = QStringLiteral("Cannot make a picture of %1 x %2 pixels").arg(W).arg(H);
  return false;
}

// Qt's SVG generator writes the painter's font on every group and again on every text, in the one family
// the font names. The file keeps the font on the texts alone (the groups hold only lines, rectangles and
// texts that carry their own), names that family with the generic one after it for a viewer that lacks it,
// and drops the identity transforms. Everything else passes through unchanged. Empty when the generator's
// output is not well-formed.
QByteArray svg_per_altri_visori(const QByteArray& svg) {
  QXmlStreamReader in(svg);
  in.setNamespaceProcessing(false);
  QByteArray out;
  QXmlStreamWriter w(&out);
  while (!in.atEnd()) {
    switch (in.readNext()) {
      case QXmlStreamReader::StartDocument:
        w.writeStartDocument(in.documentVersion().toString(), in.isStandaloneDocument());
        break;
      case QXmlStreamReader::EndDocument:
        w.writeEndDocument();
        break;
      case QXmlStreamReader::StartElement: {
        const bool testo = in.qualifiedName() == QLatin1String("text");
        w.writeStartElement(in.qualifiedName().toString());
        for (const QXmlStreamAttribute& a : in.attributes()) {
          const QStringView nome = a.qualifiedName();
          if (nome.startsWith(QLatin1String("font-")) && !testo) continue;
          if (nome == QLatin1String("transform") && a.value() == QLatin1String("matrix(1,0,0,1,0,0)"))
            continue;
          QString valore = a.value().toString();
          if (nome == QLatin1String("font-family")) valore += QStringLiteral(", sans-serif");
          w.writeAttribute(nome.toString(), valore);
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        w.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        if (in.isCDATA()) {
          w.writeCDATA(in.text().toString());
        } else {
          w.writeCharacters(in.text().toString());
        }
        break;
      case QXmlStreamReader::Comment:
        w.writeComment(in.text().toString());
        break;
      case QXmlStreamReader::ProcessingInstruction:
        w.writeProcessingInstruction(in.processingInstructionTarget().toString(),
                                     in.processingInstructionData().toString());
        break;
      case QXmlStreamReader::DTD:
        w.writeDTD(in.text().toString());
        break;
      default:
        break;
    }
  }
  if (in.hasError()) return {};
  return out;
}

// A white page of `size` for a PNG. A chart of 748 x 761 is 2.3 MB of pixels: touched first by the fill, a
// page of 4 KB at a time, it costs some 570 page faults, which on a virtual machine take longer than the
// fill itself. Where the system gives huge pages for the asking, the pixels lie in them, a fault for each
// 2 MB; elsewhere, and for a page under 2 MB, in ordinary memory. The pixels are the same either way.
QImage nuova_pagina_bianca(QSize size) {
  constexpr std::size_t kGrande = std::size_t{2} << 20;
  const std::size_t riga = static_cast<std::size_t>(size.width()) * 4;
  const std::size_t byte = riga * static_cast<std::size_t>(size.height());
  QImage image;
  if (byte >= kGrande && riga <= static_cast<std::size_t>(INT_MAX) &&
      byte / riga == std::size_t(size.height())) {
    const std::size_t pagina = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t lunghezza = (byte + pagina - 1) / pagina * pagina;
    // Room to start on a 2 MB boundary; what lies before and after is given back at once.
    void* const zona =
        mmap(nullptr, lunghezza + kGrande, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zona != MAP_FAILED) {
      const std::uintptr_t da = reinterpret_cast<std::uintptr_t>(zona);
      const std::uintptr_t inizio = (da + kGrande - 1) & ~(std::uintptr_t{kGrande} - 1);
      if (inizio > da) munmap(zona, inizio - da);
      if (da + kGrande > inizio) munmap(reinterpret_cast<void*>(inizio + lunghezza), da + kGrande - inizio);
      void* const pixel = reinterpret_cast<void*>(inizio);
      madvise(pixel, lunghezza, MADV_HUGEPAGE);
      auto* zona_da_rendere = new (std::nothrow) std::pair<void*, std::size_t>(pixel, lunghezza);
      if (zona_da_rendere) {
        image = QImage(
            static_cast<uchar*>(pixel), size.width(), size.height(), static_cast<qsizetype>(riga),
            QImage::Format_RGB32,
            [](void* dato) {
              auto* z = static_cast<std::pair<void*, std::size_t>*>(dato);
              munmap(z->first, z->second);
              delete z;
            },
            zona_da_rendere);
      } else {
        munmap(pixel, lunghezza);
      }
    }
  }
  if (image.isNull()) image = QImage(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// The page made ahead by prepare_png_page, taken once by the picture of its size.
std::mutex pagina_blocco;
QImage pagina_pronta;

QImage pagina_bianca(QSize size) {
  {
    const std::lock_guard<std::mutex> l(pagina_blocco);
    if (!pagina_pronta.isNull() && pagina_pronta.size() == size)
      return std::exchange(pagina_pronta, QImage());
  }
  return nuova_pagina_bianca(size);
}

}  // namespace

void prepare_png_page(QSize size) {
  if (size.isEmpty()) return;
  QImage pagina = nuova_pagina_bianca(size);
  const std::lock_guard<std::mutex> l(pagina_blocco);
  pagina_pronta = std::move(pagina);
}

void paint_client_area(QPainter& painter, Telaio& telaio, int W, int H, std::string_view decimal_separator,
                       double p_atm, const RecordingCanvas& kept) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPainterCanvas canvas(painter, quorvex_font(kFontPixels));
  FormPaint(telaio, canvas, W, H, decimal_separator, p_atm);
  kept.replay(canvas);
}

QImage render_client_area(Telaio& telaio, int W, int H, std::string_view decimal_separator, double p_atm,
                          const RecordingCanvas& kept) {
  if (W <= 0 || H <= 0) return QImage();
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paint_client_area(painter, telaio, W, H, decimal_separator, p_atm, kept);
  painter.end();
  return image;
}

QByteArray encode_picture(std::string_view format, QSize size, const std::function<void(QPainter&)>& paint) {
  if (size.isEmpty()) return {};
  const QRect page(QPoint(0, 0), size);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (format == "png") {
    PngHelpers helpers;
    QImage image = pagina_bianca(size);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    // A chart has at most 256 colours; a picture with more goes through Qt's writer in full colour.
    QByteArray png = encode_palette_png(image, &helpers);
    if (!png.isEmpty()) return png;
    QImageWriter writer(&buffer, "png");
    // Qt's scale of 0 ... 100 for zlib's levels: 20 is the fastest level that compresses (1). The chart's
    // long runs of white compress at it nearly as well as at the default level, in a third of the time.
    writer.setCompression(20);
    return writer.write(image) ? data : QByteArray();
  }
  // Fonts in the same order every time: the same drawing gives the same PDF.
  std::optional<FixedHashOrder> ordine;
  std::unique_ptr<QPaintDevice> device;
  if (format == "svg") {
    auto svg = std::make_unique<QSvgGenerator>();
    svg->setOutputDevice(&buffer);
    svg->setSize(size);
    svg->setViewBox(page);
    svg->setResolution(96);  // a screen's pixel: the picture opens at the window's size
    svg->setTitle(QStringLiteral("Quorvex"));
    device = std::move(svg);
  } else if (format == "pdf") {
    ordine.emplace();
    // One page the size of the client area, one pixel to a point.
    auto pdf = std::make_unique<QPdfWriter>(&buffer);
    pdf->setTitle(QStringLiteral("Quorvex"));
    pdf->setResolution(72);
    pdf->setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
    pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    device = std::move(pdf);
  } else {
    return {};
  }
  QPainter painter;
  if (!painter.begin(device.get())) return {};
  painter.fillRect(page, Qt::white);
  paint(painter);
  if (!painter.end()) return {};
  return format == "svg" ? svg_per_altri_visori(data) : with_source_date(std::move(data));
}

namespace {

bool save_picture(std::string_view format, const QString& file, Telaio& telaio, int W, int H,
                  std::string_view decimal_separator, double p_atm, const RecordingCanvas& kept,
                  QString* error) {
  if (!size_ok(W, H, error)) return false;
  const QByteArray data = encode_picture(format, QSize(W, H), [&](QPainter& painter) {
    paint_client_area(painter, telaio, W, H, decimal_separator, p_atm, kept);
  });
  return write_picture(file, data, QStringLiteral("the picture"), error);
}

}  // namespace

bool write_picture(const QString& file, const QByteArray& data, const QString& what, QString* error) {
  if (data.isEmpty()) {
    if (error) *error = QStringLiteral("cannot draw %1 for %2").arg(what, file);
    return false;
  }
  QString reason;
  if (write_whole_file(file, data, &reason)) return true;
  if (error) *error = QStringLiteral("cannot write %1: %2").arg(file, reason);
  return false;
}

bool fonts_available(QString* reason) {
  wait_for_fonts();
  // Without a font file Qt still lists its generic families (Sans Serif, Serif, Monospace), which draw
  // nothing: what counts is a font that has a letter. Asked of the pictures' own font, whose set-up the
  // first text of a picture then finds done, rather than of one that no picture draws with.
  if (QFontMetrics(quorvex_font(kFontPixels)).inFont(QChar(u'A'))) return true;
  if (reason)
    *reason = QStringLiteral(
        "no font to draw text with (fontconfig finds none): no picture or sheet is written; install fonts, "
        "such as the package fonts-dejavu-core");
  return false;
}

bool save_png(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error) {
  return save_picture("png", file, telaio, W, H, decimal_separator, p_atm, kept, error);
}

bool save_svg(const QString& file, Telaio& telaio, int W, int H, std::string_view decimal_separator,
              double p_atm, const RecordingCanvas& kept, QString* error) {
  return save_picture("svg", file, telaio, W, H, decimal_separator, p_atm, kept, error);
}

}  // namespace quorvex
