// The apertures field: compass points in Italian and English, bearings and tilts, several items, both decimal
// symbols (injected, never a system locale), and an error naming the item for every kind of bad text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/report/conversions.h"
#include "core/year/aperture.h"

namespace quorvex {
namespace {

const Separators kDot{".", ","};    // an English machine
const Separators kComma{",", "."};  // an Italian machine

struct Attesa {
  double orientamento, inclinazione, area;
};

struct CasoValido {
  const char* testo;
  const Separators* separatori;
  std::vector<Attesa> attese;
};

TEST(LeggiAperture, AcceptedTexts) {
  // The values are the ones typed; compass points are the eight bearings 45 deg apart.
  const CasoValido casi[] = {
      {"", &kDot, {}},
      {"   ", &kDot, {}},
      {"S=2", &kDot, {{180, 90, 2}}},
      // Italian and English letters for the same points, in any case.
      {"N=1 NE=1 E=1 SE=1 S=1 SO=1 SW=1 O=1 W=1 NO=1 NW=1",
       &kDot,
       {{0, 90, 1},
        {45, 90, 1},
        {90, 90, 1},
        {135, 90, 1},
        {180, 90, 1},
        {225, 90, 1},
        {225, 90, 1},
        {270, 90, 1},
        {270, 90, 1},
        {315, 90, 1},
        {315, 90, 1}}},
      {"s=1 so=2 nW=3", &kDot, {{180, 90, 1}, {225, 90, 2}, {315, 90, 3}}},
      // Tilts: a roof light, a sloping roof, a soffit; spaces around and between the items.
      {"  S/0=1.5   E/30=0.25 W/180=3 ", &kDot, {{180, 0, 1.5}, {90, 30, 0.25}, {270, 180, 3}}},
      // Bearings in degrees, the bounds included, with decimals.
      {"0=1 360=1 187.5/45.5=2.75", &kDot, {{0, 90, 1}, {360, 90, 1}, {187.5, 45.5, 2.75}}},
      // The Italian decimal comma in every number.
      {"S=0,5 187,5/12,5=1,25", &kComma, {{180, 90, 0.5}, {187.5, 12.5, 1.25}}},
      // A zero area is an aperture that collects nothing; the conversion's own syntax (a sign, an exponent).
      {"S=0 E=+2 W=1e1", &kDot, {{180, 90, 0}, {90, 90, 2}, {270, 90, 10}}},
      // The largest area of one item, and an exponent that lands on it.
      {"S=10000 N=1e4", &kDot, {{180, 90, 10000}, {0, 90, 10000}}},
  };
  for (const CasoValido& c : casi) {
    SCOPED_TRACE(c.testo);
    std::string errore = "(untouched)";
    const std::optional<std::vector<Apertura>> aperture = leggi_aperture(c.testo, *c.separatori, &errore);
    ASSERT_TRUE(aperture.has_value()) << errore;
    EXPECT_EQ("(untouched)", errore);
    ASSERT_EQ(c.attese.size(), aperture->size());
    for (std::size_t i = 0; i < c.attese.size(); ++i) {
      EXPECT_EQ(c.attese[i].orientamento, (*aperture)[i].superficie.orientamento) << i;
      EXPECT_EQ(c.attese[i].inclinazione, (*aperture)[i].superficie.inclinazione) << i;
      EXPECT_EQ(c.attese[i].area, (*aperture)[i].area) << i;
    }
  }
}

struct CasoErrato {
  const char* testo;
  const Separators* separatori;
  const char* errore;
};

TEST(LeggiAperture, BadTextsNameTheItem) {
  const CasoErrato casi[] = {
      {"S2", &kDot, "aperture: \"S2\" is not ORIENTATION[/TILT]=AREA"},
      {"S=1 =2", &kDot, "aperture: \"=2\" is not ORIENTATION[/TILT]=AREA"},
      {"S=", &kDot, "aperture: \"S=\" is not ORIENTATION[/TILT]=AREA"},
      {"S=1=2", &kDot, "aperture: \"S=1=2\" is not ORIENTATION[/TILT]=AREA"},
      {"S/=2", &kDot, "aperture: \"S/=2\" is not ORIENTATION[/TILT]=AREA"},
      {"/90=2", &kDot, "aperture: \"/90=2\" is not ORIENTATION[/TILT]=AREA"},
      {"S/90/0=2", &kDot, "aperture: \"S/90/0=2\" is not ORIENTATION[/TILT]=AREA"},
      {"XY=2", &kDot, "aperture: unknown orientation \"XY\" in \"XY=2\""},
      {"S=1 SSE=2", &kDot, "aperture: unknown orientation \"SSE\" in \"SSE=2\""},
      // A bearing with the other decimal symbol is no number, so no orientation.
      {"187.5=2", &kComma, "aperture: unknown orientation \"187.5\" in \"187.5=2\""},
      {"400=2", &kDot, "aperture: bearing 400 in \"400=2\" is outside 0 ... 360"},
      {"-10=2", &kDot, "aperture: bearing -10 in \"-10=2\" is outside 0 ... 360"},
      {"S/200=2", &kDot, "aperture: tilt 200 in \"S/200=2\" is outside 0 ... 180"},
      {"S/-5=2", &kDot, "aperture: tilt -5 in \"S/-5=2\" is outside 0 ... 180"},
      {"S/x=2", &kDot, "aperture: tilt \"x\" in \"S/x=2\" is not a number"},
      {"S=-1", &kDot, "aperture: negative area in \"S=-1\""},
      {"S=-0,5", &kComma, "aperture: negative area in \"S=-0,5\""},
      // Digits are never grouped: the comma is no decimal symbol here, and no thousands separator either.
      {"S=1,5", &kDot, "aperture: area \"1,5\" in \"S=1,5\" is not a number"},
      {"S=1,500", &kDot, "aperture: area \"1,500\" in \"S=1,500\" is not a number"},
      {"S=1.500", &kComma, "aperture: area \"1.500\" in \"S=1.500\" is not a number"},
      {"S=two", &kDot, "aperture: area \"two\" in \"S=two\" is not a number"},
      {"S=1e999", &kDot, "aperture: area \"1e999\" in \"S=1e999\" is not a number"},
      // Areas a room cannot have, whose gain overflowed the balance to an infinite load counted as a good
      // hour; the bound itself is an area.
      {"S=1e308", &kDot, "aperture: area 1e308 in \"S=1e308\" is above 10000 m2"},
      {"S=2 E/30=10000,5", &kComma, "aperture: area 10000,5 in \"E/30=10000,5\" is above 10000 m2"},
      {"inf=1", &kDot, "aperture: unknown orientation \"inf\" in \"inf=1\""},
      {"S=inf", &kDot, "aperture: area \"inf\" in \"S=inf\" is not a number"},
      {"S=nan", &kDot, "aperture: area \"nan\" in \"S=nan\" is not a number"},
  };
  for (const CasoErrato& c : casi) {
    SCOPED_TRACE(c.testo);
    std::string errore;
    EXPECT_FALSE(leggi_aperture(c.testo, *c.separatori, &errore).has_value());
    EXPECT_EQ(c.errore, errore);
  }
}

TEST(LeggiAperture, ABadTextNeedsNoPlaceForItsMessage) {
  EXPECT_FALSE(leggi_aperture("S=-1", kDot, nullptr).has_value());
  EXPECT_TRUE(leggi_aperture("S=1", kDot, nullptr).has_value());
}

}  // namespace
}  // namespace quorvex
