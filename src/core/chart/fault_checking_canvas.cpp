/*
 * Each operation checks the floating-point state first and then passes its arguments unchanged to
 * the target, so a check that stops the run leaves that operation undrawn.
 */
#include "core/chart/fault_checking_canvas.h"

#include "core/report/fp_fault.h"

namespace quorvex {

void FaultCheckingCanvas::pen_color(int r, int g, int b) {
  fp_check_statement();
  target_->pen_color(r, g, b);
}

void FaultCheckingCanvas::pen_style(PenStyle style) {
  fp_check_statement();
  target_->pen_style(style);
}

void FaultCheckingCanvas::move_to(int x, int y) {
  fp_check_statement();
  target_->move_to(x, y);
}

void FaultCheckingCanvas::line_to(int x, int y) {
  // A stop here does not undo the move_to already forwarded.
  fp_check_statement();
  target_->line_to(x, y);
}

void FaultCheckingCanvas::ellipse(int x1, int y1, int x2, int y2) {
  fp_check_statement();
  target_->ellipse(x1, y1, x2, y2);
}

void FaultCheckingCanvas::text_out(int x, int y, std::string_view text) {
  fp_check_statement();
  // The view is forwarded without copying its characters, which must stay valid until this call
  // returns.
  target_->text_out(x, y, text);
}

void FaultCheckingCanvas::font_escapement(int tenths) {
  fp_check_statement();
  target_->font_escapement(tenths);
}

}  // namespace quorvex
