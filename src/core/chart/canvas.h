// The drawing surface the core paints on: exactly the operations the chart grid and the cycles use. The core
// never knows which device is behind it (the window, a PNG, an SVG, a recording).
#pragma once

#include <string_view>

namespace quorvex {

enum class PenStyle { solid, dot };

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void pen_color(int r, int g, int b) = 0;
  virtual void pen_style(PenStyle style) = 0;
  virtual void move_to(int x, int y) = 0;
  virtual void line_to(int x, int y) = 0;
  // An ellipse in the box with the corners (x1, y1) and (x2, y2), in either order; filled with the canvas's
  // brush (white) and outlined with the pen.
  virtual void ellipse(int x1, int y1, int x2, int y2) = 0;
  // Text with the window's font, its top-left corner at (x, y), turned by the current escapement.
  virtual void text_out(int x, int y, std::string_view text) = 0;
  // Rotation of later texts in tenths of a degree, counter-clockwise on screen; -605 runs text down to the
  // right. 0 is horizontal.
  virtual void font_escapement(int tenths) = 0;
  // True for a canvas that drops every operation: a drawing's positions need not be formed for it, as long
  // as forming them could not have stopped the run.
  virtual bool drops() const { return false; }
};

// A canvas that drops every operation: a run that nobody looks at (the hours of a year).
class DiscardCanvas : public Canvas {
 public:
  void pen_color(int, int, int) override {}
  void pen_style(PenStyle) override {}
  void move_to(int, int) override {}
  void line_to(int, int) override {}
  void ellipse(int, int, int, int) override {}
  void text_out(int, int, std::string_view) override {}
  void font_escapement(int) override {}
  bool drops() const override { return true; }
};

}  // namespace quorvex
