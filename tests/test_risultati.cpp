// The results record: its derived values (relative humidity, dew point, temperatures from h and x) agree with
// the states the cycles computed, it leaves the floating-point flags alone, and the results table shows it.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>

#include "clic.h"
#include "core/calculation/calcolo.h"
#include "core/calculation/risultati.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"

namespace quorvex {
namespace {

TEST(Risultati, HumidityAndDewPointInvertTheMoistAirFunctions) {
  // Both coefficient sets, the switch at 0 °C and the ends of the range.
  const double temperature[] = {-40, -10, -0.5, 0.5, 12, 26, 45};
  for (double t : temperature) {
    SCOPED_TRACE(t);
    for (double ur : {0.2, 0.5, 1.0}) {
      const double x = x_ur(t, ur, p_atm_standard);
      EXPECT_NEAR(ur, ur_tx(t, x, p_atm_standard), 1e-14);
    }
    // Saturated at t: the dew point is t itself.
    EXPECT_NEAR(t, t_rug_x(x_ur(t, 1.0, p_atm_standard), p_atm_standard), 1e-9);
  }
  EXPECT_TRUE(std::isnan(ur_tx(60, 0.01, p_atm_standard)));
  EXPECT_TRUE(std::isnan(ur_tx(NAN, 0.01, p_atm_standard)));
  EXPECT_TRUE(std::isnan(t_rug_x(0, p_atm_standard)));
  EXPECT_TRUE(std::isnan(t_rug_x(-1e-3, p_atm_standard)));
}

struct Calcolato : Clic {
  explicit Calcolato(const Campi& c) { calcola(c); }
  // The record with the states' humidities, as the files and the sheet show it.
  Risultati completo() const {
    Risultati r = risultati();
    completa_umidita(r);
    return r;
  }
};

TEST(Risultati, StatesAgreeWithTheCycle) {
  struct Caso {
    const char* t;
    const char* ur;
    const char* ciclo;
  };
  const Caso casi[] = {
      {"30", "60", "estivo"}, {"30", "20", "invernale"}, {"10", "60", "invernale"}, {"22", "50", "estivo"}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::string(c.t) + " " + c.ur);
    Calcolato k({"2", c.t, c.ur, "0.5", "100", "300", "0"});
    const Risultati r = k.completo();
    EXPECT_EQ(c.ciclo, r.ciclo);
    EXPECT_NEAR(0.5, r.A.ur, 1e-14);
    EXPECT_NEAR(r.urE, r.E.ur, 1e-14);
    EXPECT_EQ(r.taex, r.E.t);
    EXPECT_EQ(std::atof(c.t) > 24 ? 26 : std::atof(c.t) < 20.2 ? 20 : std::atof(c.t), r.A.t);
    for (const auto& [nome, s] : r.stati()) {
      SCOPED_TRACE(std::string(nome));
      // t, x and h of each state belong together, and its dew point is where it would saturate (a state of
      // the cycle may lie beyond saturation, so the dew point is not bounded by t).
      EXPECT_NEAR(h_tx(s->t, s->x), s->h, 1e-9);
      EXPECT_NEAR(s->x, x_ur(s->t_rug, 1.0, p_atm_standard), 1e-12);
    }
    if (r.ciclo == "estivo") {
      // The summer coil leaves state 1 saturated.
      EXPECT_NEAR(1, r.uno.ur, 1e-9);
      EXPECT_NEAR(r.uno.t, r.uno.t_rug, 1e-9);
    }
  }
}

TEST(Risultati, LeavesTheFloatingPointFlagsAsTheyWere) {
  Calcolato k({"2", "30", "60", "0.5", "100", "300", "0"});
  // A state far outside the chart gives NaN humidities, which must not surface as a fault of the run.
  Contesto c = k.dimensionamento().dopo_invernale;
  c.hM = 1e6;
  for (int pendente : {0, FE_DIVBYZERO}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (pendente) std::feraiseexcept(pendente);
    Risultati r = risultati_di(c, "invernale", "invernale");
    EXPECT_EQ(pendente, std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
    completa_umidita(r);
    EXPECT_TRUE(std::isnan(r.M.ur));
    EXPECT_EQ(pendente, std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(Risultati, TheResultsTableShowsTheRecord) {
  Calcolato k({"3", "10", "60", "2", "80", "0", "150"});
  const Risultati& r = k.risultati();
  const long double attesi[] = {static_cast<long double>(r.portata_ve) * 1000,
                                static_cast<long double>(r.portata_tot) * 1000,
                                r.carico_sens,
                                r.pot_BC,
                                r.pot_BF,
                                r.EP_BC,
                                r.EP_BF};
  std::vector<std::string> valori;
  for (const CanvasOp& op : k.canvas.ops())
    if (op.kind == CanvasOp::Kind::text_out && op.a == 610) valori.push_back(op.text);
  ASSERT_EQ(std::size(attesi), valori.size());
  for (std::size_t i = 0; i < valori.size(); ++i) EXPECT_EQ(forma_intera(arrotonda(attesi[i])), valori[i]);
}

}  // namespace
}  // namespace quorvex
