// plot_sweep: reads the JSON files that `quorvex-calc --results` writes, one per outdoor temperature, prints
// the table taex_C, EP_BC_W, EP_BF_W (sorted by temperature, CSV) on standard output and, with --png,
// draws EP_BC and EP_BF against the outdoor temperature: axes with rounded ticks, one polyline with
// markers per quantity, a legend. Exit status: 0 on success, 1 when a file cannot be read or lacks the
// values or the picture cannot be written, 2 for a usage error.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Punto {
  double taex;   // [°C] outdoor temperature
  double ep_bc;  // [W] primary power for heating
  double ep_bf;  // [W] primary power for cooling
};

std::optional<Punto> leggi(const QString& file, QString* error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = f.errorString();
    return std::nullopt;
  }
  QJsonParseError parse_error;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse_error);
  if (!doc.isObject()) {
    *error = parse_error.errorString();
    return std::nullopt;
  }
  const QJsonObject o = doc.object();
  const QJsonValue taex = o.value(QStringLiteral("input")).toObject().value(QStringLiteral("taex_C"));
  const QJsonValue ep_bc = o.value(QStringLiteral("EP_BC_W"));
  const QJsonValue ep_bf = o.value(QStringLiteral("EP_BF_W"));
  if (!taex.isDouble() || !ep_bc.isDouble() || !ep_bf.isDouble()) {
    *error = QStringLiteral("no input.taex_C, EP_BC_W and EP_BF_W numbers");
    return std::nullopt;
  }
  return Punto{taex.toDouble(), ep_bc.toDouble(), ep_bf.toDouble()};
}

// Tick step for about `n` intervals over [lo, hi]: 1, 2 or 5 times a power of ten.
double passo(double lo, double hi, int n) {
  const double grezzo = (hi - lo) / n;
  if (!(grezzo > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(grezzo)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * p >= grezzo) return m * p;
  }
  return 10 * p;
}

struct Asse {
  double lo, hi, step;
};

// An axis over [lo, hi] widened to whole ticks; a single value gets a unit span around it.
Asse asse(double lo, double hi, int n) {
  if (!(hi > lo)) {
    lo -= 1;
    hi += 1;
  }
  const double s = passo(lo, hi, n);
  return {std::floor(lo / s) * s, std::ceil(hi / s) * s, s};
}

QString numero(double v, double step) {
  const int decimali = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  return QString::number(std::abs(v) < step / 2 ? 0.0 : v, 'f', decimali);
}

QImage disegna(const std::vector<Punto>& punti, int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);

  const QRectF area(80, 60, W - 110, H - 120);  // the plotting area inside the margins
  double y_lo = 0, y_hi = 0;
  for (const Punto& q : punti) {
    y_lo = std::min({y_lo, q.ep_bc, q.ep_bf});
    y_hi = std::max({y_hi, q.ep_bc, q.ep_bf});
  }
  const Asse ax = asse(punti.front().taex, punti.back().taex, 10);
  const Asse ay = asse(y_lo, y_hi, 8);
  const auto X = [&](double t) { return area.left() + (t - ax.lo) / (ax.hi - ax.lo) * area.width(); };
  const auto Y = [&](double v) { return area.bottom() - (v - ay.lo) / (ay.hi - ay.lo) * area.height(); };

  // Grid and tick labels.
  const QFontMetricsF fm(font);
  for (double t = ax.lo; t <= ax.hi + ax.step / 2; t += ax.step) {
    p.setPen(QPen(QColor(225, 225, 225), 1));
    p.drawLine(QPointF(X(t), area.top()), QPointF(X(t), area.bottom()));
    p.setPen(Qt::black);
    const QString s = numero(t, ax.step);
    p.drawText(QPointF(X(t) - fm.horizontalAdvance(s) / 2, area.bottom() + 18), s);
  }
  for (double v = ay.lo; v <= ay.hi + ay.step / 2; v += ay.step) {
    p.setPen(QPen(QColor(225, 225, 225), 1));
    p.drawLine(QPointF(area.left(), Y(v)), QPointF(area.right(), Y(v)));
    p.setPen(Qt::black);
    const QString s = numero(v, ay.step);
    p.drawText(QPointF(area.left() - 8 - fm.horizontalAdvance(s), Y(v) + fm.ascent() / 2 - 1), s);
  }
  p.setPen(QPen(Qt::black, 1.5));
  p.drawRect(area);

  // Axis titles.
  const QString titolo_x = QString::fromUtf8(
      "outdoor temperature, t esterna [\xC2\xB0"
      "C]");
  p.drawText(QPointF(area.center().x() - fm.horizontalAdvance(titolo_x) / 2, H - 20), titolo_x);
  p.save();
  p.translate(22, area.center().y());
  p.rotate(-90);
  const QString titolo_y = QStringLiteral("primary power [W]");
  p.drawText(QPointF(-fm.horizontalAdvance(titolo_y) / 2, 0), titolo_y);
  p.restore();
  QFont grassetto = font;
  grassetto.setBold(true);
  p.setFont(grassetto);
  p.drawText(QPointF(area.left(), 24), QStringLiteral("Quorvex: primary power against outdoor temperature"));
  p.setFont(font);

  // The two curves.
  struct Curva {
    double Punto::*valore;
    QColor colore;
    QString nome;
  };
  const Curva curve[] = {
      {&Punto::ep_bc, QColor(200, 30, 30), QStringLiteral("EP per BC [W] (heating)")},
      {&Punto::ep_bf, QColor(30, 80, 200), QStringLiteral("EP per BF [W] (cooling)")},
  };
  p.setClipRect(area.adjusted(-4, -4, 4, 4));
  for (const Curva& c : curve) {
    QPainterPath path;
    for (std::size_t i = 0; i < punti.size(); ++i) {
      const QPointF q(X(punti[i].taex), Y(punti[i].*c.valore));
      if (i == 0) {
        path.moveTo(q);
      } else {
        path.lineTo(q);
      }
    }
    p.setPen(QPen(c.colore, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setBrush(c.colore);
    for (const Punto& q : punti) p.drawEllipse(QPointF(X(q.taex), Y(q.*c.valore)), 2.5, 2.5);
  }
  p.setClipping(false);

  // Legend above the plotting area, right-aligned: a line sample and the name of each curve.
  double x = area.right();
  for (int i = 1; i >= 0; --i) {
    x -= fm.horizontalAdvance(curve[i].nome);
    const double y = area.top() - 16;
    p.setPen(Qt::black);
    p.drawText(QPointF(x, y + fm.ascent() / 2 - 1), curve[i].nome);
    p.setPen(QPen(curve[i].colore, 2));
    p.drawLine(QPointF(x - 28, y), QPointF(x - 6, y));
    p.setBrush(curve[i].colore);
    p.drawEllipse(QPointF(x - 17, y), 2.5, 2.5);
    x -= 50;
  }
  return img;
}

void errore(const QString& message) {
  std::fprintf(stderr, "plot_sweep: %s\n", qPrintable(message));
}

// Qt's own notes (a missing runtime directory) are not this tool's output; its fatal errors still end it.
void filtra_messaggi_qt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) errore(message);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(filtra_messaggi_qt);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("plot_sweep"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Reads quorvex-calc --results files, prints taex_C,EP_BC_W,EP_BF_W sorted by temperature\n"
      "and, with --png, draws EP_BC and EP_BF against the outdoor temperature."));
  parser.addHelpOption();
  const QCommandLineOption png_option(QStringLiteral("png"), QStringLiteral("Write the plot as PNG."),
                                      QStringLiteral("FILE"));
  const QCommandLineOption size_option(QStringLiteral("size"),
                                       QStringLiteral("Picture size (default 900x540)."),
                                       QStringLiteral("WxH"), QStringLiteral("900x540"));
  parser.addOption(png_option);
  parser.addOption(size_option);
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Results files (JSON)."),
                               QStringLiteral("FILE..."));
  if (!parser.parse(QCoreApplication::arguments())) {
    errore(parser.errorText());
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return 0;
  }
  const QStringList dim = parser.value(size_option).split(QLatin1Char('x'));
  const int W = dim.size() == 2 ? dim[0].toInt() : 0;
  const int H = dim.size() == 2 ? dim[1].toInt() : 0;
  if (W < 300 || H < 200 || W > 8000 || H > 8000) {
    errore(QStringLiteral("invalid --size '%1': expected WxH from 300x200 to 8000x8000")
               .arg(parser.value(size_option)));
    return 2;
  }
  if (parser.positionalArguments().isEmpty()) {
    errore(QStringLiteral("no results files given"));
    return 2;
  }

  std::vector<Punto> punti;
  for (const QString& file : parser.positionalArguments()) {
    QString problema;
    const auto q = leggi(file, &problema);
    if (!q) {
      errore(QStringLiteral("%1: %2").arg(file, problema));
      return 1;
    }
    punti.push_back(*q);
  }
  std::sort(punti.begin(), punti.end(), [](const Punto& a, const Punto& b) { return a.taex < b.taex; });

  std::printf("taex_C,EP_BC_W,EP_BF_W\n");
  for (const Punto& q : punti) std::printf("%.17g,%.17g,%.17g\n", q.taex, q.ep_bc, q.ep_bf);
  if (std::fflush(stdout) != 0) return 1;

  if (parser.isSet(png_option)) {
    const QImage img = disegna(punti, W, H);
    if (!img.save(parser.value(png_option), "PNG")) {
      errore(QStringLiteral("cannot write %1").arg(parser.value(png_option)));
      return 1;
    }
  }
  return 0;
}
