// The pictures of a year. Each part is a title band painted here, then its chart: Qt Charts for the bars and
// the duration curve (a chart laid out in the part's size in a scene of its own and rendered through the
// painter, so that a PDF or an SVG keeps it as vectors), an image for the carpet.
#include "paint/year_pictures.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/report/number_forms.h"
#include "files/year_out.h"
#include "paint/picture.h"
#include "paint/qpainter_canvas.h"

namespace quorvex {

namespace {

// The three parts share one width, and dimensione_figure_anno relies on it: it takes the width of
// the whole picture from kBarre alone.
constexpr QSize kBarre(900, 380);
constexpr QSize kTappeto(900, 360);
constexpr QSize kDurata(900, 380);
constexpr double kTitolo = 48;  // [px] the title band at the top of every part
// With 366 days the plot is 732 px wide. It starts at x = 44 and ends at 776, which leaves the
// rest of the 900 px for the colour scales, so a wider column would push them off the part.
constexpr int kLatoGiorno = 2;  // [px] a day's column in the carpet
constexpr int kLatoOra = 10;    // [px] an hour's row

QFont carattere(int pixel, bool grassetto = false) {
  QFont f = quorvex_font(pixel);
  f.setBold(grassetto);
  return f;
}

QString numero(double v, int decimali, const FigureAnno& f) {
  return QString::fromStdString(forma_fissa(v, decimali, f.decimale));
}

// A part's title and the line under it that says how to read it.
void titolo(QPainter& p, QSize s, const QString& testo, const QString& sotto) {
  p.setPen(Qt::black);
  p.setFont(carattere(14, true));
  p.drawText(QRectF(12, 4, s.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, testo);
  p.setFont(carattere(11));
  p.drawText(QRectF(12, 24, s.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             sotto);
}

// A chart as the pictures show it: white, no frame, the pictures' fonts and decimal symbol.
std::unique_ptr<QChart> nuovo_grafico(const FigureAnno& f) {
  auto chart = std::make_unique<QChart>();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(Qt::white);
  chart->setBackgroundPen(Qt::NoPen);
  chart->setMargins(QMargins(4, 0, 12, 4));
  // Only a comma selects the Italian locale; any other symbol gives the C locale and its decimal
  // point. The locale reaches the axis labels only because setLocalizeNumbers is switched on
  // below.
  QLocale numeri = f.decimale == "," ? QLocale(QLocale::Italian, QLocale::Italy) : QLocale::c();
  numeri.setNumberOptions(QLocale::OmitGroupSeparator);
  chart->setLocale(numeri);
  chart->setLocalizeNumbers(true);
  chart->legend()->setFont(carattere(11));
  chart->legend()->setAlignment(Qt::AlignTop);
  return chart;
}

// The axis comes back without an owner; the caller hands it to a chart with addAxis. A maximum of
// zero or NaN becomes 1, so that the range is never empty. applyNiceNumbers must follow setRange,
// because it widens the range already set until the ticks fall on round values.
QValueAxis* asse(const QString& titolo_asse, double massimo) {
  auto* a = new QValueAxis;
  a->setTitleText(titolo_asse);
  a->setTitleFont(carattere(11, true));
  a->setLabelsFont(carattere(11));
  a->setLabelFormat(QStringLiteral("%.0f"));
  a->setRange(0, massimo > 0 ? massimo : 1);
  a->applyNiceNumbers();
  return a;
}

// The chart's layout in the rectangle below the title band, done now rather than when the event loop would.
void impagina(QChart& chart, QSize s) {
  chart.setGeometry(QRectF(0, kTitolo, s.width(), s.height() - kTitolo));
  if (chart.layout()) chart.layout()->activate();
}

// The painter passes its own scaling on: source and target are the same rectangle, so the chart is
// drawn one to one in the part's layout units. The scene is local and deletes the chart on return.
void disegna_grafico(QPainter& p, std::unique_ptr<QChart> chart, QSize s) {
  QGraphicsScene scena;
  const QRectF tutto(QPointF(0, 0), QSizeF(s));
  scena.setSceneRect(tutto);
  scena.addItem(chart.release());  // the scene owns it from here
  scena.render(&p, tutto, tutto);
}

// The coil powers of the hours that ran [kW, the cooling coil's as heat removed], highest first.
std::vector<double> ordinate(const OreAnno& ore, bool riscaldamento) {
  std::vector<double> v;
  for (const OraFigura& o : ore.ore) {
    // The test does not depend on the coil, so the heating and cooling lists of one year have
    // equal length. grafico_durata counts on this when it checks only one of them for being empty.
    if (o.esito != OraAnno::Esito::ok) continue;
    // W become kW, and the cooling power changes sign so that both curves rise upwards: a pot_BF
    // of -3500 gives 3.5.
    v.push_back(riscaldamento ? o.pot_BC / 1000 : -o.pot_BF / 1000);
  }
  std::sort(v.begin(), v.end(), std::greater<>());
  return v;
}

// The curve through (hour, power) of the sorted powers; of a run of equal powers (the hours without any)
// only its ends, which draw the same line.
QLineSeries* curva(const QString& nome, const std::vector<double>& v, const QColor& colore) {
  auto* s = new QLineSeries;
  s->setName(nome);
  QList<QPointF> punti;
  for (std::size_t k = 0; k < v.size(); ++k) {
    // A point is dropped only when both neighbours equal it exactly; the first and last are kept.
    // For 5, 3, 3, 3, 0 the point at k = 2 goes, leaving (0, 5), (1, 3), (3, 3) and (4, 0).
    const bool interno = k > 0 && k + 1 < v.size() && v[k - 1] == v[k] && v[k + 1] == v[k];
    if (!interno) punti.append(QPointF(static_cast<double>(k), v[k]));
  }
  s->replace(punti);
  s->setPen(QPen(colore, 2));
  return s;
}

QLineSeries* linea(const QString& nome, double kW, double ore, const QColor& colore) {
  auto* s = new QLineSeries;
  s->setName(nome);
  s->append(0, kW);
  s->append(ore, kW);
  s->setPen(QPen(colore.darker(130), 1.5, Qt::DashLine));
  return s;
}

QColor scala(const QColor& chiaro, const QColor& scuro, double t) {
  // Written as a negated comparison so that NaN also becomes 0; a plain `t < 0` would let it
  // through to lround.
  if (!(t > 0)) t = 0;
  t = std::min(t, 1.0);
  // Each channel is interpolated on its own and rounded. Halfway along the red scale, red is 254 -
  // 89 * 0.5 = 209.5, which rounds to 210.
  const auto canale = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(canale(chiaro.red(), scuro.red()), canale(chiaro.green(), scuro.green()),
                canale(chiaro.blue(), scuro.blue()));
}

// The ends of the carpet's scales, light to dark; and the hours that did not run.
const QColor rosso_chiaro(254, 229, 217), rosso_scuro(165, 15, 21);
const QColor blu_chiaro(222, 235, 247), blu_scuro(8, 48, 107);
const QColor grigio_spento(200, 200, 200);

// A colour bar of `scuro` over `chiaro`, 0 at the bottom, with its name above and its top value [kW].
void barra_colori(QPainter& p, const QRectF& r, const QColor& chiaro, const QColor& scuro,
                  const QString& nome, double massimo_kW, const FigureAnno& f) {
  constexpr int passi = 60;
  const double h = r.height() / passi;
  for (int i = 0; i < passi; ++i) {
    // Each strip takes the colour at its middle, so t runs from 0.5 / 60 to 59.5 / 60. Strip 0 is
    // at the bottom because y grows downwards and the rectangle is measured up from r.bottom().
    const double t = (i + 0.5) / passi;
    p.fillRect(QRectF(r.left(), r.bottom() - (i + 1) * h, r.width(), h), scala(chiaro, scuro, t));
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
  p.setFont(carattere(11));
  p.drawText(QRectF(r.left() - 20, r.top() - 18, r.width() + 40, 16), Qt::AlignCenter, nome);
  p.drawText(QRectF(r.right() + 3, r.top() - 7, 40, 14), Qt::AlignLeft | Qt::AlignVCenter,
             numero(massimo_kW, 2, f));
  p.drawText(QRectF(r.right() + 3, r.bottom() - 7, 40, 14), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("0"));
}

void disegna_tappeto(QPainter& p, const FigureAnno& f) {
  const OreAnno& ore = *f.ore;
  const RisultatoAnno& r = *f.anno;
  // A room with mass shows its ideal need, hour by hour, on scales up to its peaks.
  const bool massa = r.rete.has_value();
  if (massa)
    titolo(p, kTappeto, QStringLiteral("Fabbisogno ideale ora per ora"),
           QStringLiteral("La potenza che tiene l'aria al punto di consegna: rosso riscaldamento, blu "
                          "raffrescamento; giallo aria libera, grigio impianto spento"));
  else
    titolo(p, kTappeto, QStringLiteral("Potenza delle batterie ora per ora"),
           QStringLiteral("Ciclo invernale: la batteria di potenza maggiore, rosso la calda, blu la fredda; "
                          "ciclo estivo: la fredda; grigio impianto spento, bianco ora fermata"));
  const double scala_BC = massa ? r.picco_fabbisogno_risc.valore : scala_riscaldamento(r);
  const double scala_BF = massa ? r.picco_fabbisogno_raffr.valore : scala_raffrescamento(r);
  // One pixel an hour, white where the file has no hour, then each pixel made a block of the plot's cell.
  QImage ore_img(ore.giorni, 24, QImage::Format_RGB32);
  ore_img.fill(Qt::white);
  for (const OraFigura& o : ore.ore)
    ore_img.setPixel(
        o.giorno, 23 - o.ora,
        (massa ? colore_fabbisogno(o, scala_BC, scala_BF) : colore_ora(o, scala_BC, scala_BF)).rgb());
  const QRectF area = area_tappeto(ore);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setRenderHint(QPainter::Antialiasing, false);
  // A PDF keeps each hour's colour exactly, as a PNG does, rather than as a JPEG would blur it.
  p.setRenderHint(QPainter::LosslessImageRendering, true);
  p.drawImage(area.topLeft(), ore_img.scaled(ore.giorni * kLatoGiorno, 24 * kLatoOra, Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area.adjusted(-0.5, -0.5, 0.5, 0.5));
  p.setFont(carattere(11));
  // The months: a tick where each begins and where the year ends, its name in the middle of its days.
  std::array<int, 13> inizio;
  inizio.fill(ore.giorni);
  for (const OraFigura& o : ore.ore) {
    if (o.mese >= 1 && o.mese <= 12) inizio[o.mese - 1] = std::min<int>(inizio[o.mese - 1], o.giorno);
  }
  for (std::size_t k = 0; k < inizio.size(); ++k) {
    const double x = area.left() + kLatoGiorno * inizio[k];
    p.drawLine(QPointF(x, area.bottom() + 0.5), QPointF(x, area.bottom() + 6));
    if (k == 12 || inizio[k + 1] <= inizio[k]) continue;
    const double fine = area.left() + kLatoGiorno * inizio[k + 1];
    p.drawText(QRectF(x, area.bottom() + 6, fine - x, 16), Qt::AlignCenter,
               QString::fromLatin1(nome_mese(static_cast<int>(k + 1))));
  }
  // The hours of the day, 0 at the bottom.
  for (int h = 0; h <= 24; h += 6) {
    const double y = area.bottom() - kLatoOra * h;
    p.drawLine(QPointF(area.left() - 6, y), QPointF(area.left() - 0.5, y));
    p.drawText(QRectF(area.left() - 40, y - 8, 32, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(h));
  }
  p.drawText(QRectF(area.left() - 44, area.top() - 22, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("ora"));
  p.restore();

  // The scales, each with its unit, and the two colours that are no power.
  const double x = area.left() + kLatoGiorno * 366 + 16;
  const QRectF barra(x, area.top() + 34, 12, 140);
  barra_colori(p, barra, rosso_chiaro, rosso_scuro, massa ? QStringLiteral("risc.") : QStringLiteral("calda"),
               scala_BC / 1000, f);
  barra_colori(p, barra.translated(50, 0), blu_chiaro, blu_scuro,
               massa ? QStringLiteral("raffr.") : QStringLiteral("fredda"), scala_BF / 1000, f);
  p.setPen(Qt::black);
  p.setFont(carattere(11, true));
  p.drawText(QRectF(x - 10, area.top() - 2, 80, 16), Qt::AlignCenter, QStringLiteral("[kW]"));
  p.setFont(carattere(11));
  const auto campione = [&](double y, const QColor& colore, const QString& nome) {
    const QRectF c(x, y, 12, 12);
    p.fillRect(c, colore);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(c);
    p.drawText(QRectF(x + 18, y - 2, 70, 16), Qt::AlignLeft | Qt::AlignVCenter, nome);
  };
  campione(barra.bottom() + 22, grigio_spento, QStringLiteral("spento"));
  if (massa)
    campione(barra.bottom() + 42, colore_aria_libera, QStringLiteral("libera"));
  else
    campione(barra.bottom() + 42, Qt::white, QStringLiteral("fermata"));
}

}  // namespace

QSize dimensione_parte(ParteAnno parte) {
  switch (parte) {
    case ParteAnno::barre:
      return kBarre;
    case ParteAnno::tappeto:
      return kTappeto;
    case ParteAnno::durata:
      break;
  }
  return kDurata;
}

QSize dimensione_figure_anno() {
  int h = 0;
  for (const ParteAnno parte : parti_anno) h += dimensione_parte(parte).height();
  return QSize(kBarre.width(), h);
}

// The installed power is in kW and the peak in W, so the first is multiplied by 1000 before the
// two are compared.
double scala_riscaldamento(const RisultatoAnno& r) {
  return std::max(static_cast<double>(static_cast<long double>(r.dimensionamento.pot_inst_pos) * 1000),
                  r.picco_BC.valore);
}

// The installed cooling power carries a minus sign, which is removed here: -2.5 kW counts as 2500
// W. The peak is taken with the sign it has.
double scala_raffrescamento(const RisultatoAnno& r) {
  return std::max(static_cast<double>(-static_cast<long double>(r.dimensionamento.pot_inst_neg) * 1000),
                  r.picco_BF.valore);
}

QColor colore_ora(const OraFigura& o, double scala_BC, double scala_BF) {
  switch (o.esito) {
    case OraAnno::Esito::spento:
      return grigio_spento;
    case OraAnno::Esito::fermo:
      return Qt::white;
    case OraAnno::Esito::ok:
      break;
  }
  const double calda = o.pot_BC, fredda = -o.pot_BF;
  if (o.estivo || fredda > calda) return scala(blu_chiaro, blu_scuro, scala_BF > 0 ? fredda / scala_BF : 0);
  return scala(rosso_chiaro, rosso_scuro, scala_BC > 0 ? calda / scala_BC : 0);
}

QColor colore_fabbisogno(const OraFigura& o, double scala_risc, double scala_raffr) {
  if (o.esito == OraAnno::Esito::spento) return grigio_spento;
  if (o.fabbisogno > 0)
    return scala(rosso_chiaro, rosso_scuro, scala_risc > 0 ? o.fabbisogno / scala_risc : 0);
  if (o.fabbisogno < 0)
    return scala(blu_chiaro, blu_scuro, scala_raffr > 0 ? -o.fabbisogno / scala_raffr : 0);
  return colore_aria_libera;
}

QRectF area_tappeto(const OreAnno& ore) {
  return QRectF(44, kTitolo + 26, ore.giorni * kLatoGiorno, 24 * kLatoOra);
}

std::unique_ptr<QChart> grafico_barre(const FigureAnno& f) {
  const RisultatoAnno& r = *f.anno;
  std::unique_ptr<QChart> chart = nuovo_grafico(f);
  auto* serie = new QStackedBarSeries;
  serie->setBarWidth(0.6);
  const struct {
    const char* nome;
    const QColor& colore;
    double SommeAnno::*kWh;
  } usi[] = {
      {"Riscaldamento", colore_riscaldamento, &SommeAnno::EP_BC_riscaldamento_kWh},
      {"Post-riscaldamento", colore_post_riscaldamento, &SommeAnno::EP_BC_post_riscaldamento_kWh},
      {"Raffrescamento", colore_raffrescamento, &SommeAnno::EP_BF_kWh},
      {"Illuminazione", colore_illuminazione, &SommeAnno::EPill_kWh},
  };
  double massimo = 0;
  for (const SommeAnno& m : r.mesi) {
    massimo = std::max(
        massimo, m.EP_BC_riscaldamento_kWh + m.EP_BC_post_riscaldamento_kWh + m.EP_BF_kWh + m.EPill_kWh);
  }
  for (const auto& u : usi) {
    auto* barre = new QBarSet(QString::fromLatin1(u.nome));
    barre->setColor(u.colore);
    barre->setBorderColor(u.colore);
    for (const SommeAnno& m : r.mesi) barre->append(m.*u.kWh);
    serie->append(barre);
  }
  chart->addSeries(serie);
  auto* mesi = new QBarCategoryAxis;
  for (int k = 1; k <= 12; ++k) mesi->append(QString::fromLatin1(nome_mese(k)));
  mesi->setLabelsFont(carattere(11));
  mesi->setGridLineVisible(false);
  chart->addAxis(mesi, Qt::AlignBottom);
  serie->attachAxis(mesi);
  QValueAxis* energia = asse(QStringLiteral("Energia primaria [kWh]"), massimo);
  chart->addAxis(energia, Qt::AlignLeft);
  serie->attachAxis(energia);
  impagina(*chart, kBarre);
  return chart;
}

std::unique_ptr<QChart> grafico_durata(const FigureAnno& f) {
  const RisultatoAnno& r = *f.anno;
  std::unique_ptr<QChart> chart = nuovo_grafico(f);
  const std::vector<double> calda = ordinate(*f.ore, true), fredda = ordinate(*f.ore, false);
  const double ore = std::max<double>(1, static_cast<double>(calda.size()));
  const double inst_BC = r.dimensionamento.pot_inst_pos, inst_BF = -r.dimensionamento.pot_inst_neg;
  QLineSeries* serie[] = {
      // The heating coil's power whatever it was for: the installed heating power bounds both.
      curva(QStringLiteral("Batteria calda, anche post-riscaldamento"), calda, colore_riscaldamento),
      curva(QStringLiteral("Batteria fredda"), fredda, colore_raffrescamento),
      linea(QStringLiteral("Potenza termica installata"), inst_BC, ore, colore_riscaldamento),
      linea(QStringLiteral("Potenza frigorifera installata"), inst_BF, ore, colore_raffrescamento),
  };
  double massimo = std::max(inst_BC, inst_BF);
  if (!calda.empty()) massimo = std::max({massimo, calda.front(), fredda.front()});
  QValueAxis* asse_ore = asse(QStringLiteral("Ore di funzionamento [h]"), ore);
  QValueAxis* potenza = asse(QStringLiteral("Potenza della batteria [kW]"), massimo * 1.05);
  potenza->setLabelFormat(QStringLiteral("%.1f"));
  chart->addAxis(asse_ore, Qt::AlignBottom);
  chart->addAxis(potenza, Qt::AlignLeft);
  for (QLineSeries* s : serie) {
    chart->addSeries(s);
    s->attachAxis(asse_ore);
    s->attachAxis(potenza);
  }
  impagina(*chart, kDurata);
  return chart;
}

void disegna_parte(QPainter& p, const QRectF& dove, ParteAnno parte, const FigureAnno& f) {
  if (!f.anno || !f.ore || f.ore->ore.empty()) return;
  const QSize s = dimensione_parte(parte);
  p.save();
  p.translate(dove.topLeft());
  p.scale(dove.width() / s.width(), dove.height() / s.height());
  p.fillRect(QRectF(QPointF(0, 0), QSizeF(s)), Qt::white);
  const RisultatoAnno& r = *f.anno;
  switch (parte) {
    case ParteAnno::barre: {
      const SommeAnno& a = r.anno;
      titolo(p, s, QStringLiteral("Energia primaria per mese"),
             QStringLiteral("Anno: riscaldamento %1 kWh, post-riscaldamento %2 kWh, raffrescamento %3 kWh, "
                            "illuminazione %4 kWh, totale %5 kWh")
                 .arg(numero(a.EP_BC_riscaldamento_kWh, 1, f), numero(a.EP_BC_post_riscaldamento_kWh, 1, f),
                      numero(a.EP_BF_kWh, 1, f), numero(a.EPill_kWh, 1, f), numero(a.EP_kWh, 1, f)));
      disegna_grafico(p, grafico_barre(f), s);
      break;
    }
    case ParteAnno::tappeto:
      disegna_tappeto(p, f);
      break;
    case ParteAnno::durata:
      titolo(p, s, QStringLiteral("Curva di durata delle potenze delle batterie"),
             QStringLiteral("Le ore di funzionamento dalla potenza maggiore; tratteggiate le potenze "
                            "installate, riscaldamento %1 kW e raffrescamento %2 kW")
                 .arg(numero(r.dimensionamento.pot_inst_pos, 3, f),
                      numero(-r.dimensionamento.pot_inst_neg, 3, f)));
      disegna_grafico(p, grafico_durata(f), s);
      break;
  }
  p.restore();
}

// Bars of 900 by 380 in a 600 by 600 square become 600 by 253.3 and start 173.3 below its top.
// Both factors in disegna_parte are then equal.
void disegna_parte_in(QPainter& p, const QRectF& dove, ParteAnno parte, const FigureAnno& f) {
  const QSizeF s = QSizeF(dimensione_parte(parte)).scaled(dove.size(), Qt::KeepAspectRatio);
  const QPointF angolo = dove.center() - QPointF(s.width() / 2, s.height() / 2);
  disegna_parte(p, QRectF(angolo, s), parte, f);
}

// The parts start at y = 0, 380 and 740, the running sum of the heights before them.
void disegna_figure_anno(QPainter& p, const FigureAnno& f) {
  double y = 0;
  for (const ParteAnno parte : parti_anno) {
    const QSize s = dimensione_parte(parte);
    disegna_parte(p, QRectF(QPointF(0, y), QSizeF(s)), parte, f);
    y += s.height();
  }
}

QByteArray figure_anno(std::string_view formato, const FigureAnno& f) {
  return encode_picture(formato, dimensione_figure_anno(), [&f](QPainter& p) { disegna_figure_anno(p, f); });
}

bool salva_figure_anno(const QString& file, std::string_view formato, const FigureAnno& f, QString* error) {
  const QByteArray dati = figure_anno(formato, f);
  return write_picture(file, dati, QStringLiteral("the pictures of the year"), error);
}

}  // namespace quorvex
