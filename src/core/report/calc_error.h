// The one error type of a calculation that stops: a field that is no number, a floating-point fault, a failed
// console write. It carries the exact message the user sees (message box in the window, standard error in
// quorvex-calc). The core throws it and never catches it.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvex {

class CalcError : public std::runtime_error {
 public:
  explicit CalcError(const std::string& message) : std::runtime_error(message) {}
};

// A field whose text the conversion refused. The message is the conversion's own, unchanged; the field is
// known by its index (0 for Edit1 ... 6 for Edit7), so that the window can give it the focus and quorvex-calc
// can name its option.
class ErroreCampo : public CalcError {
 public:
  ErroreCampo(const std::string& message, int campo) : CalcError(message), campo_(campo) {}
  int campo() const { return campo_; }

 private:
  int campo_;
};

}  // namespace quorvex
