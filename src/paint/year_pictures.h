// Pictures of a year of hours, drawn once from the year's results: the primary energy of each month as
// stacked bars (heating, post-heating, cooling, lighting), a carpet of the hours (a column per day, a row per
// hour, the colour of the coil power that the hour's cycle is for), and the duration curve of the two coil
// powers with the installed ones. The bars
// and the curve are Qt Charts, the carpet an image of one pixel per hour scaled without smoothing.
//
// Each part is laid out in a size of its own, in pixels, and drawn scaled from it on any QPainter (the
// window, a PNG, an SVG, the sheet's PDF): the same routine makes every copy of a picture, so they differ
// only by scale. Qt Charts lives in Qt Widgets: drawing needs a QApplication and its thread.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/year/anno.h"
#include "paint/ore_anno.h"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace quorvex {

// The three parts, in the order the whole picture stacks them.
enum class ParteAnno { barre, tappeto, durata };
inline constexpr std::array<ParteAnno, 3> parti_anno = {ParteAnno::barre, ParteAnno::tappeto,
                                                        ParteAnno::durata};

// The size a part is laid out in [px], and that of the whole picture (the three one under the other).
QSize dimensione_parte(ParteAnno parte);
QSize dimensione_figure_anno();

// Paints `parte` into `dove`, its layout scaled to fill the rectangle; nothing for a year with no hours.
void disegna_parte(QPainter& p, const QRectF& dove, ParteAnno parte, const FigureAnno& f);
// The same with its shape kept: as large as `dove` holds, centred in it.
void disegna_parte_in(QPainter& p, const QRectF& dove, ParteAnno parte, const FigureAnno& f);
// The whole picture at its size, from (0, 0).
void disegna_figure_anno(QPainter& p, const FigureAnno& f);

// The whole picture as "png", "svg" or "pdf" (empty for another format or a device that fails), and
// written to `file` whole or not at all (false with a readable message).
QByteArray figure_anno(std::string_view formato, const FigureAnno& f);
bool salva_figure_anno(const QString& file, std::string_view formato, const FigureAnno& f, QString* error);

// The carpet's colour of an hour: grey with the plant off, white for an hour whose calculation stopped; in
// an hour of the summer cycle the cooling coil's power on the blue scale, whatever it post-heated (the hour
// cools and dries the air; its post-heating is no heating of the room); in one of the winter cycle the
// colour of the coil with the larger power, on the red scale (heating) or the blue one (cooling). A scale
// runs from the palest at 0 to the darkest at `scala_BC` or `scala_BF` [W] and beyond.
QColor colore_ora(const OraFigura& ora, double scala_BC, double scala_BF);
// The carpet's colour of an hour of a room with mass, which shows the ideal need rather than the coils:
// grey with the plant off; a heating need on the red scale up to `scala_risc` [W], a cooling need on the
// blue one up to `scala_raffr`; pale yellow where the air floats with no need.
QColor colore_fabbisogno(const OraFigura& ora, double scala_risc, double scala_raffr);
inline const QColor colore_aria_libera{255, 247, 188};

// The powers [W] at the dark end of the carpet's scales: the larger of the installed power and the year's
// peak, so that no hour's colour is cut.
double scala_riscaldamento(const RisultatoAnno& r);
double scala_raffrescamento(const RisultatoAnno& r);

// The carpet's plot in its part's layout: a column of 2 px per day, a row of 10 px per hour, hour 0 at the
// bottom.
QRectF area_tappeto(const OreAnno& ore);

// The colours of the bars and of the curves.
inline const QColor colore_riscaldamento{215, 48, 31};
inline const QColor colore_post_riscaldamento{152, 78, 163};  // heating within a cooling cycle
inline const QColor colore_raffrescamento{33, 113, 181};
inline const QColor colore_illuminazione{240, 180, 0};

// The charts of the bars and of the duration curve, laid out in their parts' sizes: what disegna_parte
// draws, for the tests that read its mapping of values to points.
std::unique_ptr<QChart> grafico_barre(const FigureAnno& f);
std::unique_ptr<QChart> grafico_durata(const FigureAnno& f);

}  // namespace quorvex
