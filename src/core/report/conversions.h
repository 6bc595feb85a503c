// Input conversions: the text typed into a field, to a double or a 32-bit integer, with the regional
// decimal and grouping symbols given as plain values (UTF-8 strings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

struct Separators {
  std::string decimal = ".";  // the locale's decimal symbol
  std::string group = ",";    // the locale's digit-grouping symbol
};

// Real input conversion. Stages: the locale-aware number (spaces, sign, digits grouped only in proper
// groups of three, the decimal symbol, an exponent); then the program's own syntax (no grouping).
// Throws CalcError "Could not convert variant of type (String) into type (Double)" when no stage accepts
// the text, "Overflow while converting variant of type (String) into type (Double)" for a value out of range.
double converti_reale(std::string_view text, const Separators& separators);

// Integer input conversion of Edit1. Stages: the locale-aware number rounded half to even; the program's
// own integer syntax (decimal, or hexadecimal after "$", "x", "X", "0x", "0X"); a truth value (a number, or
// "True"/"False" in any case) giving 1 or 0. Throws CalcError "Could not convert variant of type (String)
// into type (Boolean)" when no stage accepts the text, "Overflow while converting variant of type (String)
// into type (Integer)" for a value out of the 32-bit range.
std::int32_t converti_intero(std::string_view text, const Separators& separators);

}  // namespace quorvex
