// Pictures of the client area on Qt devices, and the QPainter canvas's conventions: texts placed by their
// top-left corner, rotation about that corner, markers filled white, dotted pens, the kept drawing on top.
// Runs on the offscreen platform (the application object lives in the test main).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "paint/picture.h"
#include "paint/qpainter_canvas.h"
#include "svg_fonts.h"

namespace quorvex {
namespace {

bool is_white(QRgb c) {
  return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255;
}
bool is_blue(QRgb c) {
  return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 255;
}

// The box of the pixels that are not white, in `area` (the whole image when empty).
QRect ink(const QImage& image, QRect area = {}) {
  if (area.isNull()) area = image.rect();
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!is_white(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// A white image with one drawing on it through the canvas.
template <typename Draw>
QImage draw_on_white(int W, int H, Draw draw) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPainterCanvas canvas(painter, quorvex_font(10));
  draw(canvas);
  painter.end();
  return image;
}

// The picture at the design size, made once.
class DesignPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Telaio g;
    image_ = new QImage(render_client_area(g, 748, 761, ",", p_atm_standard, RecordingCanvas{}));
  }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }
  static QImage* image_;
};
QImage* DesignPicture::image_ = nullptr;

TEST_F(DesignPicture, GridIsBlueInsideTheFrameAndTheRestIsWhite) {
  const QImage& image = *image_;
  ASSERT_EQ(QSize(748, 761), image.size());
  EXPECT_EQ(QImage::Format_RGB32, image.format());

  // Lines are drawn without antialiasing, so they keep their pure pen colours on the mapped pixels.
  EXPECT_TRUE(is_blue(image.pixel(143, 300))) << "the 0.01 kg/kg line";
  EXPECT_TRUE(is_blue(image.pixel(37, 300))) << "the left edge, redrawn by the 0 kg/kg line";
  EXPECT_EQ(qRgb(0, 0, 0), image.pixel(711, 300)) << "the right edge stays black";
  EXPECT_EQ(qRgb(0, 0, 0), image.pixel(400, 533)) << "the bottom edge";
  int blue = 0;
  for (int y = 28; y <= 533; ++y)
    for (int x = 37; x <= 711; ++x) blue += is_blue(image.pixel(x, y));
  EXPECT_GT(blue, 10000);

  // Nothing below the humidity labels (the fields' area) nor right of the enthalpy labels.
  EXPECT_TRUE(ink(image, QRect(0, 560, 748, 201)).isNull());
  EXPECT_TRUE(ink(image, QRect(735, 0, 13, 561)).isNull());
  // The top-left corner of the window is clear: the temperature title starts at (12, 28).
  EXPECT_TRUE(ink(image, QRect(0, 0, 10, 25)).isNull());
}

TEST_F(DesignPicture, LabelsAreWrittenBelowAndBesideTheChart) {
  const QImage& image = *image_;
  // "0,03" under its line at x 353, from y 543 down; "[kJ/kg]" right of x 701 at y 8 and below.
  const QRect label = ink(image, QRect(340, 536, 60, 24));
  ASSERT_FALSE(label.isNull());
  EXPECT_GE(label.left(), 353);
  EXPECT_GE(label.top(), 543);
  const QRect title = ink(image, QRect(690, 0, 58, 22));
  ASSERT_FALSE(title.isNull());
  EXPECT_GE(title.left(), 701);
  EXPECT_GE(title.top(), 8);
}

TEST(QPainterCanvas, TextsStandBelowAndRightOfTheirPoint) {
  const QImage image = draw_on_white(200, 100, [](Canvas& c) {
    c.pen_color(0, 0, 255);
    c.text_out(50, 40, "[kJ/kg] 0,06");
    c.move_to(0, 90);  // the pen is the blue one again after the text
    c.line_to(199, 90);
  });
  EXPECT_TRUE(is_blue(image.pixel(100, 90)));
  const QRect box = ink(image, QRect(0, 0, 200, 80));
  ASSERT_FALSE(box.isNull());
  // The point is the text's top-left corner, not its baseline: the glyphs start at or below y 40, within a
  // 10 px character height (and its descent).
  EXPECT_GE(box.top(), 40);
  EXPECT_LE(box.bottom(), 40 + 13);
  EXPECT_GE(box.left(), 50);
  EXPECT_LE(box.left(), 53);
  // Texts are black whatever the pen: grey levels of black where the glyphs' edges are smoothed, never a
  // colour, and dark at their strokes.
  int darkest = 255;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x << ", " << y;
      darkest = std::min(darkest, qRed(c));
    }
  EXPECT_LT(darkest, 100);
}

TEST(QPainterCanvas, RotatedTextRunsDownToTheRightAboutItsTopLeftCorner) {
  const QImage image = draw_on_white(200, 200, [](Canvas& c) {
    c.pen_color(0, 0, 255);
    c.font_escapement(-605);
    c.text_out(60, 40, "1234567890");
    c.font_escapement(0);
  });
  const QRect box = ink(image);
  ASSERT_FALSE(box.isNull());
  // About 60 px of text turned 60.5 degrees clockwise on screen: it reaches some 50 px below its point and
  // stays near it horizontally; the glyphs hang on the left of the text's direction, so a little left of
  // the point too.
  EXPECT_GE(box.top(), 37);
  EXPECT_GT(box.bottom(), 40 + 40);
  EXPECT_GT(box.left(), 60 - 12);
  EXPECT_LT(box.left(), 60 - 3) << "turned about the top-left corner, not the baseline";
  EXPECT_LT(box.right(), 60 + 40);
  EXPECT_GT(box.height(), box.width() * 4 / 3) << "steeper than 45 degrees";
}

TEST(QPainterCanvas, EscapementBackToZeroWritesHorizontally) {
  const QImage image = draw_on_white(200, 100, [](Canvas& c) {
    c.font_escapement(-605);
    c.font_escapement(0);
    c.text_out(20, 20, "1234567890");
  });
  const QRect box = ink(image);
  ASSERT_FALSE(box.isNull());
  EXPECT_GT(box.width(), 3 * box.height());
}

// Blue lines every 3 px across the whole image, as a busy grid under the texts.
void hatch(Canvas& c, int W, int H) {
  c.pen_color(0, 0, 255);
  for (int y = 0; y < H; y += 3) {
    c.move_to(0, y);
    c.line_to(W - 1, y);
  }
  for (int x = 0; x < W; x += 3) {
    c.move_to(x, 0);
    c.line_to(x, H - 1);
  }
}

TEST(QPainterCanvas, ATextCoversItsBoxSoWritingItAgainLooksAsOnce) {
  struct Caso {
    const char* what;
    int escapement;
    const char* text;
  };
  const Caso cases[] = {
      {"a value of the results table", 0, "-670"},
      {"a label with a degree sign", 0,
       "[\xC2\xB0"
       "C]"},
      {"a rotated enthalpy label", -605, "120"},
  };
  for (const Caso& k : cases) {
    SCOPED_TRACE(k.what);
    auto write = [&](int times) {
      return draw_on_white(120, 120, [&](Canvas& c) {
        hatch(c, 120, 120);
        c.font_escapement(k.escapement);
        for (int i = 0; i < times; ++i) c.text_out(40, 40, k.text);
        c.font_escapement(0);
      });
    };
    const QImage once = write(1);
    EXPECT_TRUE(once == write(2));
    EXPECT_TRUE(once == write(61)) << "as often as the grid writes its top enthalpy labels";
    EXPECT_FALSE(once == write(0)) << "nothing was written";
  }
}

TEST(QPainterCanvas, ATextHidesWhatLiesInItsCell) {
  const QFontMetrics metrics(quorvex_font(10));
  const QString value = QStringLiteral("-670");
  // The cell: the text's advance across, ascent and descent down, from the text's point (30, 20).
  const QRect cell(30, 20, metrics.horizontalAdvance(value), metrics.ascent() + metrics.descent());
  const QImage over_lines = draw_on_white(100, 50, [](Canvas& c) {
    hatch(c, 100, 50);
    c.text_out(30, 20, "-670");
  });
  const QImage over_an_older_value = draw_on_white(100, 50, [](Canvas& c) {
    c.text_out(30, 20, "170");
    c.text_out(30, 20, "-670");
  });
  const QImage alone = draw_on_white(100, 50, [](Canvas& c) { c.text_out(30, 20, "-670"); });
  EXPECT_TRUE(alone.copy(cell) == over_lines.copy(cell)) << "lines show through the text";
  EXPECT_TRUE(alone == over_an_older_value) << "the older value shows through";
  // Only the cell is covered: the lines go on right beside it.
  EXPECT_TRUE(is_blue(over_lines.pixel(cell.right() + 1, 21)) ||
              is_blue(over_lines.pixel(cell.right() + 2, 21)) ||
              is_blue(over_lines.pixel(cell.right() + 3, 21)));
  EXPECT_TRUE(is_blue(over_lines.pixel(30, cell.top() - 1)) ||
              is_blue(over_lines.pixel(30, cell.top() - 2)) || is_blue(over_lines.pixel(30, cell.top() - 3)));
}

TEST(QPainterCanvas, MarkersAreFilledWhiteOverWhatLiesBelow) {
  // The cycles mark a state with the box (x - 5, y + 5), (x + 5, y - 5): corners in either order.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const QImage image = draw_on_white(60, 60, [&](Canvas& c) {
      c.pen_color(255, 0, 0);
      c.move_to(0, 30);
      c.line_to(59, 30);
      c.pen_color(0, 0, 255);
      if (reversed)
        c.ellipse(35, 25, 25, 35);
      else
        c.ellipse(25, 35, 35, 25);
    });
    EXPECT_TRUE(is_white(image.pixel(30, 30))) << "the white fill covers the line inside the marker";
    EXPECT_EQ(qRgb(255, 0, 0), image.pixel(10, 30)) << "the line outside";
    const QRect outline = ink(image, QRect(20, 20, 21, 21));
    EXPECT_TRUE(is_blue(image.pixel(30, 25)) || is_blue(image.pixel(30, 26))) << "outlined with the pen";
    EXPECT_GE(outline.top(), 24);
    EXPECT_LE(outline.bottom(), 36);
  }
}

TEST(QPainterCanvas, DottedPenLeavesGapsAndSolidNone) {
  const QImage image = draw_on_white(120, 20, [](Canvas& c) {
    c.pen_color(0, 0, 255);
    c.pen_style(PenStyle::dot);
    c.move_to(10, 5);
    c.line_to(110, 5);
    c.pen_style(PenStyle::solid);
    c.move_to(10, 15);
    c.line_to(110, 15);
  });
  int dot_ink = 0, solid_ink = 0;
  for (int x = 10; x <= 110; ++x) {
    dot_ink += is_blue(image.pixel(x, 5));
    solid_ink += is_blue(image.pixel(x, 15));
  }
  EXPECT_EQ(101, solid_ink);
  EXPECT_GT(dot_ink, 20);
  EXPECT_LT(dot_ink, 80);
}

TEST(QPainterCanvas, PointsHeldAtTheEndsOfTheIntRangeDrawWhatIsInTheWindow) {
  // A state held at the ends of the int range lies far outside the window: its line runs off the edge just as
  // one in the same direction to a point beyond the edge does, and its marker and labels leave no ink.
  for (const int end : {INT_MAX, INT_MIN}) {
    SCOPED_TRACE(end);
    const int vicino = end > 0 ? 10000 : -10000;
    const auto draw = [](int far) {
      return [far](Canvas& c) {
        c.pen_color(255, 0, 0);
        c.move_to(50, 50);
        c.line_to(50, far);
        c.move_to(far, 20);
        c.line_to(70, 20);
        // The corners as the cycles form them: in 64 bits, held.
        c.ellipse(55, tieni_px(std::int64_t{far} + 5), 65, tieni_px(std::int64_t{far} - 5));
        c.text_out(45, tieni_px(std::int64_t{far} - 20), "I");
        c.font_escapement(-605);
        c.text_out(far, far, "E");
        c.font_escapement(0);
      };
    };
    const QImage lontano = draw_on_white(100, 100, draw(end));
    const QImage oltre = draw_on_white(100, 100, draw(vicino));
    EXPECT_TRUE(lontano == oltre);
    EXPECT_FALSE(ink(lontano).isNull());
  }
}

TEST(Picture, KeptDrawingIsPaintedOverTheGrid) {
  RecordingCanvas kept;
  kept.pen_color(255, 0, 0);
  kept.move_to(100, 100);
  kept.line_to(600, 100);
  Telaio g;
  const QImage image = render_client_area(g, 748, 761, ".", p_atm_standard, kept);
  // On top of the blue vertical lines it crosses.
  EXPECT_EQ(qRgb(255, 0, 0), image.pixel(143, 100));
  EXPECT_EQ(qRgb(255, 0, 0), image.pixel(353, 100));
}

TEST(Picture, LowWindowHasAWhitePicture) {
  // 200 px of client height leave the chart no room: a white picture, nothing drawn.
  Telaio g;
  const QImage image = render_client_area(g, 748, 200, ".", p_atm_standard, RecordingCanvas{});
  ASSERT_EQ(QSize(748, 200), image.size());
  EXPECT_TRUE(ink(image).isNull());
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QTemporaryDir dir;
  Telaio g;
  RecordingCanvas kept;
  QString error;
};

TEST_F(PictureFiles, PngHoldsTheRenderedPicture) {
  const QString file = dir.filePath("chart.png");
  ASSERT_TRUE(save_png(file, g, 748, 761, ",", p_atm_standard, kept, &error)) << error.toStdString();
  QImage loaded(file);
  ASSERT_FALSE(loaded.isNull());
  const QImage expected = render_client_area(g, 748, 761, ",", p_atm_standard, kept);
  EXPECT_EQ(expected.convertToFormat(QImage::Format_RGB32), loaded.convertToFormat(QImage::Format_RGB32));
}

TEST(PictureFormats, APngHasAPaletteUpToItsLimitAndTheSamePixelsEitherWay) {
  // A picture of at most 256 colours is written with a palette of them, one of more in full colour: both read
  // back as the very pixels painted.
  for (const int colori : {1, 2, 255, 256, 257, 1000}) {
    SCOPED_TRACE(colori);
    const QSize size(40, 30);
    QImage dipinta(size, QImage::Format_RGB32);
    dipinta.fill(Qt::white);
    const auto paint = [&](QPainter& painter) {
      // White, then colori - 1 other colours, one pixel each.
      for (int k = 1; k < colori; ++k)
        painter.fillRect(QRect(k % 40, k / 40, 1, 1), QColor(k % 256, (k * 7) % 256, 255 - k / 256));
    };
    QPainter p(&dipinta);
    paint(p);
    p.end();
    const QImage letta = QImage::fromData(encode_picture("png", size, paint));
    ASSERT_FALSE(letta.isNull());
    EXPECT_EQ(colori <= 256, letta.format() == QImage::Format_Indexed8) << letta.format();
    EXPECT_EQ(dipinta, letta.convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(PictureFiles, SvgIsWellFormedWithTheClientAreaAsViewBox) {
  kept.text_out(470, 640, "EP per BC [W]: ");
  const QString file = dir.filePath("chart.svg");
  ASSERT_TRUE(save_svg(file, g, 748, 761, ",", p_atm_standard, kept, &error)) << error.toStdString();
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray data = in.readAll();
  QXmlStreamReader xml(data);
  QSet<QString> elements;
  QString view_box;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    elements.insert(xml.name().toString());
    if (xml.name() == QLatin1String("svg")) view_box = xml.attributes().value("viewBox").toString();
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(QStringLiteral("0 0 748 761"), view_box);
  EXPECT_TRUE(elements.contains("path") || elements.contains("polyline")) << "the lines";
  EXPECT_TRUE(elements.contains("text"));
  EXPECT_TRUE(data.contains("[kJ/kg]"));
  EXPECT_TRUE(data.contains("EP per BC [W]: ")) << "the kept drawing";
}

TEST_F(PictureFiles, SvgNamesTheFamilyItsTextsWereDrawnInWithAGenericOne) {
  kept.text_out(470, 640, "EP per BC [W]: ");
  const QString file = dir.filePath("chart.svg");
  ASSERT_TRUE(save_svg(file, g, 748, 761, ",", p_atm_standard, kept, &error)) << error.toStdString();
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray data = in.readAll();
  QSet<QString> families;
  EXPECT_EQ("", quorvex_test::svg_font_faults(data, &families));
  EXPECT_TRUE(QSet<QString>{QFontInfo(quorvex_font(10)).family()} == families)
      << QStringList(families.begin(), families.end()).join(", ").toStdString();
  // The font once on each text: as often as the texts' size, weight and style, no more.
  EXPECT_EQ(data.count("<text "), data.count("font-family="));
  EXPECT_EQ(data.count("<text "), data.count("font-size="));
}

// A picture file drawn back into an image by another program than the one that wrote it, as a viewer
// elsewhere would: SVG by librsvg's rsvg-convert, PDF by poppler's pdftoppm, one pixel to a point.
QImage drawn_back(std::string_view format, const QByteArray& data) {
  QTemporaryDir dir;
  QFile file(dir.filePath(format == "svg" ? "page.svg" : "page.pdf"));
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) return {};
  file.close();
  QProcess tool;
  if (format == "svg") {
    tool.start("rsvg-convert", {"-b", "white", "-o", dir.filePath("page.png"), file.fileName()});
  } else {
    tool.start("pdftoppm", {"-r", "72", "-png", "-singlefile", file.fileName(), dir.filePath("page")});
  }
  if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
  return QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
}

TEST(PictureFormats, ATextWrittenAgainLooksAsOnceInEveryFormat) {
  for (std::string_view format : {"svg", "pdf"}) {
    SCOPED_TRACE(std::string(format));
    auto write = [&](int times) {
      const QByteArray data = encode_picture(format, QSize(120, 60), [&](QPainter& painter) {
        QPainterCanvas c(painter, quorvex_font(10));
        hatch(c, 120, 60);
        for (int i = 0; i < times; ++i) c.text_out(30, 20, "EP per BC [W]: ");
      });
      return drawn_back(format, data);
    };
    const QImage once = write(1);
    ASSERT_FALSE(once.isNull());
    EXPECT_TRUE(once == write(3));
    EXPECT_FALSE(once == write(0));
  }
}

// The window's picture as PDF takes its creation date from SOURCE_DATE_EPOCH, as the sheet does, so that it
// too can be made again the same. Before: the clock's date, which no two saves share.
TEST(PictureFormats, APdfIsDatedBySourceDateEpoch) {
  const bool c_era = qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH");
  const QByteArray prima = qgetenv("SOURCE_DATE_EPOCH");
  qputenv("SOURCE_DATE_EPOCH", "1700000000");  // 2023-11-14 22:13:20 UTC
  const QByteArray pdf = encode_picture("pdf", QSize(120, 60), [](QPainter& painter) {
    QPainterCanvas c(painter, quorvex_font(10));
    c.text_out(30, 20, "EPill");
  });
  if (c_era) {
    qputenv("SOURCE_DATE_EPOCH", prima);
  } else {
    qunsetenv("SOURCE_DATE_EPOCH");
  }
  EXPECT_TRUE(pdf.contains("\n/CreationDate (D:20231114221320")) << pdf.left(600).toStdString();
}

// Another program draws the texts of an SVG or PDF where Qt drew them in the PNG, in the same width and
// turned the same way: the family named is the one measured, the rotation is kept.
TEST(PictureFormats, TextsLandWhereThePngHasThemInEveryFormat) {
  struct Caso {
    const char* what;
    int escapement;
    const char* text;
  };
  const Caso cases[] = {
      {"a label of the results table", 0, "portata di ventilazione [g/s]: "},
      {"a rotated enthalpy label", -605, "1234567890"},
  };
  for (const Caso& k : cases) {
    auto paint = [&](QPainter& painter) {
      QPainterCanvas c(painter, quorvex_font(10));
      c.font_escapement(k.escapement);
      c.text_out(40, 30, k.text);
      c.font_escapement(0);
    };
    const QRect png = ink(QImage::fromData(encode_picture("png", QSize(200, 120), paint)));
    ASSERT_FALSE(png.isNull());
    for (std::string_view format : {"svg", "pdf"}) {
      SCOPED_TRACE(std::string(k.what) + " in " + std::string(format));
      const QImage back = drawn_back(format, encode_picture(format, QSize(200, 120), paint));
      ASSERT_FALSE(back.isNull());
      const QRect there = ink(back);
      EXPECT_NEAR(png.left(), there.left(), 2);
      EXPECT_NEAR(png.right(), there.right(), 2);
      EXPECT_NEAR(png.top(), there.top(), 2);
      EXPECT_NEAR(png.bottom(), there.bottom(), 2);
    }
  }
}

struct SaveCase {
  const char* what;
  bool (*save)(const QString&, Telaio&, int, int, std::string_view, double, const RecordingCanvas&, QString*);
  const char* file;
  int W, H;
};

TEST(PictureErrors, FailedSaveReturnsFalseWithAMessage) {
  const SaveCase cases[] = {
      {"PNG into a missing folder", save_png, "/nonexistent-quorvex-dir/chart.png", 748, 761},
      {"SVG into a missing folder", save_svg, "/nonexistent-quorvex-dir/chart.svg", 748, 761},
      {"PNG of no width", save_png, "chart.png", 0, 761},
      {"SVG of no height", save_svg, "chart.svg", 748, 0},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Telaio g;
    QString error;
    EXPECT_FALSE(
        c.save(QString::fromUtf8(c.file), g, c.W, c.H, ".", p_atm_standard, RecordingCanvas{}, &error));
    EXPECT_FALSE(error.isEmpty());
    if (c.W > 0 && c.H > 0) {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.file))) << error.toStdString();
    }
  }
  EXPECT_FALSE(QFile::exists("chart.png"));
  EXPECT_FALSE(QFile::exists("chart.svg"));
}

}  // namespace
}  // namespace quorvex
