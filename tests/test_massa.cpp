// The room with thermal mass: its network, one hour worked by hand, the need solved in closed form against
// the two-point interpolation, the regimes of an hour and the year's warm-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/report/calc_error.h"
#include "core/year/massa.h"

namespace quorvex {
namespace {

// A 20 m2 room of the medium class: C_m = 165 kJ/(m2 K) · 20 = 3.3 MJ/K, A_m = 2.5 · 20 = 50 m2,
// A_t = 4.5 · 20 = 90 m2; opaque U·A 20 W/K, windows 10 W/K, 0.5 air changes of 60 m3.
Massa stanza_media() {
  Massa m;
  m.classe = "media";
  m.C_m_per_A_f = 165;
  m.A_m_per_A_f = 2.5;
  m.A_f = 20;
  m.UA_finestre = 10;
  m.ricambi = 0.5;
  m.volume = 60;
  return m;
}

TEST(Massa, ConductancesOfTheNetwork) {
  const Rete5R1C r = rete_5r1c(stanza_media(), 20);
  EXPECT_DOUBLE_EQ(r.A_m, 50);
  EXPECT_DOUBLE_EQ(r.A_t, 90);
  EXPECT_DOUBLE_EQ(r.C_m, 3.3e6);
  EXPECT_DOUBLE_EQ(r.H_tr_is, 310.5);  // 3.45 · 90
  EXPECT_DOUBLE_EQ(r.H_tr_ms, 455);    // 9.1 · 50
  EXPECT_DOUBLE_EQ(r.H_ve, 10);        // 1200 · 0.5 · 60 / 3600
  EXPECT_DOUBLE_EQ(r.H_tr_w, 10);
  // 1 / (1/20 - 1/455): in series with H_tr_ms it gives back the opaque 20 W/K.
  EXPECT_NEAR(r.H_tr_em, 20.919540229885055, 1e-12);
  EXPECT_NEAR(1 / (1 / r.H_tr_em + 1 / r.H_tr_ms), 20, 1e-12);
  // The internal surfaces when given.
  Massa m = stanza_media();
  m.A_t = 120;
  EXPECT_DOUBLE_EQ(rete_5r1c(m, 20).H_tr_is, 414);
}

// One hour by the equations as written, with θ_e = 5 °C, θ_m(t-1) = 18 °C, φ_int = 400 W, φ_sol = 300 W,
// no heating:
//   φ_ia = 0.5 · 400 = 200; φ_m = 50/90 · (200 + 300) = 277.777...;
//   φ_st = (1 - 50/90 - 10/(9.1 · 90)) · 500 = 216.117...
//   H_tr_1 = 1/(1/10 + 1/310.5) = 9.68799; H_tr_2 = 19.68799; H_tr_3 = 1/(1/19.68799 + 1/455) = 18.87142
//   φ_mtot = φ_m + H_tr_em θ_e + H_tr_3 (φ_st + H_tr_w θ_e + H_tr_1 (φ_ia/H_ve + θ_e)) / H_tr_2 = 869.6096
//   θ_m,t = (18 (3.3e6/3600 - 0.5 (H_tr_3 + H_tr_em)) + φ_mtot) / (3.3e6/3600 + 0.5 (H_tr_3 + H_tr_em))
//         = 18.163761; θ_m = (θ_m,t + 18)/2 = 18.081881
//   θ_s = (H_tr_ms θ_m + φ_st + H_tr_w θ_e + H_tr_1 (θ_e + φ_ia/H_ve)) / (H_tr_ms + H_tr_w + H_tr_1)
//   = 18.402767 θ_air = (H_tr_is θ_s + H_ve θ_e + φ_ia) / (H_tr_is + H_ve) = 18.608609
// Held at 20 °C the need is 250.352 W, and the mass ends the hour at 18.411990 °C.
TEST(Massa, AnHourWorkedByHand) {
  const Rete5R1C r = rete_5r1c(stanza_media(), 20);
  const NodiOra n = passo_5r1c(r, 18, 5, 400, 300, 0);
  EXPECT_NEAR(n.t_massa, 18.16376105907735, 1e-9);
  EXPECT_NEAR(n.t_massa_m, 18.081880529538672, 1e-9);
  EXPECT_NEAR(n.t_superficie, 18.402767238102825, 1e-9);
  EXPECT_NEAR(n.t_aria, 18.60860913394985, 1e-9);

  const OraMassa o = ora_massa(r, 18, 5, 400, 300, true, 20, 26);
  EXPECT_NEAR(o.fabbisogno, 250.3522592078502, 1e-9);
  EXPECT_EQ(o.nodi.t_aria, 20);
  EXPECT_NEAR(o.nodi.t_massa, 18.411989557854806, 1e-9);
}

// The standard's own way to the need: the air at no power and at 10 W/m2 of floor, and the line through
// them, against the closed form, over hours that need heating, cooling and nothing; with and without
// infiltration and windows (the closed form must not divide by a zero H_ve).
TEST(Massa, ClosedFormNeedAgreesWithTheTenWattInterpolation) {
  struct Caso {
    const char* nome;
    double ricambi, UA_finestre, t_m, t_e, phi_int, phi_sol;
  };
  const Caso casi[] = {
      {"cold night", 0.5, 10, 16, -8, 0, 0},
      {"winter noon, sun", 0.5, 10, 21, 2, 400, 2500},
      {"summer afternoon", 0.5, 10, 27, 33, 600, 1800},
      {"no infiltration", 0, 10, 15, -3, 200, 0},
      {"no infiltration, no windows", 0, 0, 30, 35, 200, 900},
      {"heavy infiltration", 3, 40, 12, -10, 0, 0},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    Massa m = stanza_media();
    m.ricambi = c.ricambi;
    m.UA_finestre = c.UA_finestre;
    const Rete5R1C r = rete_5r1c(m, 20);
    for (const double t_set : {20.0, 26.0}) {
      const double phi_10 = 10 * r.A_f;
      const double t_0 = passo_5r1c(r, c.t_m, c.t_e, c.phi_int, c.phi_sol, 0).t_aria;
      const double t_10 = passo_5r1c(r, c.t_m, c.t_e, c.phi_int, c.phi_sol, phi_10).t_aria;
      const double interpolato = phi_10 * (t_set - t_0) / (t_10 - t_0);
      const double diretto = (t_set - t_0) / pendenza_aria(r);
      EXPECT_NEAR(diretto, interpolato, 1e-9);
      // The power found does hold the air there.
      EXPECT_NEAR(passo_5r1c(r, c.t_m, c.t_e, c.phi_int, c.phi_sol, diretto).t_aria, t_set, 1e-9);
    }
  }
}

// Which side of the band the air would float to decides the need; the plant off lets it float anywhere.
TEST(Massa, NeedHoldsTheBandAndOnlyWithThePlantOn) {
  const Rete5R1C r = rete_5r1c(stanza_media(), 20);
  struct Caso {
    const char* nome;
    double t_m, t_e, phi_sol;
    bool acceso;
    int segno;  // of the need
  };
  const Caso casi[] = {
      {"cold, plant on: heating", 16, -5, 0, true, 1},
      {"hot, plant on: cooling", 28, 34, 2000, true, -1},
      {"inside the band: floating", 22, 18, 0, true, 0},
      {"cold, plant off: floating", 16, -5, 0, false, 0},
      {"hot, plant off: floating", 28, 34, 2000, false, 0},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const OraMassa o = ora_massa(r, c.t_m, c.t_e, 300, c.phi_sol, c.acceso, 20, 26);
    const NodiOra libero = passo_5r1c(r, c.t_m, c.t_e, 300, c.phi_sol, 0);
    EXPECT_EQ((o.fabbisogno > 0) - (o.fabbisogno < 0), c.segno);
    if (c.segno > 0) {
      EXPECT_EQ(o.nodi.t_aria, 20);
    }
    if (c.segno < 0) {
      EXPECT_EQ(o.nodi.t_aria, 26);
    }
    if (c.segno == 0) {
      EXPECT_EQ(o.nodi.t_aria, libero.t_aria);
      EXPECT_EQ(o.nodi.t_massa, libero.t_massa);
    } else {
      // The need moves the mass the same way it moves the air.
      EXPECT_EQ(o.nodi.t_massa > libero.t_massa, c.segno > 0);
    }
  }
}

TEST(Massa, ClassesAsTheTableGivesThem) {
  const auto c = classi_massa();
  ASSERT_EQ(c.size(), 5u);
  const std::pair<const char*, std::pair<double, double>> attese[] = {
      {"molto-leggera", {80, 2.5}}, {"leggera", {110, 2.5}},       {"media", {165, 2.5}},
      {"pesante", {260, 3.0}},      {"molto-pesante", {370, 3.5}},
  };
  for (std::size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i].nome, attese[i].first);
    EXPECT_EQ(c[i].C_m_per_A_f, attese[i].second.first);
    EXPECT_EQ(c[i].A_m_per_A_f, attese[i].second.second);
  }
}

TEST(Massa, NetworkThatCannotBeFormedIsRefusedByName) {
  struct Caso {
    const char* nome;
    void (*cambia)(Massa&);
    double UA_opache;
    const char* parola;  // in the message
  };
  const Caso casi[] = {
      {"no floor", [](Massa& m) { m.A_f = 0; }, 20, "floor area"},
      {"no capacity", [](Massa& m) { m.C_m_per_A_f = 0; }, 20, "C_m/A_f"},
      {"no mass area", [](Massa& m) { m.A_m_per_A_f = -1; }, 20, "A_m/A_f"},
      {"negative windows", [](Massa& m) { m.UA_finestre = -1; }, 20, "windows"},
      {"negative changes", [](Massa& m) { m.ricambi = -0.1; }, 20, "air changes"},
      {"negative volume", [](Massa& m) { m.volume = -1; }, 20, "volume"},
      {"surfaces below the mass", [](Massa& m) { m.A_t = 40; }, 20, "internal surfaces"},
      {"windows' share too large", [](Massa& m) { m.UA_finestre = 400; }, 20, "windows' share"},
      {"opaque beyond the coupling", [](Massa&) {}, 455, "opaque"},
      {"not a number", [](Massa& m) { m.A_f = std::nan(""); }, 20, "floor area"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    Massa m = stanza_media();
    c.cambia(m);
    try {
      rete_5r1c(m, c.UA_opache);
      ADD_FAILURE() << "accepted";
    } catch (const CalcError& e) {
      EXPECT_NE(std::string(e.what()).find(c.parola), std::string::npos) << e.what();
    }
  }
}

// A year of days alike: warmed up, 1 January starts where the year's end leaves the mass, not cold.
TEST(Massa, YearStartsWarmedUp) {
  const Rete5R1C r = rete_5r1c(stanza_media(), 20);
  std::vector<IngressoOraMassa> ore(8760);
  for (std::size_t i = 0; i < ore.size(); ++i) {
    const double h = static_cast<double>(i % 24);
    ore[i] = {5 + 6 * std::sin((h - 9) / 24 * 2 * M_PI),
              300,
              h >= 8 && h < 18 ? 900.0 : 0.0,
              h >= 7 && h < 19,
              20,
              26};
  }
  const std::vector<OraMassa> anno = anno_massa(r, ore);
  ASSERT_EQ(anno.size(), ore.size());
  // The first hour as if the year before had been this one.
  const OraMassa dopo = ora_massa(r, anno.back().nodi.t_massa, ore[0].t_e, ore[0].phi_int, ore[0].phi_sol,
                                  ore[0].acceso, 20, 26);
  EXPECT_NEAR(anno[0].nodi.t_massa, dopo.nodi.t_massa, 1e-6);
  // A cold start at 0 °C would give a first day far colder.
  const OraMassa fredda = ora_massa(r, 0, ore[0].t_e, 0, 0, false, 20, 26);
  EXPECT_GT(anno[0].nodi.t_massa - fredda.nodi.t_massa, 5);
}

}  // namespace
}  // namespace quorvex
