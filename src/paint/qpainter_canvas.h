// The core's Canvas on a QPainter: the window, a QImage (PNG) or a QSvgGenerator.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPoint>

#include "core/chart/canvas.h"

namespace quorvex {

// The windows' font: Tahoma at the given character height in pixels, DejaVu Sans Condensed or the system
// sans font where Tahoma is missing. Its family is the one actually found. Needs a GUI application.
QFont quorvex_font(int pixel_height);

class QPainterCanvas : public Canvas {
 public:
  // Draws on `painter` with `font`. The brush is white: markers are filled with it, and each text is drawn
  // in the font's colour (black) on a box of it.
  QPainterCanvas(QPainter& painter, const QFont& font);

  void pen_color(int r, int g, int b) override;
  void pen_style(PenStyle style) override;
  void move_to(int x, int y) override;
  void line_to(int x, int y) override;
  void ellipse(int x1, int y1, int x2, int y2) override;
  void text_out(int x, int y, std::string_view text) override;
  void font_escapement(int tenths) override;

 private:
  void apply_pen();

  // The width of a text's cell, from the font's advances; the grid writes the same labels many times.
  int advance(const QString& text);

  QPainter& painter_;
  QFont font_;
  QFontMetrics metrics_;
  QHash<QString, int> advances_;
  QColor color_{Qt::black};
  Qt::PenStyle style_ = Qt::SolidLine;
  QPoint pos_;
  int escapement_ = 0;
  int ascent_ = 0;
  int cell_height_ = 0;  // [px] height of the box a text covers, from its top-left corner down
};

}  // namespace quorvex
