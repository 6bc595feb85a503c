// The core's canvas on a QPainter. The core speaks in the window system's terms: texts are placed by their
// top-left corner and turned by an escapement in tenths of a degree, counter-clockwise on screen; Qt draws
// text at its baseline and rotates clockwise in its y-down coordinates. This adapter converts between the
// two and nothing else.
#include "paint/qpainter_canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>

namespace quorvex {

QFont quorvex_font(int pixel_height) {
  QFont font(QStringLiteral("Tahoma"));
  // Where Tahoma is missing, DejaVu Sans Condensed has nearly its widths, so the labels fit their boxes;
  // the style hint picks any sans font where neither is installed.
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
  font.setPixelSize(pixel_height);
  font.setStyleHint(QFont::SansSerif);
  // Named after the family the font database chose, so that a picture file names the font its texts were
  // measured and drawn in, not one this machine (and maybe the viewer's) lacks.
  const QString in_uso = QFontInfo(font).family();
  if (!in_uso.isEmpty()) font.setFamilies({in_uso});
  return font;
}

QPainterCanvas::QPainterCanvas(QPainter& painter, const QFont& font)
    : painter_(painter), font_(font), metrics_(font_, painter_.device()) {
  painter_.setFont(font_);
  painter_.setBrush(Qt::white);
  ascent_ = metrics_.ascent();
  // Down to the whole pixel below the deepest descender: a device that does not hint the glyphs to pixels
  // (PDF, SVG) draws them to the font's exact descent, which the rounded one may not reach.
  cell_height_ = static_cast<int>(std::ceil(ascent_ + QFontMetricsF(font_, painter_.device()).descent()));
  apply_pen();
}

void QPainterCanvas::apply_pen() {
  QPen pen(color_);
  pen.setWidth(1);
  pen.setStyle(style_);
  painter_.setPen(pen);
}

void QPainterCanvas::pen_color(int r, int g, int b) {
  color_ = QColor(r, g, b);
  apply_pen();
}

void QPainterCanvas::pen_style(PenStyle style) {
  style_ = style == PenStyle::dot ? Qt::DotLine : Qt::SolidLine;
  apply_pen();
}

void QPainterCanvas::move_to(int x, int y) {
  pos_ = QPoint(x, y);
}

void QPainterCanvas::line_to(int x, int y) {
  const QPoint to(x, y);
  // A point held far outside the window (near the ends of the int range) goes through Qt's floating-point
  // path, whose clipping takes any coordinate; the integer path serves every point near the window.
  constexpr int kVicino = 1 << 24;
  const auto vicino = [](const QPoint& p) {
    return p.x() > -kVicino && p.x() < kVicino && p.y() > -kVicino && p.y() < kVicino;
  };
  if (vicino(pos_) && vicino(to)) {
    painter_.drawLine(pos_, to);
  } else {
    painter_.drawLine(QLineF(pos_, to));
  }
  pos_ = to;
}

void QPainterCanvas::ellipse(int x1, int y1, int x2, int y2) {
  // The box is given by two opposite corners in any order; the ellipse is centred in it, so a marker of
  // (x - 5, y + 5), (x + 5, y - 5) is centred on its state.
  const QRectF box(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
  painter_.drawEllipse(box);
}

void QPainterCanvas::text_out(int x, int y, std::string_view text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Each text is written on an opaque box of the canvas's brush colour, as wide as its advance and as high
  // as the font's cell: it covers what lay there, so a text written again at its place looks as once and a
  // value written over another reads cleanly.
  const QRectF cell(0, 0, advance(s), cell_height_);
  if (escapement_ == 0) {
    painter_.setPen(Qt::NoPen);
    painter_.drawRect(cell.translated(x, y));
    painter_.setPen(Qt::black);
    painter_.drawText(QPointF(x, static_cast<qreal>(y) + ascent_), s);  // y + ascent may pass INT_MAX
  } else {
    // Turned about the text's top-left corner; Qt's positive angles turn clockwise on screen.
    painter_.save();
    painter_.translate(x, y);
    painter_.rotate(-escapement_ / 10.0);
    painter_.setPen(Qt::NoPen);
    painter_.drawRect(cell);
    painter_.setPen(Qt::black);
    painter_.drawText(0, ascent_, s);
    painter_.restore();
  }
  apply_pen();
}

int QPainterCanvas::advance(const QString& text) {
  auto it = advances_.constFind(text);
  if (it == advances_.constEnd()) it = advances_.insert(text, metrics_.horizontalAdvance(text));
  return *it;
}

void QPainterCanvas::font_escapement(int tenths) {
  escapement_ = tenths;
}

}  // namespace quorvex
