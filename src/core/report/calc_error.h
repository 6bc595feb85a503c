// The one error type of a calculation that stops: a field that is no number, a floating-point fault, a failed
// console write. It carries the exact message the user sees (message box in the window, standard error in
// quorvex-calc). The core throws it and never catches it.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quorvex {

class CalcError : public std::runtime_error {
 public:
  explicit CalcError(const std::string& message) : std::runtime_error(message) {}
};

// A field whose text the calculation refused: the conversion found no number in it (the message is the
// conversion's own, unchanged), or the number cannot be physical (a negative area: the message says so, in
// English, with the value). The field is known by its index (0 for Edit1 ... 6 for Edit7), so that the window
// can give it the focus and word the message in Italian, and quorvex-calc can name its option.
class ErroreCampo : public CalcError {
 public:
  enum class Motivo {
    non_numero,  // no number, or one beyond the range of its type
    negativo,    // a number below zero where none can be
  };
  ErroreCampo(const std::string& message, int campo, Motivo motivo = Motivo::non_numero,
              std::string valore = {})
      : CalcError(message), campo_(campo), motivo_(motivo), valore_(std::move(valore)) {}
  int campo() const { return campo_; }
  Motivo motivo() const { return motivo_; }
  // The refused value as the message shows it (negativo only).
  const std::string& valore() const { return valore_; }

 private:
  int campo_;
  Motivo motivo_;
  std::string valore_;
};

}  // namespace quorvex
