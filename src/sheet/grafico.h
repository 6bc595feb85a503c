// The sheet's chart of a cycle: the part of the Mollier (h-x) chart that holds the cycle's air states, with
// its scales named and its curves labelled. The window keeps its own chart of the whole range; this one is
// made for the page, zoomed on what the calculation found.
//
// Coordinates are the chart's own, as on the window's chart: the humidity ratio x [kg/kg] across and
// y = h - 2501 x [kJ/kg] upwards, so that isotherms run nearly level (y is close to the temperature in °C)
// and lines of equal enthalpy fall obliquely to the right. `grafico_del_ciclo` computes every line and
// label in these coordinates; `disegna_grafico` maps them into a box of the page and paints them.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

#include "core/calculation/risultati.h"

namespace quorvex {

struct GraficoFoglio {
  // The part of the chart shown: x from x_min to x_max [kg/kg], y from y_min to y_max [kJ/kg].
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;

  enum class Tratto {
    griglia,      // isotherms, lines of equal enthalpy and of equal x, relative-humidity curves
    saturazione,  // the 100 % curve
    ciclo,        // the treatment of the air
    processo,     // the room's process line, supply I to room A (dotted)
  };
  struct Linea {
    Tratto tratto;
    std::vector<QPointF> punti;  // (x, y), joined in order
  };
  // A text on the chart: it starts `avanti` mm from `dove` in the direction `verso` (both in chart
  // coordinates; no direction: level, to the right) and stands `lato` mm to the left of that direction,
  // turned to read along it (left to right, never upside down).
  struct Testo {
    QPointF dove;
    QPointF verso;
    QString testo;
    double avanti = 0;
    double lato = 0;
  };
  // A value of a scale at the chart's edge: the x of a line of equal humidity ratio under the bottom edge,
  // the y of an isotherm at the left edge.
  struct Tacca {
    double dove;
    QString testo;
  };
  // An air state: its point and its name ("M = 1 = 2" where states coincide).
  struct Punto {
    QPointF dove;
    QString nome;
  };

  std::vector<Linea> linee;
  std::vector<Testo> testi;    // values along the enthalpy lines and the humidity curves, the enthalpy name
  std::vector<Tacca> scala_x;  // [kg/kg] with the label in g/kg
  std::vector<Tacca> scala_t;  // [kJ/kg] the y where an isotherm meets the left edge, labelled in °C
  QString nome_x;              // "x [g/kg]"
  QString nome_t;              // "t [°C]"
  std::vector<Punto> stati;

  bool vuoto() const { return !(x_max > x_min && y_max > y_min); }
};

// The chart of the cycle `ciclo` ("estivo" or "invernale") through the states E, A, I, M, 1, 2 of the
// record (t, x, h), at the atmospheric pressure p_atm [Pa]: the part of the chart that holds the states with
// a margin on every side, within the window chart's range (x 0 ... 0.064 kg/kg, y -18 ... 50 kJ/kg; the whole
// range when no state lies in it), its grid at round steps, and the cycle drawn as the window draws it: E-A,
// the room process A-I, then 1, 2 and M joined in the order of the cycle (the summer coil's path from 1 to 2
// along saturation). Numbers with `decimale` as the decimal symbol.
GraficoFoglio grafico_del_ciclo(std::string_view ciclo, const StatiCiclo& stati, double p_atm,
                                const std::string& decimale);

// Paints the chart in `box` (device units, `mm` of them to a millimetre) with `carattere` for its texts:
// the frame, the grid, the scales with their names outside the frame (left and below), the cycle.
void disegna_grafico(QPainter& p, const QRectF& box, const GraficoFoglio& g, const QFont& carattere,
                     double mm);

}  // namespace quorvex
