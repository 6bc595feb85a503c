// A canvas that keeps its operations as data: the window's retained drawing, the --ops listing, and the
// tests that check positions without a screen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/chart/canvas.h"

namespace quorvex {

struct CanvasOp {
  enum class Kind { pen_color, pen_style, move_to, line_to, ellipse, text_out, font_escapement };
  Kind kind;
  int a = 0, b = 0, c = 0, d = 0;  // pen: r g b; style: 0 solid 1 dot; points: x y [x2 y2]; escapement: a
  std::string text;                // text_out only
};

class RecordingCanvas : public Canvas {
 public:
  void pen_color(int r, int g, int b) override;
  void pen_style(PenStyle style) override;
  void move_to(int x, int y) override;
  void line_to(int x, int y) override;
  void ellipse(int x1, int y1, int x2, int y2) override;
  void text_out(int x, int y, std::string_view text) override;
  void font_escapement(int tenths) override;

  // Issues the recorded operations again, in order, on another canvas.
  void replay(Canvas& target) const;
  void clear() { ops_.clear(); }
  // Drops the operations after the first n.
  void keep_first(std::size_t n) { ops_.resize(std::min(n, ops_.size())); }
  bool empty() const { return ops_.empty(); }
  const std::vector<CanvasOp>& ops() const { return ops_; }

  // The operations as text, one per line ("pen R G B", "style solid|dot", "move X Y", "line X Y",
  // "ellipse X1 Y1 X2 Y2", "text X Y ESC STRING"); escapement changes show only in the ESC of later texts.
  // `escapement` is the rotation in force before the first operation, and is left as the last one set.
  void append_text(std::string& out, int& escapement) const;

 private:
  std::vector<CanvasOp> ops_;
};

}  // namespace quorvex
