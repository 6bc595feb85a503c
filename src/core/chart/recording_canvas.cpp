// The recording keeps each operation with its integer arguments as issued, so a replay on a device canvas
// draws exactly what the live canvas would have drawn, and the text listing is a faithful trace of it.
#include "core/chart/recording_canvas.h"

#include <charconv>
#include <initializer_list>

namespace quorvex {

namespace {

void append_int(std::string& out, int v) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_ints(std::string& out, std::string_view word, std::initializer_list<int> values) {
  out += word;
  for (int v : values) {
    out += ' ';
    append_int(out, v);
  }
}

CanvasOp make_op(CanvasOp::Kind kind, int a, int b = 0, int c = 0, int d = 0) {
  CanvasOp op;
  op.kind = kind;
  op.a = a;
  op.b = b;
  op.c = c;
  op.d = d;
  return op;
}

}  // namespace

void RecordingCanvas::pen_color(int r, int g, int b) {
  ops_.push_back(make_op(CanvasOp::Kind::pen_color, r, g, b));
}

void RecordingCanvas::pen_style(PenStyle style) {
  ops_.push_back(make_op(CanvasOp::Kind::pen_style, style == PenStyle::dot ? 1 : 0));
}

void RecordingCanvas::move_to(int x, int y) {
  ops_.push_back(make_op(CanvasOp::Kind::move_to, x, y));
}

void RecordingCanvas::line_to(int x, int y) {
  ops_.push_back(make_op(CanvasOp::Kind::line_to, x, y));
}

void RecordingCanvas::ellipse(int x1, int y1, int x2, int y2) {
  ops_.push_back(make_op(CanvasOp::Kind::ellipse, x1, y1, x2, y2));
}

void RecordingCanvas::text_out(int x, int y, std::string_view text) {
  // Built in place: the text is copied once, into the record that keeps it.
  CanvasOp& op = ops_.emplace_back();
  op.kind = CanvasOp::Kind::text_out;
  op.a = x;
  op.b = y;
  op.text.assign(text.data(), text.size());
}

void RecordingCanvas::font_escapement(int tenths) {
  ops_.push_back(make_op(CanvasOp::Kind::font_escapement, tenths));
}

void RecordingCanvas::replay(Canvas& target) const {
  for (const CanvasOp& op : ops_) {
    switch (op.kind) {
      case CanvasOp::Kind::pen_color:
        target.pen_color(op.a, op.b, op.c);
        break;
      case CanvasOp::Kind::pen_style:
        target.pen_style(op.a == 1 ? PenStyle::dot : PenStyle::solid);
        break;
      case CanvasOp::Kind::move_to:
        target.move_to(op.a, op.b);
        break;
      case CanvasOp::Kind::line_to:
        target.line_to(op.a, op.b);
        break;
      case CanvasOp::Kind::ellipse:
        target.ellipse(op.a, op.b, op.c, op.d);
        break;
      case CanvasOp::Kind::text_out:
        target.text_out(op.a, op.b, op.text);
        break;
      case CanvasOp::Kind::font_escapement:
        target.font_escapement(op.a);
        break;
    }
  }
}

void RecordingCanvas::append_text(std::string& out, int& escapement) const {
  for (const CanvasOp& op : ops_) {
    switch (op.kind) {
      case CanvasOp::Kind::pen_color:
        append_ints(out, "pen", {op.a, op.b, op.c});
        break;
      case CanvasOp::Kind::pen_style:
        out += op.a == 1 ? "style dot" : "style solid";
        break;
      case CanvasOp::Kind::move_to:
        append_ints(out, "move", {op.a, op.b});
        break;
      case CanvasOp::Kind::line_to:
        append_ints(out, "line", {op.a, op.b});
        break;
      case CanvasOp::Kind::ellipse:
        append_ints(out, "ellipse", {op.a, op.b, op.c, op.d});
        break;
      case CanvasOp::Kind::text_out:
        append_ints(out, "text", {op.a, op.b, escapement});
        out += ' ';
        out += op.text;
        break;
      case CanvasOp::Kind::font_escapement:
        // Not an operation of its own in the listing: it shows in the ESC of the texts that follow.
        escapement = op.a;
        continue;
    }
    out += '\n';
  }
}

}  // namespace quorvex
