// Reading the inputs and the room load balance of one case.
#include <gtest/gtest.h>

#include <string>

#include "core/calculation/calcolo.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"

namespace quorvex {
namespace {

// Checks the reading of the seven typed fields and the room load balance on one Calcolo, through
// both its numeric fields and the text it writes. Reading comes first, because the balance works
// on the occupants, transmittance, area and gains it stores; the test then sets the room and
// outdoor states and runs bilancio. Text from both steps gathers in one in-memory sink, so a test
// that compares a single step's text empties the sink before it. The later tests feed refused or
// huge fields and look at the message, the field index and what was already stored.
Campi campi(const char* occupanti, const char* t_esterna = "30", const char* ur = "60", const char* u = "0.5",
            const char* sup = "100", const char* rad = "300", const char* altre = "0") {
  // Positional: the order must stay that of Edit1 to Edit7, which the index-based test below
  // relies on too.
  return Campi{occupanti, t_esterna, ur, u, sup, rad, altre};
}

class Balance : public ::testing::Test {
 protected:
  void SetUp() override {
    calcolo.p_atm = 101325;
    fp_clear();
    calcolo.usa_canvas(canvas);
  }
  // The balance of the summer design case: room 26 °C / 50 %, outdoor 32 °C / 70 %, 300 W of sun.
  void progetto_estivo(const Campi& c) {
    calcolo.leggi_input(c, Separators{});
    sink.text.clear();
    calcolo.tA = calcolo.t_est_giorno;
    calcolo.urA = 0.5;
    calcolo.urE = 0.7;
    calcolo.bilancio(calcolo.t_prog_est, calcolo.rad_sol_est);
  }
  StringSink sink;
  Output out{sink};
  Telaio telaio;
  Motore calcolo{telaio, out};
  RecordingCanvas canvas;
};

TEST_F(Balance, WritesItsSevenLinesInTheirForms) {
  progetto_estivo(campi("2"));
  EXPECT_EQ(
      "carico termico (sensibile) da trasm. e fonti int. [kW]:  7.30000000000000E-0001\r\n"
      "carico latente [kW]:                                 1.28518750000000E-0001\r\n"
      "carico termico ambientale totale  [kW]:              8.58518750000000E-0001\r\n"
      "portata H2O [kg/s]:  5.00000000000000E-0005\r\n"
      "coeff_ang:  1.71703750000000E+0004 inclinazione: 8.99966631023219E+0001\r\n"
      "xE:  2.11470425793951E-0002\r\n"
      "hE:  8.63495760458308E+0001\r\n",
      sink.text);
}

TEST_F(Balance, WorkedSummerDesignCase) {
  // 2 occupants, U 0.5, 100 m2, no other gains: Q_int 130 W, Q_ve = (26 - 32) * 10 W.
  progetto_estivo(campi("2"));
  EXPECT_DOUBLE_EQ(130, calcolo.Q_int);
  EXPECT_DOUBLE_EQ(-60, calcolo.Q_ve);
  // Transmission 0.5 * 100 * (26 - 32) = -300 W, ventilation -60, internal gains -130 and sun -300
  // add up to -790; negative means heat to remove.
  EXPECT_DOUBLE_EQ(-790, calcolo.carico_sens);
  // In kW with the sign turned, and without the ventilation's 60 W: 790 - 60 = 730 W.
  EXPECT_DOUBLE_EQ(0.73, calcolo.Q_tr);
  EXPECT_DOUBLE_EQ(0.85851875, calcolo.Q_amb);
  // Total room load over vapour flow: 0.85851875 kW / 5e-5 kg/s = 17170.375.
  EXPECT_NEAR(17170.375, calcolo.coeff_ang, 1e-9);
  EXPECT_NEAR(0.0104962, calcolo.xA, 1e-7);
  EXPECT_NEAR(52.919, calcolo.hA, 1e-3);
  EXPECT_NEAR(0.0211470, calcolo.xE, 1e-7);
  EXPECT_NEAR(86.350, calcolo.hE, 1e-3);
  EXPECT_TRUE(calcolo.sceglie_estivo());
}

TEST_F(Balance, NoOccupantsGiveTheSubstituteSlope) {
  progetto_estivo(campi("0"));
  EXPECT_EQ(0.0, calcolo.portata_H2O);
  // With no vapour flow the ratio would divide by zero, so a fixed steep slope stands in.
  EXPECT_EQ(99999.0, calcolo.coeff_ang);
  EXPECT_NE(std::string::npos,
            sink.text.find("coeff_ang:  9.99990000000000E+0004 inclinazione: 8.99994270361829E+0001\r\n"));
}

TEST_F(Balance, IntermediateRegimeHasNoVentilationLoad) {
  calcolo.leggi_input(campi("2", "22", "50", "0.5", "100", "250", "40"), Separators{});
  // Room and outdoor temperature are equal, so transmission vanishes as well and only the gains
  // remain: 2 * 65 + 40 = 170 W plus 250 W of sun.
  calcolo.tA = calcolo.taex;
  calcolo.urA = 0.5;
  calcolo.urE = 0.5;
  calcolo.bilancio(calcolo.taex, calcolo.rad_sol);
  EXPECT_EQ(0.0, calcolo.Q_ve);
  EXPECT_DOUBLE_EQ(-(170.0 + 250.0), calcolo.carico_sens);
  EXPECT_DOUBLE_EQ(0.42, calcolo.Q_tr);
}

TEST_F(Balance, EqualHumidityRatiosChooseTheWinterCycle) {
  calcolo.leggi_input(campi("2"), Separators{});
  calcolo.tA = 20;
  calcolo.urA = 0.5;
  calcolo.urE = 0.5;
  calcolo.bilancio(20, 0);
  // Exact equality is intended: the same temperature and humidity must give identical ratios, so
  // that the tie itself is tested.
  EXPECT_EQ(calcolo.xA, calcolo.xE);
  EXPECT_FALSE(calcolo.sceglie_estivo());
}

TEST_F(Balance, InputsAndTheirFirstLines) {
  struct Caso {
    Campi campi;
    // ur is a fraction of one; the 150 % case expects 1.5, so reading does not cap it.
    double portata_ve, portata_H2O, Q_int, ur;
    const char* prima_riga;
  };
  const Caso casi[] = {
      // No occupants: a token ventilation flow of 1e-7 kg/s.
      {campi("0", "30", "50", "0.5", "100", "300", "40"), 1e-7, 0, 40, 0.5,
       "portata di ventilazione:  1.00000000000000E-0007\r\n"},
      {campi("3", "30", "150", "0.5", "100", "300", "40"), 0.015, 7.5e-5, 235, 1.5,
       "portata di ventilazione:  1.50000000000000E-0002\r\n"},
      // A decimal occupant count is rounded, a half to the even neighbour.
      {campi("2.5"), 0.01, 5e-5, 130, 0.6, "portata di ventilazione:  1.00000000000000E-0002\r\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.prima_riga);
    sink.text.clear();
    calcolo.leggi_input(c.campi, Separators{});
    // Neighbouring doubles near 0.01 and 0.015 lie about 1.7e-18 apart, so this tolerance demands
    // exact equality there.
    EXPECT_NEAR(c.portata_ve, calcolo.portata_ve, 1e-18);
    EXPECT_NEAR(c.portata_H2O, calcolo.portata_H2O, 1e-18);
    EXPECT_DOUBLE_EQ(c.Q_int, calcolo.Q_int);
    EXPECT_DOUBLE_EQ(c.ur, calcolo.ur_est_mese[0]);
    EXPECT_EQ(std::string(c.prima_riga) + "taex:  3.00000000000000E+0001\r\n", sink.text);
  }
}

TEST_F(Balance, ABadFieldStopsTheReadingThere) {
  try {
    calcolo.leggi_input(campi("4", "trenta"), Separators{});
    // FAIL returns from the test, so the checks after the try block run only when the field was
    // refused.
    FAIL() << "accepted";
  } catch (const CalcError& e) {
    EXPECT_STREQ("Could not convert variant of type (String) into type (Double)", e.what());
  }
  EXPECT_EQ(4, calcolo.n_occupanti);  // assigned before the bad field, and kept
  EXPECT_EQ("portata di ventilazione:  2.00000000000000E-0002\r\n", sink.text);
}

// A refused field stops the run with the conversion's own message and names the field, whichever it is;
// an out-of-range value in a field is a refusal of that field too.
TEST_F(Balance, ARefusedFieldIsNamedByItsIndex) {
  struct Caso {
    int campo;
    const char* testo;
    const char* messaggio;
  };
  const Caso casi[] = {
      {0, "Edit1", "Could not convert variant of type (String) into type (Boolean)"},
      {0, "2147483648", "Overflow while converting variant of type (String) into type (Integer)"},
      {1, "trenta", "Could not convert variant of type (String) into type (Double)"},
      {2, "", "Could not convert variant of type (String) into type (Double)"},
      {3, "0,5,", "Could not convert variant of type (String) into type (Double)"},
      {4, "1e400", "Overflow while converting variant of type (String) into type (Double)"},
      {5, "W", "Could not convert variant of type (String) into type (Double)"},
      {6, "Edit7", "Could not convert variant of type (String) into type (Double)"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    Campi f = campi("2");
    std::string* testi[] = {&f.occupanti, &f.t_esterna, &f.ur_esterna, &f.u_medio,
                            &f.sup_disp,  &f.rad_sol,   &f.altre_fonti};
    *testi[c.campo] = c.testo;
    try {
      calcolo.leggi_input(f, Separators{});
      ADD_FAILURE() << "accepted";
    } catch (const ErroreCampo& e) {
      EXPECT_EQ(c.campo, e.campo());
      EXPECT_STREQ(c.messaggio, e.what());
    }
  }
}

TEST_F(Balance, OccupantGainsDoNotWrapForHugeCounts) {
  calcolo.leggi_input(campi("2000000000"), Separators{});
  // 65 * 2e9 = 1.3e11 exceeds 32 bits although the count itself fits; the 65.0 keeps the expected
  // product in floating point too.
  EXPECT_DOUBLE_EQ(65.0 * 2000000000.0, calcolo.Q_int);
}

}  // namespace
}  // namespace quorvex
