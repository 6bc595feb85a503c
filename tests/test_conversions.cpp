// The input conversions of the calculation window's fields, under injected regional symbols (never a system
// locale), and the floating-point fault check that the calculation relies on.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "core/report/fp_fault.h"

namespace quorvex {
namespace {

const Separators kDot{".", ","};               // an English machine
const Separators kComma{",", "."};             // an Italian machine
const Separators kNarrowSpace{",", "\u202F"};  // French: a narrow no-break space groups the digits
const Separators kArabic{"\u066B", "\u066C"};  // Arabic decimal and thousands separators
const Separators kSpace{",", " "};             // a plain space as the grouping symbol

const char* const kNoDouble = "Could not convert variant of type (String) into type (Double)";
const char* const kOverflowDouble = "Overflow while converting variant of type (String) into type (Double)";
const char* const kNoBoolean = "Could not convert variant of type (String) into type (Boolean)";
const char* const kOverflowInteger = "Overflow while converting variant of type (String) into type (Integer)";

template <class F>
std::string error_of(F&& conversion) {
  try {
    conversion();
  } catch (const CalcError& error) {
    return error.what();
  }
  return "(no error)";
}

// The value of a conversion that must succeed; a throw fails the row (with its trace) instead of the test.
template <class F>
auto value_of(F&& conversion) -> decltype(conversion()) {
  try {
    return conversion();
  } catch (const CalcError& error) {
    ADD_FAILURE() << "threw: " << error.what();
  }
  return {};
}

struct RealCase {
  std::string text;
  const Separators* separators;
  double expected;
};

TEST(ConvertiReale, AcceptedTexts) {
  const RealCase cases[] = {
      {"1.5", &kDot, 1.5},
      {" 12 ", &kDot, 12},
      {"-2.25", &kDot, -2.25},
      {"+3", &kDot, 3},
      {"0.1", &kDot, 0.1},  // the nearest double, as the compiler reads the literal
      {".5", &kDot, 0.5},
      {"5.", &kDot, 5},
      {"00001234", &kDot, 1234},
      {"1,234.5", &kDot, 1234.5},
      {"1,234,567", &kDot, 1234567},
      {"123,456.25", &kDot, 123456.25},
      {"1.5e3", &kDot, 1500},
      {"1.5E-3", &kDot, 0.0015},
      {"2e+2", &kDot, 200},
      {"1,000e-3", &kDot, 1},
      {"1.7976931348623157e308", &kDot, DBL_MAX},
      {"1e-310", &kDot, 1e-310},  // a denormal is a value, not an error
      {"4.9e-324", &kDot, DBL_TRUE_MIN},
      {"1e-400", &kDot, 0},  // below the denormals: zero, no error
      {"0e999999999999", &kDot, 0},
      {".", &kDot, 0},  // the program's own syntax takes the separator alone as zero
      {"1,5", &kComma, 1.5},
      {" -0,25e1 ", &kComma, -2.5},
      {"1.234,5", &kComma, 1234.5},
      {"1.234.567", &kComma, 1234567},
      {"12", &kComma, 12},
      {"1\u202F234,5", &kNarrowSpace, 1234.5},
      {"1\u066C234\u066B5", &kArabic, 1234.5},
      {"12 345", &kSpace, 12345},
      {"12 ", &kSpace, 12},  // a space that groups nothing ends the number
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, value_of([&] { return converti_reale(c.text, *c.separators); }));
  }
}

TEST(ConvertiReale, SignOfZeroAndOfUnderflow) {
  EXPECT_TRUE(std::signbit(converti_reale("-0", kDot)));
  EXPECT_TRUE(std::signbit(converti_reale("-1e-400", kDot)));
  EXPECT_FALSE(std::signbit(converti_reale("1e-400", kDot)));
}

TEST(ConvertiReale, LongTexts) {
  const std::string megabyte(1 << 20, '0');
  // 0.000...01 (a million zeros) times 10^(a million + 2) is 10: the exponent bookkeeping stays exact.
  EXPECT_EQ(10, converti_reale("0." + megabyte + "1e" + std::to_string(megabyte.size() + 2), kDot));
  EXPECT_EQ(7, converti_reale(megabyte + "7", kDot));
  EXPECT_EQ(kOverflowDouble, error_of([] { converti_reale(std::string(1 << 20, '9'), kDot); }));
  EXPECT_EQ(kNoDouble, error_of([] { converti_reale(std::string(1 << 20, 'a'), kDot); }));
  EXPECT_EQ(kNoDouble, error_of([] { converti_reale(std::string(1 << 20, ' '), kDot); }));
}

struct ErrorCase {
  std::string text;
  const Separators* separators;
  const char* message;
};

TEST(ConvertiReale, Errors) {
  const ErrorCase cases[] = {
      {"", &kDot, kNoDouble},
      {"   ", &kDot, kNoDouble},
      {"Edit2", &kDot, kNoDouble},
      {"abc", &kDot, kNoDouble},
      {"+", &kDot, kNoDouble},
      {"-", &kDot, kNoDouble},
      {"e5", &kDot, kNoDouble},
      {"1e", &kDot, kNoDouble},
      {"1e+", &kDot, kNoDouble},
      {"1e5.5", &kDot, kNoDouble},
      {"1 2", &kDot, kNoDouble},
      {"- 5", &kDot, kNoDouble},
      {"1.5.3", &kDot, kNoDouble},
      // Grouping out of place.
      {"1,5", &kDot, kNoDouble},
      {"12,34", &kDot, kNoDouble},
      {"1,23,456", &kDot, kNoDouble},
      {"1234,567", &kDot, kNoDouble},
      {",123", &kDot, kNoDouble},
      {"1,234,", &kDot, kNoDouble},
      {"1,,234", &kDot, kNoDouble},
      {"1.234,5", &kDot, kNoDouble},  // both symbols, swapped
      {"1.5", &kComma, kNoDouble},    // an English decimal on an Italian machine
      {"1,234.5", &kComma, kNoDouble},
      {"1 234,5", &kNarrowSpace, kNoDouble},  // a plain space is not the narrow no-break space
      {"1\u202F234", &kDot, kNoDouble},
      {"1 2345", &kSpace, kNoDouble},
      // Words and forms that other parsers take for numbers.
      {"nan", &kDot, kNoDouble},
      {"NaN", &kDot, kNoDouble},
      {"inf", &kDot, kNoDouble},
      {"-Inf", &kDot, kNoDouble},
      {"infinity", &kDot, kNoDouble},
      {"INFINITY", &kDot, kNoDouble},
      {"$FF", &kDot, kNoDouble},
      {"0x1A", &kDot, kNoDouble},
      {"0x1p3", &kDot, kNoDouble},
      // Control characters and bytes that are no UTF-8.
      {"\t1", &kDot, kNoDouble},
      {"1\n", &kDot, kNoDouble},
      {std::string("1\0", 2), &kDot, kNoDouble},
      {"\x01", &kDot, kNoDouble},
      {"\xff\xfe", &kDot, kNoDouble},
      {"1\xE2\x80", &kNarrowSpace, kNoDouble},  // a cut-off narrow no-break space
      // Out of the double range.
      {"1e400", &kDot, kOverflowDouble},
      {"-1e400", &kDot, kOverflowDouble},
      {"1e309", &kDot, kOverflowDouble},
      {"1.7976931348623159e308", &kDot, kOverflowDouble},  // rounds past the largest double
      {"1,000e306", &kDot, kOverflowDouble},
      {"1e999999999999999999999", &kDot, kOverflowDouble},
      {"1,5e400", &kComma, kOverflowDouble},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.message, error_of([&] { converti_reale(c.text, *c.separators); }));
  }
}

struct IntegerCase {
  std::string text;
  const Separators* separators;
  std::int32_t expected;
};

TEST(ConvertiIntero, AcceptedTexts) {
  const IntegerCase cases[] = {
      {"12", &kDot, 12},
      {" 12 ", &kDot, 12},
      {"-7", &kDot, -7},
      {"1,234", &kDot, 1234},
      {"1e3", &kDot, 1000},
      {"2147483647", &kDot, INT32_MAX},
      {"-2147483648", &kDot, INT32_MIN},
      // A decimal value rounds to the nearest integer, an exact half to the even one.
      {"2.5", &kDot, 2},
      {"3.5", &kDot, 4},
      {"-2.5", &kDot, -2},
      {"0.5", &kDot, 0},
      {"1.5", &kDot, 2},
      {"2.4", &kDot, 2},
      {"2.6", &kDot, 3},
      {"2147483647.4", &kDot, INT32_MAX},
      {"-2147483648.5", &kDot, INT32_MIN},
      {"2,5", &kComma, 2},
      {"3,5", &kComma, 4},
      {"1.234", &kComma, 1234},  // grouping on an Italian machine, not a decimal
      // The program's own hexadecimal forms.
      {"$FF", &kDot, 255},
      {"0x1A", &kDot, 26},
      {"x1A", &kDot, 26},
      {"X1a", &kDot, 26},
      {"0X7FFFFFFF", &kDot, INT32_MAX},
      {"-$80000000", &kDot, INT32_MIN},
      {" -0x10", &kDot, -16},
      {"$0000000000000000001", &kDot, 1},
      // Truth values.
      {"True", &kDot, 1},
      {"false", &kDot, 0},
      {"TRUE", &kComma, 1},
      {"fAlSe", &kComma, 0},
      {" true ", &kDot, 1},
      {".", &kDot, 0},  // the separator alone is the number zero of the real syntax: false
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, value_of([&] { return converti_intero(c.text, *c.separators); }));
  }
}

TEST(ConvertiIntero, Errors) {
  const ErrorCase cases[] = {
      // No stage takes these; the message names the last type tried.
      {"", &kDot, kNoBoolean},
      {"   ", &kDot, kNoBoolean},
      {"Edit1", &kDot, kNoBoolean},
      {"abc", &kDot, kNoBoolean},
      {"yes", &kDot, kNoBoolean},
      {"Truee", &kDot, kNoBoolean},
      {"0x", &kDot, kNoBoolean},
      {"$", &kDot, kNoBoolean},
      {"$G", &kDot, kNoBoolean},
      {"$FF ", &kDot, kNoBoolean},  // nothing may follow the hexadecimal digits
      {"1,5", &kDot, kNoBoolean},
      {"1.5", &kComma, kNoBoolean},
      {"nan", &kDot, kNoBoolean},
      {"inf", &kDot, kNoBoolean},
      {"1e", &kDot, kNoBoolean},
      {"\xff", &kDot, kNoBoolean},
      // Beyond 32 bits: the overflow message, never a wrapped value.
      {"2147483648", &kDot, kOverflowInteger},
      {"-2147483649", &kDot, kOverflowInteger},
      {"2147483647.5", &kDot, kOverflowInteger},  // the half rounds to the even 2^31
      {"1e10", &kDot, kOverflowInteger},
      {"1e400", &kDot, kOverflowInteger},
      {"-1e400", &kDot, kOverflowInteger},
      {"$80000000", &kDot, kOverflowInteger},
      {"$FFFFFFFF", &kDot, kOverflowInteger},
      {"-$80000001", &kDot, kOverflowInteger},
      {"0x100000000", &kDot, kOverflowInteger},
      {"$1" + std::string(1 << 20, '0'), &kDot, kOverflowInteger},
      {std::string(1 << 20, '9'), &kDot, kOverflowInteger},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(c.message, error_of([&] { converti_intero(c.text, *c.separators); }));
  }
}

// The calculation reads the sticky fault flags after every step, so a conversion must hand back the
// floating-point environment exactly as it got it, whether it returns or throws.
class ConversionFlags : public ::testing::Test {
 protected:
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
  void TearDown() override {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
  }
};

TEST_F(ConversionFlags, NoFlagLeaks) {
  EXPECT_EQ(0, converti_reale("1e-400", kDot));  // underflow and inexact inside
  EXPECT_EQ(0.1, converti_reale("0.1", kDot));
  EXPECT_EQ(2, converti_intero("2.5", kDot));
  EXPECT_EQ(kOverflowDouble, error_of([] { converti_reale("1e400", kDot); }));
  EXPECT_EQ(kOverflowInteger, error_of([] { converti_intero("1e400", kDot); }));
  EXPECT_EQ(kNoBoolean, error_of([] { converti_intero("Edit1", kDot); }));
  EXPECT_EQ(0, std::fetestexcept(FE_ALL_EXCEPT));
}

TEST_F(ConversionFlags, EarlierFlagsStay) {
  std::feraiseexcept(FE_OVERFLOW);
  EXPECT_EQ(0, converti_reale("1e-400", kDot));
  EXPECT_EQ(FE_OVERFLOW, std::fetestexcept(FE_ALL_EXCEPT));
}

TEST_F(ConversionFlags, RoundingModeNeitherUsedNorChanged) {
  ASSERT_EQ(0, std::fesetround(FE_UPWARD));
  const double tenth = converti_reale("0.1", kDot);
  const std::int32_t half = converti_intero("2.5", kDot);
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(0.1, tenth);
  EXPECT_EQ(2, half);
  EXPECT_EQ(FE_UPWARD, mode);
}

TEST_F(ConversionFlags, SseRoundingModeAloneIsSeenToo) {
  // Parsing rounds in the SSE unit: a mode set there alone is a mode the conversion must not parse in.
  const unsigned int csr = _mm_getcsr();
  _mm_setcsr((csr & ~0x6000u) | 0x4000u);  // SSE rounding upward, the x87 unit still to nearest
  const double tenth = converti_reale("0.1", kDot);
  const unsigned int after = _mm_getcsr();
  _mm_setcsr(csr);
  EXPECT_EQ(0.1, tenth);
  EXPECT_EQ(0x4000u, after & 0x6000u);
}

// The flags kept over a piece of work: what it raises is gone, what was raised before stays, in each unit.
TEST_F(ConversionFlags, StatusFlagsKeptOverWork) {
  volatile long double zero_x87 = 0;
  volatile double piccolo = 1e-300;
  struct Caso {
    const char* nome;
    int prima;          // raised before the work (in the SSE unit)
    bool x87;           // the work faults in the x87 unit, else in the SSE unit
    bool nuovi = true;  // the work raises flags that were not raised
  };
  const Caso casi[] = {{"nothing before, x87 work", 0, true},
                       {"nothing before, SSE work", 0, false},
                       {"overflow before, x87 work", FE_OVERFLOW, true},
                       {"overflow before, SSE work", FE_OVERFLOW, false},
                       {"the same flags before and inside", FE_UNDERFLOW | FE_INEXACT, false, false}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (c.prima) std::feraiseexcept(c.prima);
    {
      const StatusFlagsKept kept;
      if (c.x87) {
        volatile long double r = 1 / zero_x87;  // division by zero, in the x87 unit
        (void)r;
      } else {
        volatile double r = piccolo * piccolo;  // underflow and inexact, in the SSE unit
        (void)r;
      }
      if (c.nuovi) {
        EXPECT_NE(c.prima, std::fetestexcept(FE_ALL_EXCEPT)) << "the work raised nothing new";
      }
    }
    EXPECT_EQ(c.prima, std::fetestexcept(FE_ALL_EXCEPT));
  }
  // A fault raised before in the x87 unit stays there after work in the SSE unit.
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double r = 1 / zero_x87;
  (void)r;
  {
    const StatusFlagsKept kept;
    volatile double s = piccolo * piccolo;
    (void)s;
  }
  EXPECT_EQ(FE_DIVBYZERO, std::fetestexcept(FE_ALL_EXCEPT));
  EXPECT_EQ("Floating point division by zero", error_of(fp_check));
}

// The fault check: the flags become the run-time library's messages, one fault at a time.
class FpCheck : public ::testing::Test {
 protected:
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
  void TearDown() override { std::feclearexcept(FE_ALL_EXCEPT); }

  // Faults made by real arithmetic, in the x87 unit (long double) and in the SSE unit (double).
  static void divide_by_zero_x87() {
    volatile long double zero = 0;
    volatile long double result = 1.0L / zero;
    (void)result;
  }
  static void overflow_sse() {
    volatile double big = DBL_MAX;
    volatile double result = big * 2;
    (void)result;
  }
  static void invalid_x87() {
    volatile long double zero = 0;
    volatile long double result = zero / zero;
    (void)result;
  }
};

TEST_F(FpCheck, MessagesOfEachFault) {
  divide_by_zero_x87();
  EXPECT_EQ("Floating point division by zero", error_of(fp_check));
  overflow_sse();
  EXPECT_EQ("Floating point overflow", error_of(fp_check));
  invalid_x87();
  EXPECT_EQ("Invalid floating point operation", error_of(fp_check));
  fp_raise_invalid();
  EXPECT_EQ("Invalid floating point operation", error_of(fp_check));
}

TEST_F(FpCheck, PrecedenceAndClearing) {
  invalid_x87();
  overflow_sse();
  divide_by_zero_x87();
  EXPECT_EQ("Floating point division by zero", error_of(fp_check));
  EXPECT_EQ("(no error)", error_of(fp_check));  // the throw cleared every fault flag

  invalid_x87();
  overflow_sse();
  EXPECT_EQ("Floating point overflow", error_of(fp_check));
  EXPECT_EQ("(no error)", error_of(fp_check));
}

TEST_F(FpCheck, UnderflowAndPrecisionLossPass) {
  volatile double tiny = DBL_TRUE_MIN;
  volatile double result = tiny / 3;  // underflow and inexact
  (void)result;
  EXPECT_EQ("(no error)", error_of(fp_check));
}

TEST_F(FpCheck, ClearDropsPendingFaults) {
  divide_by_zero_x87();
  invalid_x87();
  fp_clear();
  EXPECT_EQ("(no error)", error_of(fp_check));
}

}  // namespace
}  // namespace quorvex
