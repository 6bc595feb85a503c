// The console and window number forms. Expected texts of the default real form were checked against the
// exact decimal expansion of each long double (printed with 16500 digits) rounded to 15 significant digits,
// half away from zero, by an independent decimal library.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/report/number_forms.h"

namespace quorvex {
namespace {

struct RealCase {
  const char* note;
  long double value;
  const char* expected;
};

// The examples of the report's format, as a stored double or an extended result reaches the console.
const RealCase kTableCases[] = {
    {"1.5", 1.5L, " 1.50000000000000E+0000"},
    {"-2.25", -2.25L, "-2.25000000000000E+0000"},
    {"zero", 0.0L, " 0.00000000000000E+0000"},
    {"101325", 101325.0L, " 1.01325000000000E+0005"},
    {"0.0001 stored as a double", static_cast<double>(0.0001), " 1.00000000000000E-0004"},
    {"1/3 in extended precision", 1.0L / 3, " 3.33333333333333E-0001"},
    {"2/3 rounds up", 2.0L / 3, " 6.66666666666667E-0001"},
    {"99999", 99999.0L, " 9.99990000000000E+0004"},
    {"a flow of 1e-7 as a double", static_cast<double>(1e-7), " 1.00000000000000E-0007"},
    {"-7, one digit of exponent", -7.0L, "-7.00000000000000E+0000"},
    {"0.1 as a double is a little above 0.1", static_cast<double>(0.1), " 1.00000000000000E-0001"},
    {"18 digits, rounded up at the 15th", 123456789012345678.0L, " 1.23456789012346E+0017"},
};

// Rounding at the 15th digit: carries into a new leading digit, exact halves away from zero, and values a
// hair below a half (which printf rounding to 17 or 18 digits would turn into a half and round up).
const RealCase kRoundingCases[] = {
    {"carry through every digit into the exponent", 9.9999999999999995L, " 1.00000000000000E+0001"},
    {"9.999999999999995L lies below the half: no carry", 9.999999999999995L, " 9.99999999999999E+0000"},
    {"exact half at 15 nines: carry", 999999999999999.5L, " 1.00000000000000E+0015"},
    {"negative exact half at 15 nines: carry", -999999999999999.5L, "-1.00000000000000E+0015"},
    {"exact half after an even digit goes up, not to even", 100000000000000.5L, " 1.00000000000001E+0014"},
    {"exact half after an odd digit goes up", 100000000000002.5L, " 1.00000000000003E+0014"},
    {"negative exact half goes away from zero", -100000000000000.5L, "-1.00000000000001E+0014"},
    {"one ulp below an exact half", std::nextafterl(100000000000000.5L, 0), " 1.00000000000000E+0014"},
    {"2^-22 = 2.384185791015625e-7 is an exact half", 0x1p-22L, " 2.38418579101563E-0007"},
    {"one ulp below 2^-22", std::nextafterl(0x1p-22L, 0), " 2.38418579101562E-0007"},
};

// The exponent field holds every exponent of the extended range in its 4 digits.
const RealCase kRangeCases[] = {
    {"largest long double", LDBL_MAX, " 1.18973149535723E+4932"},
    {"smallest long double denormal", 0x1p-16445L, " 3.64519953188247E-4951"},
    {"long double denormal", 1e-4940L, " 9.99999999996053E-4941"},
    {"smallest long double normal", LDBL_MIN, " 3.36210314311209E-4932"},
    {"largest double", DBL_MAX, " 1.79769313486232E+0308"},
    {"smallest double denormal", DBL_TRUE_MIN, " 4.94065645841247E-0324"},
    {"negative huge", -1e4000L, "-1.00000000000000E+4000"},
};

void expect_real_cases(const RealCase* begin, const RealCase* end) {
  for (const RealCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->note);
    EXPECT_EQ(c->expected, forma_reale(c->value));
  }
}

TEST(FormaReale, ReportTable) {
  expect_real_cases(std::begin(kTableCases), std::end(kTableCases));
}

TEST(FormaReale, RoundsHalfAwayFromZeroFromTheExactValue) {
  expect_real_cases(std::begin(kRoundingCases), std::end(kRoundingCases));
}

TEST(FormaReale, TinyAndHugeExponents) {
  expect_real_cases(std::begin(kRangeCases), std::end(kRangeCases));
}

TEST(FormaReale, NegativeZeroKeepsItsSign) {
  EXPECT_EQ("-0.00000000000000E+0000", forma_reale(-0.0L));
}

TEST(FormaReale, NonFiniteRightAlignedIn23) {
  EXPECT_EQ("                    Nan", forma_reale(std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_EQ("                    Nan", forma_reale(-std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_EQ("                   +Inf", forma_reale(std::numeric_limits<long double>::infinity()));
  EXPECT_EQ("                   -Inf", forma_reale(-std::numeric_limits<long double>::infinity()));
}

TEST(FormaReale, AppendKeepsWhatIsThere) {
  std::string line = "taex: ";
  append_forma_reale(line, 30.0L);
  append_forma_reale(line, -0.5L);
  EXPECT_EQ("taex:  3.00000000000000E+0001-5.00000000000000E-0001", line);
}

// The form must not depend on, nor change, the caller's rounding mode: it switches the mode for printf.
TEST(FormaReale, IndependentOfRoundingModeAndRestoresIt) {
  const volatile long double two_thirds = 2.0L / 3;  // computed before the mode changes
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(0, std::fesetround(mode));
    const std::string half = forma_reale(100000000000000.5L);
    const std::string third = forma_reale(-two_thirds);
    const int after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(" 1.00000000000001E+0014", half);
    EXPECT_EQ("-6.66666666666667E-0001", third);
    EXPECT_EQ(mode, after);
  }
}

TEST(FormaIntera, PlainDecimal) {
  EXPECT_EQ("114", forma_intera(114));
  EXPECT_EQ("-7", forma_intera(-7));
  EXPECT_EQ("0", forma_intera(0));
  EXPECT_EQ("9223372036854775807", forma_intera(INT64_MAX));
  EXPECT_EQ("-9223372036854775808", forma_intera(INT64_MIN));
}

struct GeneralCase {
  long double value;
  const char* dot;    // with "." as the decimal separator
  const char* comma;  // with ","
};

// The humidity-ratio labels and the rules for where exponent notation starts (a decimal point more than 15
// places after the first digit, or more than 3 zeros before it).
const GeneralCase kGeneralCases[] = {
    {0.0L, "0", "0"},
    {-0.0L, "0", "0"},
    {0.01, "0.01", "0,01"},
    {0.02, "0.02", "0,02"},
    {0.03, "0.03", "0,03"},
    {3 * 0.01, "0.03", "0,03"},  // 0.030000000000000002: the 17th digit is dropped
    {0.04, "0.04", "0,04"},
    {0.05, "0.05", "0,05"},
    {0.06, "0.06", "0,06"},
    {0.0001, "0.0001", "0,0001"},
    {0.00012345, "0.00012345", "0,00012345"},
    {0.00001, "1E-5", "1E-5"},
    {1.23e-10L, "1.23E-10", "1,23E-10"},
    {1.5e20L, "1.5E20", "1,5E20"},
    {1e15L, "1E15", "1E15"},
    {999999999999999.0L, "999999999999999", "999999999999999"},
    {999999999999999.5L, "1E15", "1E15"},  // the carry moves the decimal point
    {9.9999999999999995L, "10", "10"},
    {20.0L, "20", "20"},
    {1.5L, "1.5", "1,5"},
    {-0.25L, "-0.25", "-0,25"},
    {123456.789L, "123456.789", "123456,789"},
    {1.0L / 3, "0.333333333333333", "0,333333333333333"},
    {2.0L / 3, "0.666666666666667", "0,666666666666667"},
    {-1e-300L, "-1E-300", "-1E-300"},
    {LDBL_MAX, "1.18973149535723E4932", "1,18973149535723E4932"},
};

TEST(FormaRealeGenerale, BothSeparators) {
  for (const GeneralCase& c : kGeneralCases) {
    SCOPED_TRACE(c.dot);
    EXPECT_EQ(c.dot, forma_reale_generale(c.value, "."));
    EXPECT_EQ(c.comma, forma_reale_generale(c.value, ","));
  }
}

TEST(FormaRealeGenerale, MultibyteSeparator) {
  EXPECT_EQ("0\u066B01", forma_reale_generale(0.01, "\u066B"));
  EXPECT_EQ("2\u066B5E-7", forma_reale_generale(2.5e-7L, "\u066B"));
}

// The display rounding: nearest, halves to even, and the invalid-operation fault beyond the 64-bit range.
class Arrotonda : public ::testing::Test {
 protected:
  void SetUp() override { std::feclearexcept(FE_ALL_EXCEPT); }
  void TearDown() override { std::feclearexcept(FE_ALL_EXCEPT); }
  static bool invalid_raised() { return std::fetestexcept(FE_INVALID) != 0; }
};

TEST_F(Arrotonda, HalvesToEven) {
  const struct {
    long double value;
    std::int64_t expected;
  } cases[] = {
      {2.5L, 2},
      {3.5L, 4},
      {-2.5L, -2},
      {-3.5L, -4},
      {0.5L, 0},
      {1.5L, 2},
      {-0.5L, 0},
      {2.4L, 2},
      {2.6L, 3},
      {-2.6L, -3},
      {0.0L, 0},
      {-0.0L, 0},
      {std::nextafterl(2.5L, 3), 3},  // a hair above the half
      {0x1p63L - 1, INT64_MAX},
      {-0x1p63L, INT64_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(c.expected, arrotonda(c.value));
  }
  EXPECT_FALSE(invalid_raised());
}

TEST_F(Arrotonda, BeyondInt64RaisesInvalid) {
  for (const long double value :
       {0x1p63L, -0x1p63L - 2, 1e30L, -1e30L, std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN()}) {
    SCOPED_TRACE(static_cast<double>(value));
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(INT64_MIN, arrotonda(value));
    EXPECT_TRUE(invalid_raised());
  }
}

}  // namespace
}  // namespace quorvex
