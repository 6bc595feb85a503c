// The sun of an hour and the irradiance of a surface: the sun's position against a published ephemeris
// example, the east/west mirror of a station on its time zone's meridian, hand-worked hours of the Venezia
// weather file, the dark hours, and the solar gain of several apertures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/report/fp_fault.h"
#include "core/year/meteo.h"
#include "core/year/sole.h"

namespace quorvex {
namespace {

Stazione stazione(double latitudine, double longitudine, double fuso) {
  Stazione s;
  s.latitudine = latitudine;
  s.longitudine = longitudine;
  s.fuso = fuso;
  return s;
}

// Venezia Tessera as its weather file's LOCATION line gives it.
const Stazione kVenezia = stazione(45.50, 12.33, 1.0);

OraMeteo ora_meteo(std::int32_t mese, std::int32_t giorno, std::int32_t ora, std::int32_t giorno_anno,
                   double dni, double dhi) {
  OraMeteo o;
  o.mese = mese;
  o.giorno = giorno;
  o.ora = ora;
  o.giorno_anno = giorno_anno;
  o.dni = dni;
  o.dhi = dhi;
  return o;
}

class Sole : public ::testing::Test {
 protected:
  // The year's calculation takes a raised fault flag for a fault: the sun must raise none.
  void SetUp() override { fp_clear(); }
  void TearDown() override { EXPECT_NO_THROW(fp_check()); }
};

TEST_F(Sole, PositionAgreesWithThePublishedEphemerisExample) {
  // 17 October 2003 (day 290), 12:30:30 local standard time, UTC-7, at 39.742476 N 105.1786 W: the full
  // ephemeris gives the zenith 50.11 deg (with refraction) and the azimuth 194.34 deg from north. The fitted
  // declination and equation of time, without refraction, stay within 0.2 deg of it; a sign slip in the time
  // zone, the longitude or the equation of time moves the sun by several degrees.
  const PosizioneSole p = posizione_sole(290, 12 + 30.5 / 60, stazione(39.742476, -105.1786, -7));
  EXPECT_NEAR(50.11, p.zenit, 0.2);
  EXPECT_NEAR(194.34, p.azimut, 0.2);
  EXPECT_DOUBLE_EQ(90 - p.altezza, p.zenit);
  EXPECT_EQ(39.742476, p.latitudine);
  EXPECT_LT(p.angolo_orario, 0);  // just after solar noon
}

TEST_F(Sole, TheHourOfARecordIsTheMiddleOfTheHourThatEndsThere) {
  const OraMeteo o = ora_meteo(7, 15, 8, 196, 134, 175);
  const PosizioneSole a = posizione_sole_ora(o, kVenezia);
  const PosizioneSole b = posizione_sole(196, 7.5, kVenezia);
  EXPECT_EQ(b.declinazione, a.declinazione);
  EXPECT_EQ(b.angolo_orario, a.angolo_orario);
  EXPECT_EQ(b.altezza, a.altezza);
  EXPECT_EQ(b.zenit, a.zenit);
  EXPECT_EQ(b.azimut, a.azimut);
  EXPECT_EQ(b.latitudine, a.latitudine);
}

TEST_F(Sole, BelowTheHorizonTheAltitudeIsZero) {
  // Local midnight in January and in July, at a station south of the equator too.
  for (const Stazione& s : {kVenezia, stazione(-33.9, 18.6, 2)}) {
    for (std::int32_t giorno : {15, 196}) {
      const PosizioneSole p = posizione_sole(giorno, 0.5, s);
      SCOPED_TRACE(std::to_string(s.latitudine) + " day " + std::to_string(giorno));
      EXPECT_EQ(0, p.altezza);
      EXPECT_EQ(90, p.zenit);
      EXPECT_GT(std::abs(p.angolo_orario), 150);
    }
  }
}

TEST_F(Sole, TheHourAngleWrapsIntoHalfTurns) {
  // Two stations at the same place whose time zones are a day apart see the same sun at the same clock time,
  // their hour angles 360 deg apart before the wrap. Within the rounding of the larger unwrapped angle.
  const Stazione a = stazione(-40, 175, 12);
  const Stazione b = stazione(-40, 175, -12);
  for (double t : {0.5, 6.25, 12.0, 23.5}) {
    SCOPED_TRACE(t);
    const PosizioneSole pa = posizione_sole(100, t, a);
    const PosizioneSole pb = posizione_sole(100, t, b);
    EXPECT_LE(-180, pa.angolo_orario);
    EXPECT_GE(180, pa.angolo_orario);
    EXPECT_NEAR(pa.angolo_orario, pb.angolo_orario, 1e-11);
    EXPECT_NEAR(pa.altezza, pb.altezza, 1e-11);
  }
}

// An irradiance that depends only on the sun's altitude [deg]: a clear sky, and a faint diffuse glow at
// night that lets the twilight sky of a surface facing the sun below the horizon take part.
double dni_sintetica(double altezza) {
  return altezza > 0 ? 800 * std::sqrt(std::sin(altezza * std::numbers::pi / 180)) : 0;
}
double dhi_sintetica(double altezza) {
  return 10 + 80 * std::sin(altezza * std::numbers::pi / 180);
}

TEST_F(Sole, EastAndWestMirrorAboutSolarNoonOverAYear) {
  // A station on its time zone's meridian (15 E, UTC+1): solar noon is at 12 h plus the equation of time,
  // which the hour angle at 12 h gives. For every day of a year and every half hour from noon, a surface
  // in the morning and its mirror image about the meridian plane in the afternoon see the same sun and the
  // same sky. The two sides differ only by the rounding of the clock times near 12 h (2e-15 h), which a low
  // sun on a facade amplifies to about 3e-13 relative; 1e-9 relative is a wide margin that a term of the
  // incidence odd in the hour angle or the surface azimuth alone, or a lopsided wrap, would miss by far.
  const Stazione s = stazione(45, 15, 1);
  const struct {
    double mattina, pomeriggio, inclinazione;
  } coppie[] = {{90, 270, 90}, {135, 225, 90}, {60, 300, 45}, {100, 260, 135}};
  double somma_mattina = 0;
  double somma_pomeriggio = 0;
  for (std::int32_t n = 1; n <= 365; ++n) {
    const double mezzogiorno = 12 + posizione_sole(n, 12, s).angolo_orario / 15;
    for (double x = 0.25; x < 12; x += 0.5) {
      const PosizioneSole m = posizione_sole(n, mezzogiorno - x, s);
      const PosizioneSole p = posizione_sole(n, mezzogiorno + x, s);
      ASSERT_NEAR(m.altezza, p.altezza, 1e-9) << n << " " << x;
      ASSERT_NEAR(360 - m.azimut, p.azimut, 1e-9) << n << " " << x;
      for (const auto& c : coppie) {
        const double im = irradianza_totale(m, {c.mattina, c.inclinazione}, n, dni_sintetica(m.altezza),
                                            dhi_sintetica(m.altezza), albedo_predefinito);
        const double ip = irradianza_totale(p, {c.pomeriggio, c.inclinazione}, n, dni_sintetica(p.altezza),
                                            dhi_sintetica(p.altezza), albedo_predefinito);
        ASSERT_NEAR(im, ip, 1e-9 * std::abs(im)) << n << " " << x << " " << c.mattina;
        somma_mattina += im;
        somma_pomeriggio += ip;
      }
    }
  }
  EXPECT_NEAR(somma_mattina, somma_pomeriggio, 1e-9 * somma_mattina);
}

struct OraVenezia {
  const char* nome;
  std::int32_t mese, giorno, ora, giorno_anno;
  double dni, dhi;                    // [W/m2] fields 15 and 16 of the record
  double orientamento, inclinazione;  // [deg]
  double atteso;                      // [W/m2]
};

TEST_F(Sole, HoursOfTheVeneziaFile) {
  // The records of ITA_Venezia-Tessera.161050_IGDG.epw (month, day, hour; direct normal and diffuse
  // horizontal irradiation), at the station of its header (45.50 N, 12.33 E, UTC+1), albedo 0.2. The expected
  // values were worked once with the formulas written out again in a separate double-precision script
  // (Python's math module), not with this code. The script rounds every step to a double where the core keeps
  // 64 bits: the two agree within 6e-16 relative here, but an incidence near zero or a low sun can lose a
  // few digits of that, so the tolerance is 1e-9 relative, which still sees a slip of one unit in the third
  // digit of any coefficient. The comments give each hour's solar altitude and hour angle.
  const OraVenezia casi[] = {
      // winter noon: alpha 23.200 deg, omega -2.530 deg (the sun just past the meridian: the west facade
      // has a sliver of beam, the east none)
      {"1/15 h13, south", 1, 15, 13, 15, 165, 149, 180, 90, 357.243094318227},
      {"1/15 h13, east", 1, 15, 13, 15, 165, 149, 90, 90, 85.54809556864359},
      {"1/15 h13, west", 1, 15, 13, 15, 165, 149, 270, 90, 97.72071400660303},
      {"1/15 h13, roof light", 1, 15, 13, 15, 165, 149, 180, 0, 214.00060583510816},
      // summer morning: alpha 27.866 deg, omega 71.670 deg (the sun north of east: the south facade has no
      // beam)
      {"7/15 h8, south", 7, 15, 8, 196, 134, 175, 180, 90, 93.84276021127931},
      {"7/15 h8, east", 7, 15, 8, 196, 134, 175, 90, 90, 311.55691733599184},
      {"7/15 h8, west", 7, 15, 8, 196, 134, 175, 270, 90, 93.84276021127931},
      {"7/15 h8, roof light", 7, 15, 8, 196, 134, 175, 180, 0, 237.63243163549294},
      // summer evening, low sun: alpha 3.295 deg (the air mass below 10 deg), omega -108.330 deg
      {"7/15 h20, south", 7, 15, 20, 196, 10, 22, 180, 90, 12.051024315432125},
      {"7/15 h20, east", 7, 15, 20, 196, 10, 22, 90, 90, 12.051024315432125},
      {"7/15 h20, west", 7, 15, 20, 196, 10, 22, 270, 90, 45.54646598307763},
      {"7/15 h20, roof light", 7, 15, 20, 196, 10, 22, 180, 0, 21.745330649809794},
      // summer dawn, the sun just below the horizon in the middle of the hour: alpha 0, omega 116.670 deg.
      // The east facade faces the sun (cos theta = cos delta sin omega = 0.8309152934584861) and takes the
      // hour's beam, 1 W/m2 times that, besides a sky brightest toward the sun; the others face away.
      {"7/15 h5, south", 7, 15, 5, 196, 1, 3, 180, 90, 1.7919963276134905},
      {"7/15 h5, east", 7, 15, 5, 196, 1, 3, 90, 90, 3.28306076532264},
      {"7/15 h5, west", 7, 15, 5, 196, 1, 3, 270, 90, 1.7919963276134905},
      {"7/15 h5, roof light", 7, 15, 5, 196, 1, 3, 180, 0, 2.9307561318893067},
      // night: alpha 0, omega 177.470 deg
      {"1/15 h1, south", 1, 15, 1, 15, 0, 0, 180, 90, 0},
      {"1/15 h1, east", 1, 15, 1, 15, 0, 0, 90, 90, 0},
      {"1/15 h1, west", 1, 15, 1, 15, 0, 0, 270, 90, 0},
      {"1/15 h1, roof light", 1, 15, 1, 15, 0, 0, 180, 0, 0},
      // The other brightness bins of the sky model, one midday each (by their clearness epsilon), and days in
      // the autumn and December pieces of the equation of time.
      // epsilon 1.023 (overcast): alpha 17.487 deg, omega 25.930 deg
      {"1/1 h11, south", 1, 1, 11, 1, 1, 43, 180, 90, 23.230639243941788},
      {"1/1 h11, east", 1, 1, 11, 1, 1, 43, 90, 90, 22.768167258518872},
      // epsilon 1.075: alpha 20.715 deg, omega 10.930 deg
      {"1/1 h12, south", 1, 1, 12, 1, 4, 51, 180, 90, 33.82034502824773},
      {"1/1 h12, east", 1, 1, 12, 1, 4, 51, 90, 90, 29.018832161935933},
      // epsilon 3.062: alpha 21.022 deg, omega 11.370 deg
      {"1/5 h12, south", 1, 5, 12, 5, 223, 103, 180, 90, 374.75492656758144},
      {"1/5 h12, east", 1, 5, 12, 5, 223, 103, 90, 90, 130.04378693967453},
      // epsilon 5.075: alpha 23.866 deg, omega 6.776 deg
      {"11/23 h12, south", 11, 23, 12, 327, 328, 75, 180, 90, 432.85902950322435},
      {"11/23 h12, east", 11, 23, 12, 327, 328, 75, 90, 90, 107.16619322919483},
      // epsilon 6.844 (clear): alpha 27.411 deg, omega 13.669 deg
      {"2/6 h12, south", 2, 6, 12, 37, 461, 71, 180, 90, 514.9828332834427},
      {"2/6 h12, east", 2, 6, 12, 37, 461, 71, 90, 90, 188.27713880247308},
      // epsilon 2.522: alpha 21.183 deg, omega -4.267 deg
      {"12/30 h13, south", 12, 30, 13, 364, 192, 120, 180, 90, 357.8824606099108},
      {"12/30 h13, east", 12, 30, 13, 364, 192, 120, 90, 90, 72.41926054271997},
  };
  for (const OraVenezia& c : casi) {
    SCOPED_TRACE(c.nome);
    const OraMeteo o = ora_meteo(c.mese, c.giorno, c.ora, c.giorno_anno, c.dni, c.dhi);
    const double i = irradianza_totale(posizione_sole_ora(o, kVenezia), {c.orientamento, c.inclinazione},
                                       c.giorno_anno, c.dni, c.dhi, albedo_predefinito);
    EXPECT_NEAR(c.atteso, i, 1e-9 * c.atteso);
    // The same hour through the apertures: one of 1 m2.
    EXPECT_EQ(i, guadagno_solare({{{c.orientamento, c.inclinazione}, 1}}, o, kVenezia, albedo_predefinito));
  }
}

struct OraDenver {
  std::int32_t giorno_anno, ora;
  double dni, dhi;                          // [W/m2]
  double est, ovest, orizzontale, sud_est;  // [W/m2] the table's totals on its four surfaces
};

TEST_F(Sole, HoursOfTheStandardsDenverTable) {
  // Rows of the standard's validation table of its test year (Denver, DRYCOLD: 39.76 N, 104.86 W, UTC-7,
  // albedo 0.2), which gives the total irradiance to 0.1 W/m2 on four surfaces: east and west facades, a
  // horizontal one and one tilted 30 deg toward the south-east (bearing 135). Hence the tolerance: half of
  // its last digit. The dawn hours of early March are those whose sun is below the horizon in the middle
  // of the hour although the file gives direct irradiance; the table keeps the beam there, up to 135 W/m2 on
  // the east facade (5 March), and the horizontal surface, with the sun at the horizon, takes none. Around
  // them, hours of a low, a high and a setting sun.
  const Stazione denver = stazione(39.76, -104.86, -7);
  const OraDenver casi[] = {
      {1, 9, 68, 87, 178.7, 46.8, 98.8, 181.1},     // alpha 10.0 deg
      {1, 11, 746, 90, 386.1, 89.2, 388.3, 705.4},  // alpha 23.6 deg
      {1, 17, 79, 13, 10.0, 105.3, 13.1, 11.3},     // alpha 1.6 deg, sunset
      {15, 8, 216, 39, 213.4, 4.8, 41.1, 144.4},    // alpha 1.0 deg, sunrise
      {59, 7, 15, 15, 48.9, 8.6, 12.7, 27.8},       // alpha 0 in the middle of the hour
      {61, 7, 3, 12, 27.8, 6.3, 10.4, 18.1},        // alpha 0
      {62, 7, 46, 24, 56.5, 11.0, 24.0, 38.7},      // alpha 0
      {63, 7, 100, 29, 109.1, 10.1, 29.0, 62.7},    // alpha 0
      // Here and on 9 March the table's facades take a negative sky (its horizon band under a sun at the
      // horizon): 134.9 and 0.1, then 197.5 and -1.1. A sky sends no negative light, so this model keeps
      // the sky at 0 there, and the facades take their beam and ground reflection alone: on the west one,
      // turned from the sun, the ground's (36 + 136 sin alpha) 0.2 / 2 = 3.6 and (47 + 200 sin alpha) 0.1
      // = 5.0 W/m2.
      {65, 7, 136, 36, 138.4, 3.6, 36.0, 77.0},          // alpha 0
      {65, 8, 658, 162, 687.1, 71.1, 288.5, 531.5},      // alpha 11.1 deg
      {66, 7, 49, 31, 63.1, 14.5, 31.1, 46.8},           // alpha 0.1 deg
      {68, 7, 200, 47, 203.5, 5.0, 49.5, 110.5},         // alpha 0.7 deg
      {61, 18, 39, 15, 10.5, 100.9, 15.4, 11.7},         // alpha 3.2 deg, sunset
      {134, 6, 104, 66, 237.5, 37.7, 78.6, 121.6},       // alpha 7.0 deg
      {134, 13, 924, 147, 144.3, 293.5, 1000.6, 977.2},  // alpha 67.5 deg
      {134, 19, 75, 50, 28.8, 197.2, 57.1, 39.7},        // alpha 5.4 deg
  };
  for (const OraDenver& c : casi) {
    SCOPED_TRACE("day " + std::to_string(c.giorno_anno) + " hour " + std::to_string(c.ora));
    const PosizioneSole p = posizione_sole_ora(ora_meteo(1, 1, c.ora, c.giorno_anno, c.dni, c.dhi), denver);
    // The hours of early March at 7 are those of a sun below the horizon here too, save the last two.
    if (c.ora == 7 && c.giorno_anno < 66) {
      EXPECT_EQ(0, p.altezza);
    }
    const struct {
      Superficie superficie;
      double atteso;
    } superfici[] = {
        {{90, 90}, c.est}, {{270, 90}, c.ovest}, {{215, 0}, c.orizzontale}, {{135, 30}, c.sud_est}};
    for (const auto& s : superfici) {
      SCOPED_TRACE(s.superficie.orientamento);
      EXPECT_NEAR(s.atteso, irradianza_totale(p, s.superficie, c.giorno_anno, c.dni, c.dhi, 0.2), 0.05);
    }
  }
}

TEST_F(Sole, NoSkyGivesASurfaceNegativeLightNorMoreThanTheSun) {
  // A bright diffuse sky (200 W/m2, no beam) at the dawn of 1 January at Venezia and in the low sun of the
  // poles' edge: the horizon band's negative coefficient once took up to 117 W/m2 from a north facade and
  // 386 W/m2 from a roof light, and the circumsolar part gave a facade facing the dawn 5726 W/m2. Every
  // surface, every tilt, every hour of the day takes zero or more, and no more than the sun outside the
  // atmosphere (1415.2 W/m2 on 1 January) and the ground's reflection of the 200 W/m2.
  for (const double latitudine : {45.5, 89.9, -89.9}) {
    const Stazione st = stazione(latitudine, 12.33, 1);
    for (std::int32_t ora = 1; ora <= 24; ++ora) {
      const PosizioneSole p = posizione_sole_ora(ora_meteo(1, 1, ora, 1, 0, 200), st);
      for (double orientamento = 0; orientamento < 360; orientamento += 22.5) {
        for (double inclinazione = 0; inclinazione <= 180; inclinazione += 15) {
          const double i = irradianza_totale(p, {orientamento, inclinazione}, 1, 0, 200, albedo_predefinito);
          ASSERT_GE(i, 0) << latitudine << " " << ora << " " << orientamento << "/" << inclinazione;
          ASSERT_LE(i, irradianza_extraterrestre(1) + 200 * albedo_predefinito)
              << latitudine << " " << ora << " " << orientamento << "/" << inclinazione;
        }
      }
    }
  }
}

TEST_F(Sole, TheSkyClearnessTakesTheAltitudeAsTheStandardPrintsIt) {
  // A clear summer noon at Venezia (15 July, the hour ending at 13, alpha 65.934 deg) with 795 W/m2 direct
  // and 60 W/m2 diffuse: the clearness with the solar altitude and the constant 1.014 is 6.206, the clearest
  // bin; with 1.041 it would be 6.123, the bin below. Worked by the same script as the hours of the file,
  // hence the same tolerance.
  const OraMeteo o = ora_meteo(7, 15, 13, 196, 795, 60);
  const PosizioneSole p = posizione_sole_ora(o, kVenezia);
  EXPECT_NEAR(439.5979206879747, irradianza_totale(p, {180, 90}, 196, 795, 60, 0.2), 1e-9 * 439.6);
  EXPECT_NEAR(103.47732755091451, irradianza_totale(p, {90, 90}, 196, 795, 60, 0.2), 1e-9 * 103.5);
}

TEST_F(Sole, TheSunRisesAtATenThousandthOfARadian) {
  // Bisect the clock time at which the altitude stops being 0 on a summer morning at Venezia: the first
  // altitude reported is at least 0.0001 rad (0.00573 deg); a sun lower than that counts as below the
  // horizon. To a millionth of a second the altitude there is within 1e-7 deg of that threshold.
  double notte = 3;
  double giorno = 6;
  ASSERT_EQ(0, posizione_sole(196, notte, kVenezia).altezza);
  ASSERT_GT(posizione_sole(196, giorno, kVenezia).altezza, 1);
  while (giorno - notte > 1e-6 / 3600) {
    const double t = (notte + giorno) / 2;
    (posizione_sole(196, t, kVenezia).altezza > 0 ? giorno : notte) = t;
  }
  const double soglia = 0.0001 * 180 / std::numbers::pi;
  EXPECT_NEAR(soglia, posizione_sole(196, giorno, kVenezia).altezza, 1e-7);
}

TEST_F(Sole, AHorizontalSurfaceTakesTheGlobalHorizontalIrradiance) {
  // Under a sun higher than 5 deg the Perez sky on a horizontal surface is the diffuse horizontal itself and
  // the ground sends nothing: beam plus diffuse, whatever the sky's brightness bin. A clear sky with no
  // diffuse at all is the clearest bin. Within the rounding of a few operations.
  const struct { double dni, dhi; } cieli[] = {{0, 120}, {50, 300}, {400, 200}, {850, 90}, {900, 0}};
  for (double ora : {8.5, 10.5, 12.5, 16.5}) {
    const PosizioneSole p = posizione_sole(172, ora, kVenezia);
    ASSERT_GT(p.altezza, 5);
    for (const auto& c : cieli) {
      SCOPED_TRACE(std::to_string(ora) + " " + std::to_string(c.dni) + " " + std::to_string(c.dhi));
      const double atteso = c.dni * std::sin(p.altezza * std::numbers::pi / 180) + c.dhi;
      EXPECT_NEAR(atteso, irradianza_totale(p, {180, 0}, 172, c.dni, c.dhi, 0.2), 1e-12 * atteso);
    }
  }
}

TEST_F(Sole, ADarkHourGivesNoIrradiance) {
  // Below 0.1 W/m2 of direct and diffuse together nothing reaches any surface; at 0.1 the sky counts.
  const PosizioneSole p = posizione_sole(172, 12.5, kVenezia);
  EXPECT_EQ(0, irradianza_totale(p, {180, 90}, 172, 0.05, 0.0499, 0.2));
  EXPECT_EQ(0, irradianza_totale(p, {180, 0}, 172, 0, 0, 0.2));
  EXPECT_NEAR(0.1, irradianza_totale(p, {180, 0}, 172, 0, 0.1, 0.2), 1e-15);
}

TEST_F(Sole, TheGainIsTheSumOverTheApertures) {
  // Winter noon at Venezia: 2 m2 south and 0.5 m2 east; areas that are powers of two keep each
  // product exact, and only the rounding of the sum may differ.
  const OraMeteo o = ora_meteo(1, 15, 13, 15, 165, 149);
  const PosizioneSole p = posizione_sole_ora(o, kVenezia);
  const double sud = irradianza_totale(p, {180, 90}, 15, 165, 149, 0.2);
  const double est = irradianza_totale(p, {90, 90}, 15, 165, 149, 0.2);
  EXPECT_DOUBLE_EQ(2 * sud + 0.5 * est, guadagno_solare({{{180, 90}, 2}, {{90, 90}, 0.5}}, o, kVenezia, 0.2));
  EXPECT_EQ(0, guadagno_solare({}, o, kVenezia, 0.2));
  EXPECT_EQ(0, guadagno_solare({{{180, 90}, 0}}, o, kVenezia, 0.2));
  // The albedo is the ground's: twice the reflectance adds the ground part once more on a facade.
  const double suolo = (149 + 165 * std::sin(p.altezza * std::numbers::pi / 180)) * 0.2 / 2;
  EXPECT_NEAR(sud + suolo, irradianza_totale(p, {180, 90}, 15, 165, 149, 0.4), 1e-12 * sud);
}

TEST_F(Sole, EveryStationAndHourGivesAFiniteIrradiance) {
  // The poles, the polar circles, the equator and mid-latitudes over a year of hours, on surfaces that face
  // every way and tilt from a roof light to a soffit: the guards keep every arc sine in its domain and every
  // divisor away from zero (the fixture checks that no fault flag was raised).
  const std::vector<Apertura> aperture = {{{0, 0}, 1},     {{45, 30}, 1},   {{135, 90}, 1},
                                          {{225, 120}, 1}, {{315, 180}, 1}, {{360, 90}, 1}};
  for (double latitudine : {-90.0, -66.56, 0.0, 23.44, 45.5, 90.0}) {
    const Stazione s = stazione(latitudine, 12.33, 1);
    for (std::int32_t n = 1; n <= 366; ++n) {
      for (std::int32_t h = 1; h <= 24; ++h) {
        OraMeteo o = ora_meteo(1, 1, h, n, 0, 0);
        const PosizioneSole p = posizione_sole_ora(o, s);
        o.dni = dni_sintetica(p.altezza);
        o.dhi = dhi_sintetica(p.altezza);
        const double g = guadagno_solare(aperture, o, s, albedo_predefinito);
        ASSERT_TRUE(std::isfinite(g)) << latitudine << " " << n << " " << h;
        ASSERT_TRUE(p.altezza >= 0 && p.altezza <= 90) << latitudine << " " << n << " " << h;
        ASSERT_TRUE(p.azimut >= 0 && p.azimut <= 360) << latitudine << " " << n << " " << h;
      }
    }
  }
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// The year's calculator keeps what does not change within a day or a room; its gains are those of the
// hour-by-hour function bit for bit, on every hour of a year, dark and bright, at two stations.
TEST(GuadagnoSolareAnno, EqualsTheHourByHourGainOnEveryHour) {
  const std::vector<Apertura> aperture = {{{180, 90}, 2.0}, {{90, 90}, 1.5}, {{0, 0}, 0.75}, {{300, 45}, 1}};
  Stazione venezia;
  venezia.latitudine = 45.5;
  venezia.longitudine = 12.33;
  venezia.fuso = 1;
  Stazione chicago;
  chicago.latitudine = 41.98;
  chicago.longitudine = -87.92;
  chicago.fuso = -6;
  for (const Stazione* st : {&venezia, &chicago}) {
    GuadagnoSolare anno(aperture, *st, 0.2);
    int luminose = 0;
    for (int n = 1; n <= 365; ++n) {
      for (int H = 1; H <= 24; ++H) {
        OraMeteo o;
        o.giorno_anno = n;
        o.ora = H;
        // A sky that changes with the hour and the day, dark at night and in some daytime hours.
        o.dni = (H > 6 && H < 19 && (n + H) % 5 != 0) ? 40.0 * ((n * 7 + H * 13) % 23) : 0;
        o.dhi = (H > 5 && H < 20) ? 10.0 + (n * 3 + H) % 150 : 0.05;
        const double atteso = guadagno_solare(aperture, o, *st, 0.2);
        const double ottenuto = anno(o);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(atteso), std::bit_cast<std::uint64_t>(ottenuto))
            << "day " << n << " hour " << H << ": " << atteso << " vs " << ottenuto;
        luminose += atteso > 0;
      }
    }
    EXPECT_GT(luminose, 3000);  // both sides of the dark-hour shortcut were compared
  }
  // No aperture, no gain.
  GuadagnoSolare nessuna({}, venezia, 0.2);
  OraMeteo o;
  o.giorno_anno = 172;
  o.ora = 13;
  o.dni = 800;
  o.dhi = 100;
  EXPECT_EQ(0.0, nessuna(o));
}

}  // namespace
}  // namespace quorvex
