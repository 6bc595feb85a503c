// The sun's position and the irradiance of a surface, in two stages so that a room's year pays for the sun
// once an hour: the parts of an hour that every surface shares (the sun's direction, the Perez brightness
// coefficients), then each surface's incidence and its beam, sky and ground parts.
//
// Every angle is carried as a double in degrees between the stages (the values of PosizioneSole); sines and
// cosines are taken of the degrees, reduced exactly to within 45 degrees first, and radians are formed in
// extended precision where a formula takes the angle itself. Guards are written so that they never raise a
// floating-point fault flag that the year's checks would take for a fault of the calculation: the sine of the
// altitude is kept within -1 ... 1 before its arc sine, and no division is by a value that can be zero.
#include "core/year/sole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quorvex {
namespace {

inline constexpr long double pi = 3.141592653589793238462643383279502884L;
inline constexpr long double rad_per_grado = pi / 180.0L;

long double radianti(double gradi) {
  return static_cast<long double>(gradi) * rad_per_grado;
}

struct SenoCoseno {
  long double seno, coseno;
};

// The sine and cosine of an angle in degrees. The angle is first reduced exactly (remquol) to -45 ... 45
// degrees and a count of quarter turns, so that the library sees only arguments within pi/4, where it is
// several times faster than with a larger one; the right angles of facades and roofs give exact zeros and
// ones.
SenoCoseno sincos_gradi(long double gradi) {
  int quarti = 0;
  const long double r = remquol(gradi, 90.0L, &quarti) * rad_per_grado;
  const long double s = sinl(r), c = cosl(r);
  // The low bits of the quotient with its sign: its two's complement counts the quarter turns modulo 4.
  switch (static_cast<unsigned>(quarti) & 3U) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

// The sine and cosine of k R, R = 2 pi n / 365 the day of the year as an angle, through the whole turns
// that k n holds, taken away exactly in integers.
SenoCoseno sincos_giorno(std::int64_t k, std::int32_t giorno_anno) {
  return sincos_gradi(360.0L * static_cast<long double>(k * giorno_anno % 365) / 365.0L);
}

// Solar declination [deg] of day n, as the fitted Fourier series in R.
double declinazione(std::int32_t giorno_anno) {
  const SenoCoseno r1 = sincos_giorno(1, giorno_anno);
  const SenoCoseno r2 = sincos_giorno(2, giorno_anno);
  const SenoCoseno r3 = sincos_giorno(3, giorno_anno);
  return 0.33281L - 22.984L * r1.coseno - 0.3499L * r2.coseno - 0.1398L * r3.coseno + 3.7872L * r1.seno +
         0.03205L * r2.seno + 0.07187L * r3.seno;
}

// The cosine of an angle in radians, through its degrees so that it takes the same exact reduction.
long double coseno_radianti(long double x) {
  return sincos_gradi(x / rad_per_grado).coseno;
}

// Equation of time [min] of day n: solar time minus mean time, piecewise in n (cosine arguments in radians).
double equazione_tempo(std::int32_t giorno_anno) {
  const long double n = giorno_anno;
  if (giorno_anno < 21) return 2.6L + 0.44L * n;
  if (giorno_anno < 136) return 5.2L + 9.0L * coseno_radianti((n - 43.0L) * 0.0357L);
  if (giorno_anno < 241) return 1.4L - 5.0L * coseno_radianti((n - 135.0L) * 0.0449L);
  if (giorno_anno < 336) return -6.3L - 10.0L * coseno_radianti((n - 306.0L) * 0.036L);
  return 0.45L * (n - 359.0L);
}

// The Perez sky coefficients of one brightness bin, from the lower bound of its clearness epsilon.
struct CoefficientiPerez {
  long double limite;
  long double f11, f12, f13, f21, f22, f23;
};

inline constexpr std::array<CoefficientiPerez, 8> perez{{
    {1.000L, -0.008L, 0.588L, -0.062L, -0.060L, 0.072L, -0.022L},  // overcast
    {1.065L, 0.130L, 0.683L, -0.151L, -0.019L, 0.066L, -0.029L},
    {1.230L, 0.330L, 0.487L, -0.221L, 0.055L, -0.064L, -0.026L},
    {1.500L, 0.568L, 0.187L, -0.295L, 0.109L, -0.152L, -0.014L},
    {1.950L, 0.873L, -0.392L, -0.362L, 0.226L, -0.462L, 0.001L},
    {2.800L, 1.132L, -1.237L, -0.412L, 0.288L, -0.823L, 0.056L},
    {4.500L, 1.060L, -1.600L, -0.359L, 0.264L, -1.127L, 0.131L},
    {6.200L, 0.678L, -0.327L, -0.250L, 0.156L, -1.377L, 0.251L},  // clear
}};

// The bin whose lower bound is the largest one not above epsilon; the first for anything below 1.065
// (a NaN too).
const CoefficientiPerez& bin_perez(long double epsilon) {
  std::size_t k = 0;
  while (k + 1 < perez.size() && epsilon >= perez[k + 1].limite) ++k;
  return perez[k];
}

// Relative optical air mass at solar altitude alfa [deg], 0 ... 90, whose sine is sin_alfa: 1 / sin alpha
// from 10 degrees up, below it a correction that stays finite at the horizon.
long double massa_aria(double alfa, long double sin_alfa) {
  if (alfa >= 10) return 1.0L / sin_alfa;
  return 1.0L / (sin_alfa + 0.15L * powl(static_cast<long double>(alfa) + 3.885L, -1.253L));
}

// Sky clearness epsilon of the Perez model from the irradiances [W/m2] and the solar altitude alfa [rad].
// The standard prints the solar altitude with the constant 1.014 where the original model writes the zenith
// angle and 1.041; the printed form is kept so that a year agrees with the other tools that follow the
// standard. No diffuse (dhi = 0) is the clearest sky: 999.
long double chiarezza(double dni, double dhi, long double alfa) {
  if (!(dhi > 0)) return 999.0L;
  const long double a3 = 1.014L * alfa * alfa * alfa;
  return ((static_cast<long double>(dhi) + dni) / dhi + a3) / (1.0L + a3);
}

// The sines and cosines of the declination, the latitude and the hour angle of a PosizioneSole, from its
// angles in degrees. The position and the sky of an hour both need them: computed once.
struct Trigonometria {
  long double sd = 0, cd = 0, sp = 0, cp = 0, sw = 0, cw = 0;
};

Trigonometria trigonometria(const PosizioneSole& p) {
  const SenoCoseno delta = sincos_gradi(p.declinazione);
  const SenoCoseno phi = sincos_gradi(p.latitudine);
  const SenoCoseno omega = sincos_gradi(p.angolo_orario);
  return {delta.seno, delta.coseno, phi.seno, phi.coseno, omega.seno, omega.coseno};
}

// The sun's position, and the trigonometry it was found with.
PosizioneSole posizione(std::int32_t giorno_anno, double ora_civile, const Stazione& stazione,
                        Trigonometria& t) {
  PosizioneSole p;
  p.latitudine = stazione.latitudine;
  p.declinazione = declinazione(giorno_anno);
  const double t_eq = equazione_tempo(giorno_anno);
  const double t_sol = static_cast<long double>(ora_civile) - t_eq / 60.0L -
                       (static_cast<long double>(stazione.fuso) - stazione.longitudine / 15.0L);
  // remainderl is exact: the wrapped angle has no rounding of its own.
  p.angolo_orario = remainderl(15.0L * (12.0L - t_sol), 360.0L);
  t = trigonometria(p);

  const long double sin_alfa = t.sd * t.sp + t.cd * t.cp * t.cw;
  const long double alfa = asinl(std::clamp(sin_alfa, -1.0L, 1.0L));
  p.altezza = alfa < 0.0001L ? 0.0L : alfa / rad_per_grado;
  p.zenit = 90.0L - p.altezza;

  // The azimuth from the east and north components of the unit vector toward the sun (the horizon
  // coordinates of the hour angle and declination): atan2(cos delta sin omega, sin delta cos phi -
  // cos delta sin phi cos omega), from north, clockwise, moved into 0 ... 360. It takes the geometric sun,
  // also below the horizon.
  const long double azimut = atan2l(t.cd * t.sw, t.sd * t.cp - t.cd * t.sp * t.cw) / rad_per_grado;
  p.azimut = azimut < 0 ? azimut + 360.0L : azimut;
  return p;
}

// The clock time [h] of a weather record's sun: the middle of the hour that ends at its hour.
double ora_media(const OraMeteo& ora) {
  return ora.ora - 0.5;
}

// Whether an hour is dark: less than 0.1 W/m2 of direct and diffuse together.
bool buia(double dni, double dhi) {
  return !(static_cast<long double>(dni) + dhi >= 0.1L);
}

// What every surface shares in one hour that is not dark.
struct CieloOra {
  long double dni = 0, dhi = 0;  // [W/m2]
  // Products of the sun's geometry, each the leading factors of a term of the incidence, so that the
  // incidence of a surface is evaluated exactly as the formula is written.
  long double sd_sp = 0, sd_cp = 0, cd_cp = 0, cd_sp = 0, cd = 0, cos_omega = 0, sin_omega = 0;
  long double sin_alfa = 0;
  bool sole_sopra = false;              // the sun above the horizon: a beam exists
  long double f1 = 0, f2 = 0;           // Perez circumsolar and horizon brightening coefficients
  long double denominatore_circum = 0;  // max(cos 85 deg, cos theta_z)
};

CieloOra cielo_ora(const PosizioneSole& sole, const Trigonometria& t, std::int32_t giorno_anno, double dni,
                   double dhi) {
  CieloOra c;
  c.dni = dni;
  c.dhi = dhi;
  c.sd_sp = t.sd * t.sp;
  c.sd_cp = t.sd * t.cp;
  c.cd_cp = t.cd * t.cp;
  c.cd_sp = t.cd * t.sp;
  c.cd = t.cd;
  c.cos_omega = t.cw;
  c.sin_omega = t.sw;

  const long double alfa = radianti(sole.altezza);
  const long double zenit = radianti(sole.zenit);
  c.sin_alfa = sincos_gradi(sole.altezza).seno;
  c.sole_sopra = sole.altezza > 0;

  const long double m = massa_aria(sole.altezza, c.sin_alfa);
  const long double extraterrestre = 1370.0L * (1.0L + 0.033L * sincos_giorno(1, giorno_anno).coseno);
  const long double brillanza = m * dhi / extraterrestre;  // Delta
  const CoefficientiPerez& f = bin_perez(chiarezza(dni, dhi, alfa));
  c.f1 = std::max(0.0L, f.f11 + f.f12 * brillanza + f.f13 * zenit);
  c.f2 = f.f21 + f.f22 * brillanza + f.f23 * zenit;
  c.denominatore_circum = std::max(sincos_gradi(85).coseno, sincos_gradi(sole.zenit).coseno);
  return c;
}

// The total irradiance [W/m2] of one surface in the hour c.
double irradianza_superficie(const CieloOra& c, const Superficie& s, double albedo) {
  const SenoCoseno beta = sincos_gradi(s.inclinazione);
  // The standard's surface azimuth: 0 facing south, + east, - west.
  const SenoCoseno gamma = sincos_gradi(180.0L - s.orientamento);
  const long double sb = beta.seno, cb = beta.coseno, sg = gamma.seno, cg = gamma.coseno;
  const long double cos_theta = c.sd_sp * cb - c.sd_cp * sb * cg + c.cd_cp * cb * c.cos_omega +
                                c.cd_sp * sb * cg * c.cos_omega + c.cd * sb * sg * c.sin_omega;
  const long double incidenza = std::max(0.0L, cos_theta);

  // A surface can face a sun that is below the horizon; there is no beam then. The circumsolar part of the
  // sky keeps the incidence as written: at dawn and dusk the sky is brightest toward the hidden sun.
  const long double diretta = c.sole_sopra ? c.dni * incidenza : 0.0L;
  const long double cielo =
      c.dhi * ((1.0L - c.f1) * (1.0L + cb) / 2.0L + c.f1 * incidenza / c.denominatore_circum + c.f2 * sb);
  const long double suolo = (c.dhi + c.dni * c.sin_alfa) * albedo * (1.0L - cb) / 2.0L;
  return diretta + cielo + suolo;
}

}  // namespace

PosizioneSole posizione_sole(std::int32_t giorno_anno, double ora_civile, const Stazione& stazione) {
  Trigonometria t;
  return posizione(giorno_anno, ora_civile, stazione, t);
}

PosizioneSole posizione_sole_ora(const OraMeteo& ora, const Stazione& stazione) {
  return posizione_sole(ora.giorno_anno, ora_media(ora), stazione);
}

double irradianza_totale(const PosizioneSole& sole, const Superficie& superficie, std::int32_t giorno_anno,
                         double dni, double dhi, double albedo) {
  if (buia(dni, dhi)) return 0;
  return irradianza_superficie(cielo_ora(sole, trigonometria(sole), giorno_anno, dni, dhi), superficie,
                               albedo);
}

double guadagno_solare(const std::vector<Apertura>& aperture, const OraMeteo& ora, const Stazione& stazione,
                       double albedo) {
  // A dark hour gives 0 on every surface, wherever the sun is.
  if (aperture.empty() || buia(ora.dni, ora.dhi)) return 0;
  Trigonometria t;
  const PosizioneSole sole = posizione(ora.giorno_anno, ora_media(ora), stazione, t);
  const CieloOra c = cielo_ora(sole, t, ora.giorno_anno, ora.dni, ora.dhi);
  long double somma = 0;
  for (const Apertura& a : aperture) {
    const double irradianza = irradianza_superficie(c, a.superficie, albedo);
    somma += static_cast<long double>(a.area) * irradianza;
  }
  return somma;
}

}  // namespace quorvex
