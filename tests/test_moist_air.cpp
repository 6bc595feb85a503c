// Moist-air properties: reference values of the saturation formula, its inverse, the humidity ratio, the
// enthalpy and the signed power, with tolerances tight enough that a swapped coefficient set or argument
// fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/output.h"

namespace quorvex {
namespace {

class MoistAir : public ::testing::Test {
 protected:
  void SetUp() override { fp_clear(); }
  StringSink sink;
  Output out{sink};
};

struct Caso {
  const char* nome;
  std::function<double(Output&)> f;
  double atteso;
  double tolleranza;
};

TEST_F(MoistAir, ReferenceValues) {
  // Expected values are the published reference points of the formula; tolerances are a unit in the last
  // digit given, far below the 0.06 Pa step between the two coefficient sets at 0 °C.
  const Caso casi[] = {
      {"ps(0), water set", [](Output&) { return ps(0); }, 610.7575, 1e-4},
      {"ps just below 0, ice set", [](Output&) { return ps(-1e-12); }, 610.6964, 1e-4},
      {"ps(-50)", [](Output&) { return ps(-50); }, 3.9263, 1e-4},
      {"ps(-18)", [](Output&) { return ps(-18); }, 124.823, 1e-3},
      {"ps(20)", [](Output&) { return ps(20); }, 2338.396, 1e-3},
      {"ps(50)", [](Output&) { return ps(50); }, 12376.246, 1e-3},
      {"x_ur(20, 0.5, p_atm_standard)", [](Output&) { return x_ur(20, 0.5, p_atm_standard); }, 0.007261,
       1e-6},
      {"x_ur(20, 1, p_atm_standard)", [](Output&) { return x_ur(20, 1, p_atm_standard); }, 0.014694, 1e-6},
      {"x_ur(45, 1, p_atm_standard)", [](Output&) { return x_ur(45, 1, p_atm_standard); }, 0.065148, 1e-6},
      {"h_tx(0, 0)", [](Output&) { return h_tx(0, 0); }, 0, 0},
      {"h_tx(-18, 0)", [](Output&) { return h_tx(-18, 0); }, -18.108, 1e-12},
      {"h_tx(20, 0.00725)", [](Output&) { return h_tx(20, 0.00725); }, 38.5241, 1e-4},
      {"t_ps(20, 611)", [](Output& o) { return t_ps(o, 20, 611); }, 0.005458, 1e-6},
      // The selector picks the water set although the dew point is below 0 °C.
      {"t_ps(10, ps(-5))", [](Output& o) { return t_ps(o, 10, ps(-5)); }, -5.6345, 1e-4},
      {"pot_segno(0, 0)", [](Output&) { return pot_segno(0, 0); }, 0, 0},
      {"pot_segno(0, -1)", [](Output&) { return pot_segno(0, -1); }, 0, 0},
      {"pot_segno(4, 0.5)", [](Output&) { return pot_segno(4, 0.5); }, 2, 1e-15},
      {"pot_segno(-8, 1/3)", [](Output&) { return pot_segno(-8, 1.0 / 3); }, -2, 1e-15},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_NEAR(c.atteso, c.f(out), c.tolleranza);
  }
}

TEST_F(MoistAir, DryAirHasNoVapourAtAnyTemperature) {
  for (double t : {-50.0, -18.0, -0.5, 0.0, 20.0, 50.0}) EXPECT_EQ(0.0, x_ur(t, 0, p_atm_standard)) << t;
}

TEST_F(MoistAir, DewPointInvertsSaturationWithinOneSet) {
  for (double t : {-49.5, -30.0, -5.0, -0.25, 0.0, 0.25, 5.0, 20.0, 37.5, 50.0}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(t, t_ps(out, t, ps(t)), 1e-12);
  }
}

TEST_F(MoistAir, DewPointWritesItsTraceLineFirst) {
  t_ps(out, 20, 611);
  EXPECT_EQ("t:  2.00000000000000E+0001 ps:  6.11000000000000E+0002\r\n", sink.text);
}

TEST_F(MoistAir, DewPointOutsideTheRangeUsesTheNearestSet) {
  // A selector far below -50 °C uses the ice set, far above 50 °C the water set; the trace line is written.
  EXPECT_DOUBLE_EQ(t_ps(out, -10, 100), t_ps(out, -65.6, 100));
  EXPECT_DOUBLE_EQ(t_ps(out, 10, 100), t_ps(out, 80, 100));
  EXPECT_EQ(4, std::count(sink.text.begin(), sink.text.end(), '\n'));
}

TEST_F(MoistAir, DewPointOfNoVapourIsAFloatingPointFaultAfterItsTraceLine) {
  const double t = t_ps(out, 20, 0);
  (void)t;
  EXPECT_EQ("t:  2.00000000000000E+0001 ps:  0.00000000000000E+0000\r\n", sink.text);
  try {
    fp_check();
    FAIL() << "no fault raised";
  } catch (const CalcError& e) {
    EXPECT_STREQ("Floating point division by zero", e.what());
  }
  t_ps(out, 20, -1);
  EXPECT_THROW(fp_check(), CalcError);
}

TEST_F(MoistAir, SaturationOutsideItsRangeIsAnErrorNamingTheTemperature) {
  for (double t : {-50.5, 50.25, 1e6}) {
    SCOPED_TRACE(t);
    try {
      ps(t);
      FAIL() << "accepted";
    } catch (const CalcError& e) {
      const std::string m = e.what();
      EXPECT_NE(std::string::npos, m.find("-50 ... 50")) << m;
    }
  }
  try {
    ps(55);
  } catch (const CalcError& e) {
    EXPECT_STREQ(
        "Temperature 55 \xC2\xB0"
        "C is outside the range of the saturation pressure (-50 ... 50 \xC2\xB0"
        "C)",
        e.what());
  }
}

// Reference values worked in Python with the same formulas in plain double arithmetic (the wet bulb by
// bisection to 1e-12 K), independently of this code.
TEST_F(MoistAir, SpecificVolumeOfDryAirAndItsVapour) {
  // Extended against double arithmetic: a few units in the 16th digit.
  const struct {
    double t, x, atteso;
  } casi[] = {
      {0, 0, 0.7738023419689117},                       // 287.042 * 273.15 / 101325
      {20, 0.007261099292513707, 0.840155496138699},    // 20 °C, 50 %
      {-5, 0.0022258396935276228, 0.7623565386904295},  // -5 °C, 90 %
      {45, 0.06514764823304686, 0.9956897866301964},    // 45 °C saturated
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(c.atteso, v_tx(c.t, c.x, p_atm_standard), 1e-15);
  }
  // The volume is that of the gas at the pressure: half the pressure, twice the volume.
  EXPECT_NEAR(2 * v_tx(20, 0.01, p_atm_standard), v_tx(20, 0.01, p_atm_standard / 2), 1e-15);
}

// The standard atmosphere's pressure law, the reference values worked to 30 digits (mpmath) with the
// constants exactly as written, 101325 (1 - 2.25577e-5 z)^5.2559. The extended evaluation rounds once, so
// the double is the nearest or the next one (1.5e-11 Pa apart near 1e5 Pa); a digit of a constant, an
// exponent rounded to 5.256 or an evaluation in double would move it by far more than 1e-10 Pa.
TEST_F(MoistAir, StandardAtmosphereByAltitude) {
  const struct {
    double z;
    double atteso;
  } casi[] = {
      {1000, 89874.5194157736644},  // the mountain village
      {-500, 107477.536712439588},  // the lowest altitude a basis accepts
      {9000, 30742.2838345052465},  // the highest
      {287, 97924.3788991569305},   // Torino
      {1650, 83011.0679478163214},  // Denver's weather station
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.z);
    EXPECT_NEAR(c.atteso, p_atm_altitudine(c.z), 1e-10);
  }
  // Sea level is the standard pressure itself, to the last bit, whatever the sign of the zero.
  EXPECT_EQ(101325.0, p_atm_altitudine(0));
  EXPECT_EQ(101325.0, p_atm_altitudine(-0.0));
  EXPECT_EQ(101325.0, p_atm_standard);
  // The pressure falls as the site rises.
  double prima = p_atm_altitudine(-500);
  for (double z = -400; z <= 9000; z += 100) {
    const double p = p_atm_altitudine(z);
    EXPECT_LT(p, prima) << z;
    prima = p;
  }
  EXPECT_FALSE(fp_faults_raised());
}

// The humidity ratio and the vapour pressure are each other's inverse at any pressure, and the same relative
// humidity holds more vapour per kg of dry air where the pressure is lower: at Torino's 287 m some 3.5 %.
TEST_F(MoistAir, HumidityRatioAndVapourPressureAtTheSitesPressure) {
  for (double z : {-500.0, 0.0, 287.0, 1650.0, 9000.0}) {
    SCOPED_TRACE(z);
    const double p = p_atm_altitudine(z);
    for (double t : {-20.0, 0.0, 20.0, 45.0}) {
      SCOPED_TRACE(t);
      const double x = x_ur(t, 0.6, p);
      EXPECT_NEAR(0.6 * ps(t), pv_x(x, p), 1e-12 * ps(t));
      EXPECT_NEAR(0.6, ur_tx(t, x, p), 1e-14);
      // The dew point of that vapour is the same at every pressure: it is the vapour's alone.
      EXPECT_NEAR(t_rug_x(x_ur(t, 0.6, p_atm_standard), p_atm_standard), t_rug_x(x, p), 1e-11);
    }
  }
  const double rapporto = x_ur(20, 0.5, p_atm_altitudine(287)) / x_ur(20, 0.5, p_atm_standard);
  EXPECT_NEAR(1.035, rapporto, 0.001);
}

TEST_F(MoistAir, WetBulbSolvesItsEquation) {
  // The solution is guaranteed within its final bracket of 0.001 K; the interpolation in it comes within
  // some 1e-7 K, so a tolerance of 1e-6 K still finds a wrong coefficient or a bracket's end returned.
  const struct {
    const char* caso;
    double t, x, atteso;
  } casi[] = {
      {"20 C, 50 %", 20, 0.007261099292513707, 13.784452280124171},
      {"32 C, 70 %, the summer design air", 32, 0.02114704257939506, 27.325855587351455},
      {"-5 C, 90 %, over ice", -5, 0.0022258396935276228, -5.4064882187187635},
      {"-20 C, 30 %", -20, 0.00019007309201833668, -20.979981143077353},
      {"dry air at 30 C", 30, 0, 10.532074970392458},
      {"just above 0 C, the root below it, over ice", 0.5, 0.0037154537369111103, 0.21379981669831238},
      {"beyond saturation: above the dry bulb", 10, 0.007704665173446172, 10.081969967296445},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    EXPECT_NEAR(c.atteso, t_bu_tx(c.t, c.x, p_atm_standard), 1e-6);
  }
  // Saturated air: the wet bulb is the dry bulb, in both coefficient sets.
  for (double t : {-30.0, -0.5, 13.5, 45.0}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(t, t_bu_tx(t, x_ur(t, 1, p_atm_standard), p_atm_standard), 1e-6);
  }
  // Saturated at 0 °C the root is the step of the saturation pressure between its two sets, where no line
  // fits: only the bracket's width holds.
  EXPECT_NEAR(0, t_bu_tx(0, x_ur(0, 1, p_atm_standard), p_atm_standard), 0.001);
}

TEST_F(MoistAir, WetBulbWithoutASaturationPressureIsNaN) {
  const struct {
    const char* caso;
    double t, x;
  } casi[] = {
      {"above 50 C", 60, 0.01},
      {"below -50 C", -60, 0.0001},
      {"no temperature", NAN, 0.01},
      {"no humidity ratio", 20, NAN},
      {"dry air at -50 C, whose wet bulb lies below the range", -50, 0},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    EXPECT_TRUE(std::isnan(t_bu_tx(c.t, c.x, p_atm_standard)));
  }
  EXPECT_EQ("", sink.text);
}

}  // namespace
}  // namespace quorvex
