// The sheet's chart: which part of the Mollier chart it shows, its grid at round steps, its labels and the
// cycle; then the painting of all that into a box of the page.
#include "sheet/grafico.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"

namespace quorvex {

namespace {

// The window chart's range: what the chart has curves for.
constexpr double kXMassimo = 0.064;  // [kg/kg]
constexpr double kYMinimo = -18;     // [kJ/kg]
constexpr double kYMassimo = 50;

// y = h - 2501 x, the chart's upward coordinate.
double y_di(double x, double h) {
  return static_cast<long double>(h) - 2501.0L * x;
}

// A round step, 1, 2 or 5 times a power of ten, that cuts `campo` into at most about `parti` pieces.
double passo_tondo(double campo, int parti) {
  const double grezzo = campo / parti;
  const double decade = std::pow(10.0, std::floor(std::log10(grezzo)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * decade >= grezzo) return m * decade;
  }
  return 10 * decade;
}

// The decimals that show every multiple of a round step exactly.
int decimali_del_passo(double passo) {
  return std::max(0, static_cast<int>(std::ceil(-std::log10(passo) - 1e-9)));
}

QString fisso(double v, int decimali, const std::string& decimale) {
  return QString::fromStdString(forma_fissa(v, decimali, decimale));
}

// The multiples of `passo` from `da` to `a`, both included.
std::vector<double> multipli(double da, double a, double passo) {
  std::vector<double> v;
  for (double k = std::ceil(da / passo - 1e-9); k * passo <= a + 1e-9 * passo; ++k) v.push_back(k * passo);
  return v;
}

// x_ur where the saturation pressure has a value, else NaN (a point not drawn): the steps of a curve may
// round a hair past -50 or 50 °C, and the sheet must never stop.
double x_nel_campo(double t, double ur, double p_atm) {
  if (!(t >= -50 && t <= 50)) return NAN;
  return x_ur(t, ur, p_atm);
}

bool nel_campo(const GraficoFoglio& g, QPointF p) {
  return p.x() >= g.x_min && p.x() <= g.x_max && p.y() >= g.y_min && p.y() <= g.y_max;
}

// The part shown: the states' box with a margin (a sixth of its size, at least 0.75 g/kg and 2.5 kJ/kg),
// within the window chart's range; that whole range when no state has a finite point.
void scegli_campo(GraficoFoglio& g, const StatiCiclo& stati) {
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (const auto& [nome, s] : stati) {
    const double y = y_di(s->x, s->h);
    if (!std::isfinite(s->x) || !std::isfinite(y)) continue;
    const double x = std::clamp(s->x, 0.0, kXMassimo);
    const double yy = std::clamp(y, kYMinimo, kYMassimo);
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, yy);
    y1 = std::max(y1, yy);
  }
  if (!(x1 >= x0 && y1 >= y0)) {
    g.x_min = 0;
    g.x_max = kXMassimo;
    g.y_min = kYMinimo;
    g.y_max = kYMassimo;
    return;
  }
  const double mx = std::max((x1 - x0) / 6, 0.00075);
  const double my = std::max((y1 - y0) / 6, 2.5);
  g.x_min = std::max(0.0, x0 - mx);
  g.x_max = std::min(kXMassimo, x1 + mx);
  g.y_min = std::max(kYMinimo, y0 - my);
  g.y_max = std::min(kYMassimo, y1 + my);
}

// The temperatures [°C] whose isotherms can cross the part shown (y / (1.006 + 1.875 x) at its corners),
// within the range of the saturation pressure.
std::pair<double, double> temperature_del_campo(const GraficoFoglio& g) {
  double t0 = INFINITY, t1 = -INFINITY;
  for (const double x : {g.x_min, g.x_max}) {
    for (const double y : {g.y_min, g.y_max}) {
      const double t = y / (1.006 + 1.875 * x);
      t0 = std::min(t0, t);
      t1 = std::max(t1, t);
    }
  }
  return {std::max(-50.0, t0), std::min(50.0, t1)};
}

void griglia(GraficoFoglio& g, double p_atm, const std::string& d) {
  using T = GraficoFoglio::Tratto;
  // Lines of equal humidity ratio, labelled in g/kg under the bottom edge.
  const double passo_x = passo_tondo((g.x_max - g.x_min) * 1000, 8);
  for (const double xg : multipli(g.x_min * 1000, g.x_max * 1000, passo_x)) {
    const double x = xg / 1000;
    g.linee.push_back({T::griglia, {{x, g.y_min}, {x, g.y_max}}});
    g.scala_x.push_back({x, fisso(xg, decimali_del_passo(passo_x), d)});
  }

  // Isotherms, straight in these coordinates, from the left edge to saturation; labelled at the left edge.
  const auto [t0, t1] = temperature_del_campo(g);
  if (t1 > t0) {
    const double passo_t = passo_tondo(g.y_max - g.y_min, 8);
    for (const double t : multipli(t0, t1, passo_t)) {
      const double x_sat = x_nel_campo(t, 1, p_atm);
      if (!(x_sat > g.x_min)) continue;  // the whole isotherm lies beyond saturation
      const double x_fine = std::min(x_sat, g.x_max);
      const auto y_t = [t](double x) { return 1.006 * t + 1.875 * t * x; };
      g.linee.push_back({T::griglia, {{g.x_min, y_t(g.x_min)}, {x_fine, y_t(x_fine)}}});
      const double y_sinistra = y_t(g.x_min);
      if (y_sinistra >= g.y_min && y_sinistra <= g.y_max)
        g.scala_t.push_back({y_sinistra, fisso(t, decimali_del_passo(passo_t), d)});
    }
  }

  // Lines of equal enthalpy, each labelled where it enters the part shown, along it; the middle one also
  // carries the scale's name.
  const double h0 = g.y_min + 2501 * g.x_min, h1 = g.y_max + 2501 * g.x_max;
  const double passo_h = passo_tondo(h1 - h0, 9);
  const QPointF verso_h(0.001, -2.501);  // 1 g/kg to the right
  std::vector<std::size_t> etichettate;
  for (const double h : multipli(h0, h1, passo_h)) {
    g.linee.push_back({T::griglia, {{g.x_min, h - 2501 * g.x_min}, {g.x_max, h - 2501 * g.x_max}}});
    const double x_alto = (h - g.y_max) / 2501;
    QPointF ingresso;
    if (x_alto >= g.x_min && x_alto <= g.x_max) {
      ingresso = {x_alto, g.y_max};
    } else if (h - 2501 * g.x_min >= g.y_min && h - 2501 * g.x_min <= g.y_max) {
      ingresso = {g.x_min, h - 2501 * g.x_min};
    } else {
      continue;
    }
    etichettate.push_back(g.testi.size());
    g.testi.push_back({ingresso, verso_h, fisso(h, decimali_del_passo(passo_h), d), 1.5, 0.6});
  }
  if (!etichettate.empty()) {
    GraficoFoglio::Testo nome = g.testi[etichettate[etichettate.size() / 2]];
    nome.testo = QStringLiteral("h [kJ/kg]");
    nome.avanti = 9;
    g.testi.push_back(nome);
  }

  // Relative-humidity curves 10 ... 100 %, each labelled with its value just inside the point where it
  // leaves the part shown.
  const double ta = std::max(-50.0, t0 - 2), tb = std::min(50.0, t1 + 2);
  if (tb > ta) {
    for (int ur = 10; ur <= 100; ur += 10) {
      GraficoFoglio::Linea curva{ur == 100 ? T::saturazione : T::griglia, {}};
      constexpr int passi = 160;
      for (int i = 0; i <= passi; ++i) {
        const double t = ta + (tb - ta) * i / passi;
        const double x = x_nel_campo(t, ur / 100.0, p_atm);
        curva.punti.emplace_back(x, y_di(x, h_tx(t, x)));
      }
      std::size_t ultimo = 0;
      for (std::size_t i = 1; i < curva.punti.size(); ++i) {
        if (nel_campo(g, curva.punti[i])) ultimo = i;
      }
      if (ultimo > 0) {
        const QPointF verso = curva.punti[ultimo] - curva.punti[ultimo - 1];
        g.testi.push_back({curva.punti[ultimo], verso, QStringLiteral("%1 %").arg(ur), -1.5, 0.6});
      }
      g.linee.push_back(std::move(curva));
    }
  }
}

void ciclo_sul_grafico(GraficoFoglio& g, std::string_view ciclo, const StatiCiclo& stati, double p_atm) {
  using T = GraficoFoglio::Tratto;
  const auto punto = [&](std::size_t i) {
    return QPointF(stati[i].second->x, y_di(stati[i].second->x, stati[i].second->h));
  };
  enum { E, A, I, M, uno, due };
  g.linee.push_back({T::ciclo, {punto(E), punto(A)}});
  g.linee.push_back({T::processo, {punto(A), punto(I)}});
  if (ciclo == "estivo") {
    // The coil cools the mixture to saturation at its humidity ratio (2), then along saturation to 1; the
    // supply is 1 heated.
    g.linee.push_back({T::ciclo, {punto(M), punto(due)}});
    GraficoFoglio::Linea percorso{T::ciclo, {punto(due)}};
    const double t2 = stati[due].second->t, t1 = stati[uno].second->t;
    if (t1 >= -50 && t2 <= 50 && t2 > t1) {
      const int passi = static_cast<int>(std::ceil((t2 - t1) / 0.25));
      for (int i = passi - 1; i > 0; --i) {
        const double t = t1 + (t2 - t1) * i / passi;
        const double x = x_nel_campo(t, 1, p_atm);
        percorso.punti.emplace_back(x, y_di(x, h_tx(t, x)));
      }
    }
    percorso.punti.push_back(punto(uno));
    percorso.punti.push_back(punto(I));
    g.linee.push_back(std::move(percorso));
  } else {
    // Heating M to 2, humidifying 2 to 1 at constant enthalpy, heating 1 to I.
    g.linee.push_back({T::ciclo, {punto(M), punto(due), punto(uno), punto(I)}});
  }
  // The states, one name for those that coincide.
  for (std::size_t i = 0; i < stati.size(); ++i) {
    const StatoAria& s = *stati[i].second;
    bool gia = false;
    for (std::size_t j = 0; j < i; ++j) gia = gia || (stati[j].second->x == s.x && stati[j].second->h == s.h);
    if (gia) continue;
    QString nome = QString::fromUtf8(stati[i].first.data(), static_cast<qsizetype>(stati[i].first.size()));
    for (std::size_t j = i + 1; j < stati.size(); ++j) {
      if (stati[j].second->x == s.x && stati[j].second->h == s.h)
        nome += QStringLiteral(" = ") +
                QString::fromUtf8(stati[j].first.data(), static_cast<qsizetype>(stati[j].first.size()));
    }
    g.stati.push_back({punto(i), nome});
  }
}

// The part of the segment a-b inside `r` (Liang and Barsky's clipping); false when none is, or when an end
// is not finite. A state far off the chart has coordinates that a page cannot hold: only what shows is
// drawn.
bool ritaglia(QPointF& a, QPointF& b, const QRectF& r) {
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
    return false;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t0 = 0, t1 = 1;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;  // parallel to this edge and outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const QPointF inizio = a;
  a = inizio + QPointF(dx, dy) * t0;
  b = inizio + QPointF(dx, dy) * t1;
  return true;
}

}  // namespace

GraficoFoglio grafico_del_ciclo(std::string_view ciclo, const StatiCiclo& stati, double p_atm,
                                const std::string& decimale) {
  GraficoFoglio g;
  g.nome_x = QStringLiteral("x [g/kg]");
  g.nome_t = QStringLiteral("t [\u00B0C]");
  scegli_campo(g, stati);
  griglia(g, p_atm, decimale);
  ciclo_sul_grafico(g, ciclo, stati, p_atm);
  return g;
}

namespace {

const QColor blu_griglia(120, 150, 215);
const QColor blu_saturazione(20, 60, 170);
const QColor rosso(210, 0, 0);

// The chart's coordinates (x, t) on the page, in the frame `telaio`.
struct SuPagina {
  const GraficoFoglio& g;
  QRectF telaio;
  QPointF operator()(QPointF c) const {
    return QPointF(telaio.left() + (c.x() - g.x_min) / (g.x_max - g.x_min) * telaio.width(),
                   telaio.bottom() - (c.y() - g.y_min) / (g.y_max - g.y_min) * telaio.height());
  }
};

// The steps of the chart on the page, `mm` page units to the millimetre. The lines, stroke by stroke, cut
// at `dentro`.
void disegna_linee(QPainter& p, const GraficoFoglio& g, const SuPagina& su_pagina, const QRectF& dentro,
                   double mm) {
  using T = GraficoFoglio::Tratto;
  for (const T tratto : {T::griglia, T::saturazione, T::ciclo, T::processo}) {
    QPen penna(blu_griglia, 0.12 * mm);
    if (tratto == T::saturazione) penna = QPen(blu_saturazione, 0.35 * mm);
    if (tratto == T::ciclo) penna = QPen(rosso, 0.4 * mm);
    if (tratto == T::processo) {
      penna = QPen(rosso, 0.4 * mm, Qt::DotLine);
      penna.setCapStyle(Qt::RoundCap);
    }
    penna.setJoinStyle(Qt::RoundJoin);
    p.setPen(penna);
    for (const GraficoFoglio::Linea& l : g.linee) {
      if (l.tratto != tratto) continue;
      QPainterPath path;
      for (std::size_t i = 1; i < l.punti.size(); ++i) {
        QPointF a = su_pagina(l.punti[i - 1]), b = su_pagina(l.punti[i]);
        if (!ritaglia(a, b, dentro)) continue;
        if (path.elementCount() == 0 || path.currentPosition() != a) path.moveTo(a);
        path.lineTo(b);
      }
      p.drawPath(path);
    }
  }
}

// The texts along the lines, each only where the whole of it lies inside the frame.
void disegna_testi(QPainter& p, const GraficoFoglio& g, const SuPagina& su_pagina, const QFont& carattere,
                   const QFontMetricsF& fm, double mm) {
  const QRectF& telaio = su_pagina.telaio;
  p.setFont(carattere);
  p.setPen(blu_saturazione);
  for (const GraficoFoglio::Testo& t : g.testi) {
    QPointF u(1, 0);
    if (!t.verso.isNull()) {
      u = su_pagina(t.dove + t.verso) - su_pagina(t.dove);
      const double n = std::hypot(u.x(), u.y());
      if (!(n > 0)) continue;
      u /= n;
      if (u.x() < 0) u = -u;  // read left to right
    }
    const QPointF normale(u.y(), -u.x());  // to the left of the direction, up on the page
    const double largo = fm.horizontalAdvance(t.testo);
    QPointF inizio = su_pagina(t.dove) + u * (t.avanti * mm) + normale * (t.lato * mm);
    if (t.avanti < 0) inizio -= u * largo;  // the text ends there
    const QTransform giro(u.x(), u.y(), -u.y(), u.x(), inizio.x(), inizio.y());
    const QRectF sagoma(0, -fm.ascent(), largo, fm.ascent() + fm.descent());
    if (!telaio.contains(giro.mapRect(sagoma))) continue;
    p.save();
    p.setTransform(giro, true);
    p.drawText(QPointF(0, 0), t.testo);
    p.restore();
  }
}

// The cycle's states: a marker and the name beside it, on white so that the grid does not cross it.
void disegna_stati(QPainter& p, const GraficoFoglio& g, const SuPagina& su_pagina, const QRectF& dentro,
                   const QFont& carattere, double mm) {
  const QFont nomi = [&] {
    QFont f = carattere;
    f.setBold(true);
    f.setPointSizeF(carattere.pointSizeF() * 1.15);
    return f;
  }();
  const QFontMetricsF fn(nomi, p.device());
  p.setFont(nomi);
  const double raggio = 0.9 * mm;
  // A state beyond the frame has no marker (its line leaves the frame towards it).
  std::vector<const GraficoFoglio::Punto*> visibili;
  for (const GraficoFoglio::Punto& s : g.stati) {
    if (dentro.contains(su_pagina(s.dove))) visibili.push_back(&s);
  }
  std::vector<QRectF> occupati;
  for (const GraficoFoglio::Punto* s : visibili) {
    const QPointF c = su_pagina(s->dove);
    occupati.emplace_back(c.x() - raggio, c.y() - raggio, 2 * raggio, 2 * raggio);
  }
  for (const GraficoFoglio::Punto* stato : visibili) {
    const GraficoFoglio::Punto& s = *stato;
    const QPointF c = su_pagina(s.dove);
    p.setPen(QPen(rosso, 0.3 * mm));
    p.setBrush(Qt::white);
    p.drawEllipse(c, raggio, raggio);
    // Above and to the right of the marker, unless another state's name or marker is there: then the first
    // free corner of the other three.
    const QSizeF misura(fn.horizontalAdvance(s.nome) + 0.8 * mm, fn.height());
    const double d = 1.3 * mm;
    const QRectF posti[] = {
        {QPointF(c.x() + d, c.y() - d - misura.height()), misura},
        {QPointF(c.x() + d, c.y() + d), misura},
        {QPointF(c.x() - d - misura.width(), c.y() - d - misura.height()), misura},
        {QPointF(c.x() - d - misura.width(), c.y() + d), misura},
    };
    QRectF testo = posti[0];
    for (const QRectF& posto : posti) {
      const bool libero = std::none_of(occupati.begin(), occupati.end(),
                                       [&posto](const QRectF& o) { return o.intersects(posto); });
      if (libero) {
        testo = posto;
        break;
      }
    }
    occupati.push_back(testo);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRect(testo);
    p.setPen(Qt::black);
    p.drawText(testo, Qt::AlignCenter, s.nome);
  }
}

// The frame and its scales, the names of the two quantities beside them.
void disegna_scale(QPainter& p, const GraficoFoglio& g, const SuPagina& su_pagina, const QRectF& box,
                   const QFont& carattere, const QFontMetricsF& fm, double mm) {
  const QRectF& telaio = su_pagina.telaio;
  p.save();
  p.setPen(QPen(Qt::black, 0.25 * mm));
  p.setBrush(Qt::NoBrush);
  p.drawRect(telaio);
  p.setFont(carattere);
  double ultimo_x = -INFINITY;
  for (const GraficoFoglio::Tacca& t : g.scala_x) {
    const double x = su_pagina({t.dove, g.y_min}).x();
    p.drawLine(QPointF(x, telaio.bottom()), QPointF(x, telaio.bottom() + 0.8 * mm));
    const double largo = fm.horizontalAdvance(t.testo);
    if (x - largo / 2 < ultimo_x + 1 * mm) continue;  // no label over the one before
    p.drawText(QRectF(x - largo / 2, telaio.bottom() + 1 * mm, largo, fm.height()), Qt::AlignCenter, t.testo);
    ultimo_x = x + largo / 2;
  }
  double ultimo_y = INFINITY;
  for (const GraficoFoglio::Tacca& t : g.scala_t) {
    const double y = su_pagina({g.x_min, t.dove}).y();
    p.drawLine(QPointF(telaio.left() - 0.8 * mm, y), QPointF(telaio.left(), y));
    if (y + fm.height() / 2 > ultimo_y - 0.3 * mm) continue;
    p.drawText(QRectF(box.left(), y - fm.height() / 2, telaio.left() - box.left() - 1.2 * mm, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, t.testo);
    ultimo_y = y - fm.height() / 2;
  }
  QFont nome = carattere;
  nome.setBold(true);
  p.setFont(nome);
  p.drawText(
      QRectF(telaio.left(), telaio.bottom() + 1 * mm + fm.height(), telaio.width(), fm.height() + 1 * mm),
      Qt::AlignRight | Qt::AlignVCenter, g.nome_x);
  p.drawText(QRectF(box.left(), box.top(), telaio.width(), telaio.top() - box.top() - 0.5 * mm),
             Qt::AlignLeft | Qt::AlignBottom, g.nome_t);
  p.restore();
}

}  // namespace

void disegna_grafico(QPainter& p, const QRectF& box, const GraficoFoglio& g, const QFont& carattere,
                     double mm) {
  if (g.vuoto()) return;
  const QFontMetricsF fm(carattere, p.device());
  // Room outside the frame for the scales: the temperatures and their name to the left and above, the
  // humidity ratios and their name below.
  const SuPagina su_pagina{
      g, box.adjusted(9 * mm, fm.height() + 2 * mm, -2 * mm, -(2 * fm.height() + 2.5 * mm))};
  const QRectF& telaio = su_pagina.telaio;

  // Lines are cut a little outside the frame, whose clipping gives them their clean ends.
  const QRectF dentro = telaio.adjusted(-1 * mm, -1 * mm, 1 * mm, 1 * mm);

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);
  p.setClipRect(telaio);
  disegna_linee(p, g, su_pagina, dentro, mm);
  disegna_testi(p, g, su_pagina, carattere, fm, mm);
  disegna_stati(p, g, su_pagina, dentro, carattere, mm);
  p.restore();
  disegna_scale(p, g, su_pagina, box, carattere, fm, mm);
}

}  // namespace quorvex
