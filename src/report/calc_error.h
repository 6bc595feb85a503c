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

}  // namespace quorvex
