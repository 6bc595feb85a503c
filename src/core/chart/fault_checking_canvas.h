// A canvas that checks the floating-point state before every operation and then hands it to another canvas:
// the calculation draws through it, so that a pending fault stops the run before anything built on a NaN or
// an infinity reaches the chart, as every report line does (unless the run defers these checks, see
// fp_fault.h).
#pragma once

#include <string_view>

#include "core/chart/canvas.h"

namespace quorvex {

class FaultCheckingCanvas : public Canvas {
 public:
  // The canvas the operations go to; none until set, and no operation may come before.
  void decorate(Canvas& target) { target_ = &target; }

  void pen_color(int r, int g, int b) override;
  void pen_style(PenStyle style) override;
  void move_to(int x, int y) override;
  void line_to(int x, int y) override;
  void ellipse(int x1, int y1, int x2, int y2) override;
  void text_out(int x, int y, std::string_view text) override;
  void font_escapement(int tenths) override;
  bool drops() const override { return target_ && target_->drops(); }

 private:
  Canvas* target_ = nullptr;
};

}  // namespace quorvex
