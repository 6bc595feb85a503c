// The pictures of a year, read from what they draw for a real year of the shipped Venezia file: each month's
// bar segments stand at the heights of the monthly table's energies, a carpet pixel has its hour's colour,
// the duration curve never rises, and every copy (window widget, PNG, SVG, PDF) shows the same picture.
#include <gtest/gtest.h>

#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QImage>
#include <QLineSeries>
#include <QProcess>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/report/output.h"
#include "core/year/aperture.h"
#include "files/weather.h"
#include "paint/year_pictures.h"

namespace {

using namespace quorvex;

// The worked example's room, two facades of glass, a day plant: one year of it, kept with its hours.
class YearPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString problema;
    meteo_ = new AnnoMeteo(
        *leggi_meteo(QStringLiteral(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw"), &problema));
    RichiestaAnno r;
    r.meteo = meteo_;
    std::string errore;
    r.aperture = *leggi_aperture("S=2 E=1", Separators{".", ","}, &errore);
    DiscardSink scarta;
    Output out(scarta);
    r.ingressi =
        leggi_ingressi(Campi("2", "", "", "0.5", "100", "", "0"), Separators{".", ","}, r.base, out, false);
    ore_ = new OreAnno;
    anno_ = new RisultatoAnno(esegui_anno(r, out, [](const OraAnno& o) {
      ore_->aggiungi(o);
      ore_estive_ += o.ciclo == "estivo";
    }));
  }
  static void TearDownTestSuite() {
    delete anno_;
    delete ore_;
    delete meteo_;
  }
  static FigureAnno figure() { return {anno_, ore_, "."}; }

  // A part drawn alone at its layout size.
  static QImage parte(ParteAnno p) {
    QImage img(dimensione_parte(p), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    disegna_parte(painter, QRectF(QPointF(0, 0), QSizeF(dimensione_parte(p))), p, figure());
    return img;
  }

  static AnnoMeteo* meteo_;
  static OreAnno* ore_;
  static RisultatoAnno* anno_;
  static int ore_estive_;  // the hours that ran the summer cycle
};
AnnoMeteo* YearPictures::meteo_ = nullptr;
OreAnno* YearPictures::ore_ = nullptr;
RisultatoAnno* YearPictures::anno_ = nullptr;
int YearPictures::ore_estive_ = 0;

bool vicino(QRgb a, QColor b, int tolleranza = 8) {
  return std::abs(qRed(a) - b.red()) <= tolleranza && std::abs(qGreen(a) - b.green()) <= tolleranza &&
         std::abs(qBlue(a) - b.blue()) <= tolleranza;
}

TEST_F(YearPictures, EachMonthsBarsStandAtItsEnergiesStacked) {
  const std::unique_ptr<QChart> chart = grafico_barre(figure());
  auto* serie = qobject_cast<QStackedBarSeries*>(chart->series().front());
  ASSERT_NE(nullptr, serie);
  const QImage img = parte(ParteAnno::barre);
  const QColor colori[] = {colore_riscaldamento, colore_post_riscaldamento, colore_raffrescamento,
                           colore_illuminazione};
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k + 1);
    const SommeAnno& m = anno_->mesi[static_cast<std::size_t>(k)];
    const double energie[] = {m.EP_BC_riscaldamento_kWh, m.EP_BC_post_riscaldamento_kWh, m.EP_BF_kWh,
                              m.EPill_kWh};
    double sotto = 0;
    // In the part's layout: the chart lies below the title band.
    const auto punto = [&](double kWh) {
      return chart->mapToScene(chart->mapToPosition(QPointF(k, kWh), serie));
    };
    for (int u = 0; u < 4; ++u) {
      const double y0 = punto(sotto).y(), y1 = punto(sotto + energie[u]).y();
      sotto += energie[u];
      if (y0 - y1 < 4) continue;  // too thin to read a pixel inside
      const QPoint centro(static_cast<int>(punto(0).x()), static_cast<int>((y0 + y1) / 2));
      EXPECT_TRUE(vicino(img.pixel(centro), colori[u])) << "use " << u;
    }
    // Just above the stack, no bar.
    const QPoint sopra(static_cast<int>(punto(0).x()), static_cast<int>(punto(sotto).y()) - 3);
    for (const QColor& c : colori) EXPECT_FALSE(vicino(img.pixel(sopra), c));
    EXPECT_NEAR(m.EP_kWh, sotto, 1e-9 * m.EP_kWh + 1e-9);
  }
}

TEST_F(YearPictures, ACarpetPixelHasTheColourOfItsHoursPower) {
  const QImage img = parte(ParteAnno::tappeto);
  const QRectF area = area_tappeto(*ore_);
  const double scala_BC = scala_riscaldamento(*anno_), scala_BF = scala_raffrescamento(*anno_);
  ASSERT_EQ(365, ore_->giorni);
  int accese = 0, spente = 0;
  // Every 97th hour: all hours of the day and seasons, plant on and off.
  for (std::size_t k = 0; k < ore_->ore.size(); k += 97) {
    const OraFigura& o = ore_->ore[k];
    const QPoint p(static_cast<int>(area.left()) + 2 * o.giorno + 1,
                   static_cast<int>(area.bottom()) - 10 * o.ora - 5);
    EXPECT_EQ(colore_ora(o, scala_BC, scala_BF).rgb(), img.pixel(p) | 0xFF000000u) << "hour " << k;
    (o.esito == OraAnno::Esito::ok ? accese : spente) += 1;
  }
  EXPECT_GT(accese, 10);
  EXPECT_GT(spente, 10);
  // Each hour knows the cycle it ran, which its colour follows.
  const auto estive =
      std::count_if(ore_->ore.begin(), ore_->ore.end(), [](const OraFigura& o) { return o.estivo; });
  EXPECT_GT(ore_estive_, 1000);
  EXPECT_EQ(ore_estive_, estive);
}

TEST(YearPicturesColours, TheScalesRunFromPaleToDarkAndTheHoursThatDidNotRunStandApart) {
  OraFigura o;
  o.esito = OraAnno::Esito::spento;
  EXPECT_EQ(QColor(200, 200, 200), colore_ora(o, 1000, 1000));
  o.esito = OraAnno::Esito::fermo;
  EXPECT_EQ(QColor(Qt::white), colore_ora(o, 1000, 1000));
  o.esito = OraAnno::Esito::ok;
  o.pot_BC = 1000;  // the heating coil at the scale's end: the darkest red, and beyond it the same
  EXPECT_EQ(QColor(165, 15, 21), colore_ora(o, 1000, 1000));
  EXPECT_EQ(QColor(165, 15, 21), colore_ora(o, 500, 1000));
  o.pot_BC = 0;
  o.pot_BF = -1000;  // cooling wins where its power is the larger
  EXPECT_EQ(QColor(8, 48, 107), colore_ora(o, 1000, 1000));
  o.pot_BF = -500;
  o.pot_BC = 200;
  const QColor meta = colore_ora(o, 1000, 1000);  // half the blue scale
  EXPECT_EQ(QColor(115, 142, 177), meta);
  o.pot_BC = 0;
  o.pot_BF = 0;  // an hour that ran with both coils off: the palest red
  EXPECT_EQ(QColor(254, 229, 217), colore_ora(o, 1000, 1000));
  // An hour of the summer cycle shows its cooling, however much it post-heated: half the blue scale with a
  // post-heating larger than the cooling, the palest blue with no cooling at all.
  o.estivo = true;
  o.pot_BF = -500;
  o.pot_BC = 800;
  EXPECT_EQ(meta, colore_ora(o, 1000, 1000));
  o.pot_BF = 0;
  EXPECT_EQ(QColor(222, 235, 247), colore_ora(o, 1000, 1000));
}

TEST_F(YearPictures, TheDurationCurvesNeverRiseAndStartAtTheYearsPeaks) {
  const std::unique_ptr<QChart> chart = grafico_durata(figure());
  const QList<QAbstractSeries*> serie = chart->series();
  ASSERT_EQ(4, serie.size());
  const double picchi[] = {anno_->picco_BC.valore / 1000, anno_->picco_BF.valore / 1000};
  for (int s = 0; s < 2; ++s) {
    const auto* curva = qobject_cast<QLineSeries*>(serie[s]);
    ASSERT_NE(nullptr, curva);
    const QList<QPointF> punti = curva->points();
    ASSERT_GT(punti.size(), 100);
    EXPECT_DOUBLE_EQ(picchi[s], punti.front().y());
    EXPECT_EQ(0, punti.front().x());
    EXPECT_EQ(anno_->anno.ore_acceso - 1, punti.back().x());
    for (qsizetype i = 1; i < punti.size(); ++i) {
      ASSERT_LE(punti[i].y(), punti[i - 1].y()) << "point " << i;
      ASSERT_GT(punti[i].x(), punti[i - 1].x()) << "point " << i;
    }
  }
  // The installed powers as flat lines across the hours.
  for (int s = 2; s < 4; ++s) {
    const QList<QPointF> punti = qobject_cast<QLineSeries*>(serie[s])->points();
    ASSERT_EQ(2, punti.size());
    EXPECT_EQ(punti[0].y(), punti[1].y());
  }
  EXPECT_DOUBLE_EQ(anno_->dimensionamento.pot_inst_pos, qobject_cast<QLineSeries*>(serie[2])->at(0).y());
  EXPECT_DOUBLE_EQ(-anno_->dimensionamento.pot_inst_neg, qobject_cast<QLineSeries*>(serie[3])->at(0).y());
}

// An SVG or PDF drawn back by another program at one pixel a point.
QImage ridisegnato(std::string_view formato, const QByteArray& dati) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("figura.") + QString::fromLatin1(formato.data()));
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size()) return {};
  f.close();
  QProcess p;
  if (formato == "svg") {
    p.start(QStringLiteral("rsvg-convert"),
            {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"),
             dir.filePath(QStringLiteral("png.png")), file});
  } else {
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), file, dir.filePath(QStringLiteral("png"))});
  }
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QImage(dir.filePath(QStringLiteral("png.png"))).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels that differ by more than a shade: antialiasing and text rasterizers differ at edges.
double diversi(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1;
  std::int64_t n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
           std::abs(qBlue(p) - qBlue(q)) > 48;
    }
  return static_cast<double>(n) / (a.width() * a.height());
}

TEST_F(YearPictures, ThePngSvgAndPdfShowTheSamePicture) {
  const QImage png = QImage::fromData(figure_anno("png", figure())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(dimensione_figure_anno(), png.size());
  EXPECT_EQ(QSize(900, 1120), png.size());
  // The PNG is the whole picture as the painter draws it.
  QImage diretto(dimensione_figure_anno(), QImage::Format_RGB32);
  diretto.fill(Qt::white);
  {
    QPainter p(&diretto);
    disegna_figure_anno(p, figure());
  }
  EXPECT_EQ(diretto, png);
  for (std::string_view formato : {"svg", "pdf"}) {
    SCOPED_TRACE(std::string(formato));
    const QImage back = ridisegnato(formato, figure_anno(formato, figure()));
    ASSERT_FALSE(back.isNull());
    EXPECT_LT(diversi(png, back), 0.02);
    // The carpet's cells are exact in every format: the middle of a day's column, hour by hour.
    const QRectF area = area_tappeto(*ore_).translated(0, dimensione_parte(ParteAnno::barre).height());
    int uguali = 0, provate = 0;
    for (int g = 3; g < 365; g += 20)
      for (int h = 0; h < 24; ++h) {
        const QPoint c(static_cast<int>(area.left()) + 2 * g + 1,
                       static_cast<int>(area.bottom()) - 10 * h - 5);
        ++provate;
        uguali += vicino(png.pixel(c), QColor(back.pixel(c)), 3);
      }
    EXPECT_EQ(provate, uguali);
  }
}

TEST_F(YearPictures, AYearWithNoHoursDrawsNothing) {
  const OreAnno vuote;
  const FigureAnno f{anno_, &vuote, "."};
  QImage img(dimensione_parte(ParteAnno::barre), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  disegna_parte(p, QRectF(img.rect()), ParteAnno::barre, f);
  p.end();
  QImage bianca(img.size(), QImage::Format_RGB32);
  bianca.fill(Qt::white);
  EXPECT_EQ(bianca, img);
}

}  // namespace

// A room with mass: the carpet shows the ideal need, whatever the coils did.
TEST(YearPicturesColours, TheNeedsCarpetShowsHeatingCoolingAndFloatingAir) {
  OraFigura o;
  o.con_massa = true;
  o.esito = OraAnno::Esito::spento;
  EXPECT_EQ(QColor(200, 200, 200), colore_fabbisogno(o, 1000, 1000));
  o.esito = OraAnno::Esito::ok;
  o.pot_BF = -2000;  // the coils are not what it shows
  o.fabbisogno = 1000;
  EXPECT_EQ(QColor(165, 15, 21), colore_fabbisogno(o, 1000, 1000));
  o.fabbisogno = -1000;
  EXPECT_EQ(QColor(8, 48, 107), colore_fabbisogno(o, 1000, 1000));
  EXPECT_EQ(QColor(8, 48, 107), colore_fabbisogno(o, 1000, 500));
  o.fabbisogno = 0;
  EXPECT_EQ(colore_aria_libera, colore_fabbisogno(o, 1000, 1000));
  // An hour whose cycle stopped still had its need.
  o.esito = OraAnno::Esito::fermo;
  o.fabbisogno = 1000;
  EXPECT_EQ(QColor(165, 15, 21), colore_fabbisogno(o, 1000, 1000));
}
