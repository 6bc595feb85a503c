// Weather files: the two shipped files read whole; a year made here read field by field, with the tolerances
// of real files (byte-order mark, CR LF, Latin-1 header, 29 February, short records, humidity above 100,
// missing irradiation); every refusal with its exact one-line message.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.h"
#include "files/weather.h"

namespace {

using quorvex::AnnoMeteo;
using quorvex::OraMeteo;
using Cartella = quorvex_test::CartellaDiProva;

// A weather file made in the test, as its lines (without line ends).
struct FileMeteo {
  std::vector<std::string> righe;

  // The reference lets a case overwrite or edit the line in place. `at` throws for a line past the
  // end, and also for n = 0, where n - 1 wraps to the largest size_t. Inserting or erasing lines
  // afterwards can leave the reference dangling.
  std::string& riga(std::size_t n) { return righe.at(n - 1); }  // line n, from 1 as messages count
  // The last line gets its line end too, so a text without a final one has to be cut afterwards.
  // Going through std::string keeps NUL bytes inside a line, which one of the refusals needs.
  QByteArray testo(const std::string& a_capo = "\n") const {
    std::string t;
    for (const std::string& r : righe) t += r + a_capo;
    return QByteArray::fromStdString(t);
  }
};

// The values of the k-th hour (from 0) of the made year: each field a different function of the hour, so that
// a field read from the wrong column or a record read twice shows.
// The dry bulb in tenths, divided once: the division rounds to the double nearest the decimal, as the reading
// of the written "%.1f" does.
double t_bs_di(std::size_t k) {
  return (static_cast<int>(k % 400) - 100) / 10.0;
}
int ur_di(std::size_t k) {
  return 20 + static_cast<int>(k % 80);
}
// The irradiations stay within what the sky can give at night too (global 100, diffuse 50 W/m2), so that
// the reader takes every one as written.
int ghi_di(std::size_t k) {
  return static_cast<int>(k % 100);
}
int dni_di(std::size_t k) {
  return static_cast<int>(k * 7 % 900);
}
int dhi_di(std::size_t k) {
  return static_cast<int>(k * 3 % 50);
}

const char* const intestazione_di_prova[] = {
    "LOCATION,Prova,-,ITA,TEST,123456,45.50,12.33,1.0,10.0",
    ("DESIGN CONDITIONS,1,Climate Design Data 2009 ASHRAE Handbook,,Heating,1,-4,-2.8,-11,1.5,Cooling,7,8.8,"
     "31.1,23.5,29.9,23,Extremes,9.5,7.6"),  // one line, continued
    "TYPICAL/EXTREME PERIODS,0",
    "GROUND TEMPERATURES,0",
    "HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0",
    "COMMENTS 1,made by the test",
    "COMMENTS 2,",
    "DATA PERIODS,1,1,Data,Sunday, 1/ 1,12/31",
};

// A whole year: 8760 records, or 8784 with 29 February. The year column holds 1999 even with 29 February, as
// typical years mix years; the minute column 60, as some sources write it.
FileMeteo anno_di_prova(bool bisestile = false) {
  FileMeteo f;
  for (const char* r : intestazione_di_prova) f.righe.emplace_back(r);
  // February is the one difference between the two years. From 1 March on, the same date stands 24
  // records later in the leap year and so carries other values.
  const int giorni[] = {31, bisestile ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counts hours through the whole year and is not reset by day or month, so each record's values
  // follow from its position alone and the tests can work them out again from the index.
  std::size_t k = 0;
  for (int m = 1; m <= 12; ++m) {
    for (int g = 1; g <= giorni[m - 1]; ++g) {
      for (int h = 1; h <= 24; ++h, ++k) {
        char r[256];
        // Writes 35 fields, the hour's values being fields 7, 9, 14, 15 and 16. Fields 11 and 12
        // hold 9999 although no hour is expected to be marked as missing irradiation, so a reader
        // that looked at them would show. The first ",999900" begins right after field 16; other
        // tests search for it to shorten a record there. The longest record fits well within the
        // 256 characters.
        std::snprintf(r, sizeof r,
                      "1999,%d,%d,%d,60,?9?9?9?9E0?9?9?9*9*9?9*9,%.1f,5.0,%d,101325,9999,9999,300,%d,%d,%d,"
                      "999900,999900,999900,99990,180,2.5,5,5,10.0,77777,9,999999999,0,0.0,0,88,0.2,0.0,1.0",
                      m, g, h, t_bs_di(k), ur_di(k), ghi_di(k), dni_di(k), dhi_di(k));
        f.righe.emplace_back(r);
      }
    }
  }
  return f;
}

// The line of the made year's record for month m, day g, hour h (no 29 February).
std::size_t riga_di(int m, int g, int h) {
  // Days before each month in a year of 365 days: 59 before March, for example, which is 31 + 28.
  const int prima[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return 8 + static_cast<std::size_t>((prima[m - 1] + g - 1) * 24 + h);
}

// Field n (from 1) of a record replaced by `valore`.
void metti_campo(std::string& riga, std::size_t n, const std::string& valore) {
  // Field 1 starts at the beginning of the record, with no comma to pass.
  std::size_t inizio = 0;
  // Passes n - 1 commas, leaving `inizio` on the first character of field n. The record must have
  // at least n fields.
  for (std::size_t k = 1; k < n; ++k) inizio = riga.find(',', inizio) + 1;
  const std::size_t fine = riga.find(',', inizio);
  // The last field has no comma after it, so there the replacement runs to the end of the line.
  // The commas around the field stay, and an empty `valore` gives an empty field rather than one
  // field fewer.
  riga.replace(inizio, fine == std::string::npos ? std::string::npos : fine - inizio, valore);
}

// For texts that must be accepted. A refusal is recorded as a failure together with the reader's
// message, and an empty year is returned so that the calling test goes on; tests that then walk
// the hours assert their count first. The name "w.epw" serves as the file name in messages.
AnnoMeteo letto(const QByteArray& testo) {
  QString errore;
  const std::optional<AnnoMeteo> anno = quorvex::meteo_da_testo(testo, QStringLiteral("w.epw"), &errore);
  EXPECT_TRUE(anno) << errore.toStdString();
  return anno.value_or(AnnoMeteo{});
}

// For texts that must be refused: returns the message for the caller to compare. A text that is
// read after all is recorded as a failure here.
std::string rifiuto(const QByteArray& testo) {
  QString errore;
  EXPECT_FALSE(quorvex::meteo_da_testo(testo, QStringLiteral("w.epw"), &errore));
  return errore.toStdString();
}

// Every hour of the made year as it was written, with its day of the year and weekday counted from Sunday
// 1 January.
TEST(Weather, MadeYearReadFieldByField) {
  for (const bool bisestile : {false, true}) {
    SCOPED_TRACE(bisestile ? "29 February" : "365 days");
    const AnnoMeteo anno = letto(anno_di_prova(bisestile).testo());
    ASSERT_EQ(bisestile ? 8784u : 8760u, anno.ore.size());
    for (std::size_t k = 0; k < anno.ore.size(); ++k) {
      const OraMeteo& o = anno.ore[k];
      SCOPED_TRACE(k);
      const int giorno_anno = static_cast<int>(k / 24) + 1;
      EXPECT_EQ(giorno_anno, o.giorno_anno);
      EXPECT_EQ((6 + giorno_anno - 1) % 7, o.giorno_settimana);
      EXPECT_EQ(static_cast<int>(k % 24) + 1, o.ora);
      EXPECT_EQ(t_bs_di(k), o.t_bs);
      EXPECT_EQ(ur_di(k), o.ur);
      EXPECT_EQ(ghi_di(k), o.ghi);
      EXPECT_EQ(dni_di(k), o.dni);
      EXPECT_EQ(dhi_di(k), o.dhi);
      EXPECT_FALSE(o.irradiazione_mancante);
    }
    // 29 February is day 60 of a leap year; 1 March follows it.
    const OraMeteo& marzo = anno.ore[(bisestile ? 60 : 59) * std::size_t{24}];
    EXPECT_EQ(3, marzo.mese);
    EXPECT_EQ(1, marzo.giorno);
    EXPECT_EQ(bisestile ? 61 : 60, marzo.giorno_anno);
    EXPECT_EQ(12, anno.ore.back().mese);
    EXPECT_EQ(31, anno.ore.back().giorno);
    EXPECT_EQ(24, anno.ore.back().ora);
  }
}

TEST(Weather, StationAndDesignConditions) {
  const AnnoMeteo anno = letto(anno_di_prova().testo());
  EXPECT_EQ("Prova", anno.stazione.citta);
  EXPECT_EQ("-", anno.stazione.regione);
  EXPECT_EQ("ITA", anno.stazione.paese);
  EXPECT_EQ("TEST", anno.stazione.fonte);
  EXPECT_EQ("123456", anno.stazione.wmo);
  EXPECT_EQ(45.5, anno.stazione.latitudine);
  EXPECT_EQ(12.33, anno.stazione.longitudine);
  EXPECT_EQ(1.0, anno.stazione.fuso);
  EXPECT_EQ(10.0, anno.stazione.altitudine);
  // Fatal, because the optional is dereferenced below.
  ASSERT_TRUE(anno.progetto);
  EXPECT_EQ(-4, anno.progetto->t_inv_996);
  EXPECT_EQ(31.1, anno.progetto->t_est_04);
  EXPECT_EQ(23.5, anno.progetto->t_bu_04);
}

// The design conditions are found by their words, wherever the layout puts them.
TEST(Weather, DesignConditionsByKeyword) {
  struct Caso {
    const char* nota;
    std::function<void(FileMeteo&)> cambia;
    // In order: heating dry bulb, cooling dry bulb, cooling wet bulb. No value means that the file
    // must still be read, but without design conditions.
    std::optional<std::array<double, 3>> attese;
  };
  // In each layout the heating value is the second field after its word, and the two cooling
  // values are the third and fourth after theirs; what changes is where the words stand. In the
  // case "0,,Heating" the word has no values behind it and there is no "Cooling", which would be
  // refused after a count of 1, so acceptance shows that the 0 ends the reading.
  const Caso casi[] = {
      {"a field more before Heating and inside both groups (a later layout)",
       [](FileMeteo& f) {
         f.riga(2) =
             "DESIGN CONDITIONS,1,Climate Design Data 2021 ASHRAE "
             "Handbook,,,Heating,1,-3.9,-2.8,Cooling,7,8.8,"
             "30.9,22.9,29.9,Extremes,9.5";
       },
       std::array<double, 3>{-3.9, 30.9, 22.9}},
      {"Cooling before Heating, no Extremes, the words in capitals",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,1,x,,COOLING,7,8.8,33.3,23.7,HEATING,1,-20"; },
       std::array<double, 3>{-20, 33.3, 23.7}},
      {"on line 4 instead of line 2", [](FileMeteo& f) { std::swap(f.riga(2), f.riga(4)); },
       std::array<double, 3>{-4, 31.1, 23.5}},
      {"none", [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,0"; }, std::nullopt},
      {"none, and what follows the 0 is not read",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,0,,Heating"; }, std::nullopt},
      {"no DESIGN CONDITIONS line", [](FileMeteo& f) { f.riga(2) = "COMMENTS 0,no design conditions"; },
       std::nullopt},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    // A fresh year for each case, so that one edit does not carry over into the next.
    FileMeteo f = anno_di_prova();
    c.cambia(f);
    const AnnoMeteo anno = letto(f.testo());
    ASSERT_EQ(c.attese.has_value(), anno.progetto.has_value());
    // Without expected values the presence check above was the whole test, and there is nothing to
    // dereference.
    if (!c.attese) continue;
    EXPECT_EQ((*c.attese)[0], anno.progetto->t_inv_996);
    EXPECT_EQ((*c.attese)[1], anno.progetto->t_est_04);
    EXPECT_EQ((*c.attese)[2], anno.progetto->t_bu_04);
  }
}

// What real files carry and the reader takes without changing a value.
TEST(Weather, ToleratedForms) {
  const AnnoMeteo base = letto(anno_di_prova().testo());
  struct Caso {
    const char* nota;
    std::function<QByteArray()> testo;
  };
  const Caso casi[] = {
      {"byte-order mark", [] { return "\xEF\xBB\xBF" + anno_di_prova().testo(); }},
      {"CR LF line ends", [] { return anno_di_prova().testo("\r\n"); }},
      {"no line end after the last record",
       [] {
         QByteArray t = anno_di_prova().testo();
         t.chop(1);
         return t;
       }},
      {"blank lines after the last record", [] { return anno_di_prova().testo() + "\n \r\n\t\n"; }},
      {"records of the older layout's 32 fields among those of 35",
       [] {
         FileMeteo f = anno_di_prova();
         for (std::size_t n = 9; n < f.righe.size(); n += 2) {
           f.righe[n].resize(f.righe[n].rfind(",0.2,0.0,1.0"));  // ends after field 32
         }
         return f.testo();
       }},
      {"the weekday in small letters, a year after the dates, a + sign, spaces around numbers",
       [] {
         FileMeteo f = anno_di_prova();
         f.riga(8) = "DATA PERIODS, 1 ,1,Data, sunday ,1/1/1999, 12 / 31 ";
         f.riga(1) = "LOCATION,Prova,-,ITA,TEST,123456,+45.50, 12.33 ,+1.0,10.0";
         return f.testo();
       }},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    const AnnoMeteo anno = letto(c.testo());
    ASSERT_EQ(base.ore.size(), anno.ore.size());
    for (std::size_t k = 0; k < anno.ore.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(base.ore[k].t_bs, anno.ore[k].t_bs);
      EXPECT_EQ(base.ore[k].ur, anno.ore[k].ur);
      EXPECT_EQ(base.ore[k].ghi, anno.ore[k].ghi);
      EXPECT_EQ(base.ore[k].giorno_settimana, anno.ore[k].giorno_settimana);
    }
    EXPECT_EQ(base.stazione.latitudine, anno.stazione.latitudine);
    EXPECT_EQ(base.stazione.longitudine, anno.stazione.longitudine);
    EXPECT_EQ(base.stazione.fuso, anno.stazione.fuso);
  }
}

// The weekday of 1 January, in any case, numbers the days from 0 Monday to 6 Sunday.
TEST(Weather, WeekdaysFromTheStartDay) {
  const std::pair<const char*, int> giorni[] = {{"Monday", 0},   {"tuesday", 1}, {"WEDNESDAY", 2},
                                                {"Thursday", 3}, {"Friday", 4},  {"Saturday", 5},
                                                {"Sunday", 6}};
  for (const auto& [nome, numero] : giorni) {
    SCOPED_TRACE(nome);
    FileMeteo f = anno_di_prova();
    f.riga(8) = std::string("DATA PERIODS,1,1,Data,") + nome + ",1/1,12/31";
    const AnnoMeteo anno = letto(f.testo());
    ASSERT_EQ(8760u, anno.ore.size());
    EXPECT_EQ(numero, anno.ore.front().giorno_settimana);
    EXPECT_EQ(numero, anno.ore[23].giorno_settimana);                   // the whole day
    EXPECT_EQ((numero + 1) % 7, anno.ore[24].giorno_settimana);         // the next
    EXPECT_EQ(numero, anno.ore[7 * std::size_t{24}].giorno_settimana);  // a week on
    EXPECT_EQ(numero, anno.ore.back().giorno_settimana);  // 365 days: 31 December is the same weekday
  }
}

// The header text in UTF-8 stays as it is; in Latin-1 it is shown as UTF-8.
TEST(Weather, LatinOneHeaderShownAsUtf8) {
  // The byte FC alone is the letter in Latin-1 and is not valid UTF-8; C3 BC is the same letter in
  // UTF-8. Both must come out as C3 BC: converting the second as if it were Latin-1 would turn one
  // letter into two.
  for (const char* citta : {"Z\xFCrich", "Z\xC3\xBCrich"}) {
    FileMeteo f = anno_di_prova();
    f.riga(1) = std::string("LOCATION,") + citta + ",ZH,CHE,SRC,066600,47.38,8.57,1.0,556.0";
    EXPECT_EQ("Z\xC3\xBCrich", letto(f.testo()).stazione.citta);
  }
}

// Humidity above 100 counts as 100; missing (9999 and above), negative or impossible (above what the sky can
// give at the hour's sun) irradiation counts as 0 and marks its hour, and only that hour.
TEST(Weather, CutHumidityAndMissingIrradiation) {
  struct Caso {
    std::size_t campo;
    const char* valore;
    double ur, ghi, dni, dhi;
  };
  // The hour of 1 January 13:00, whose written values are ur 32, ghi 12, dni 84, dhi 36.
  const Caso casi[] = {
      {9, "100", 100, 12, 84, 36},
      {9, "104.5", 100, 12, 84, 36},
      {9, "110", 100, 12, 84, 36},
      {9, "998.9", 100, 12, 84, 36},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.valore);
    FileMeteo f = anno_di_prova();
    metti_campo(f.riga(riga_di(1, 1, 13)), c.campo, c.valore);
    const OraMeteo o = letto(f.testo()).ore[12];
    EXPECT_EQ(c.ur, o.ur);
    EXPECT_FALSE(o.irradiazione_mancante);
  }
  const std::pair<std::size_t, const char*> mancanti[] = {
      {14, "9999"}, {15, "99999"}, {16, "-1"}, {14, "-0.5"}};
  for (const auto& [campo, valore] : mancanti) {
    SCOPED_TRACE(std::to_string(campo) + " " + valore);
    FileMeteo f = anno_di_prova();
    metti_campo(f.riga(riga_di(1, 1, 13)), campo, valore);
    const AnnoMeteo anno = letto(f.testo());
    const OraMeteo& o = anno.ore[12];
    EXPECT_EQ(campo == 14 ? 0 : 12, o.ghi);
    EXPECT_EQ(campo == 15 ? 0 : 84, o.dni);
    EXPECT_EQ(campo == 16 ? 0 : 36, o.dhi);
    EXPECT_TRUE(o.irradiazione_mancante);
    EXPECT_EQ(1, std::count_if(anno.ore.begin(), anno.ore.end(),
                               [](const OraMeteo& h) { return h.irradiazione_mancante; }));
  }
  // More than the sun can deliver counts as missing too. 1 January's extraterrestrial irradiance is
  // 1370 (1 + 0.033 cos(2 pi / 365)) = 1415.2 W/m2, which bounds the direct normal: the bound itself is no
  // fault, a tenth above it is. The sky's light follows the sun's height: at 45.5 N the sun of 1 January
  // culminates within 12-13 h at 21.5 degrees (mu = sin 21.5 = 0.366, mu^1.2 = 0.30), so the hour may have
  // at most 0.95 x 1415.2 x 0.30 + 50 = 452 W/m2 of diffuse and 1.5 x 1415.2 x 0.30 + 100 = 735 of global.
  struct Impossibile {
    std::size_t campo;
    const char* valore;
    bool impossibile;
  };
  const Impossibile impossibili[] = {{15, "1415.1", false}, {15, "1415.3", true}, {16, "1500", true},
                                     {14, "9998", true},    {16, "1000", true},   {16, "420", false},
                                     {16, "490", true},     {14, "700", false},   {14, "780", true}};
  for (const Impossibile& c : impossibili) {
    SCOPED_TRACE(std::to_string(c.campo) + " " + c.valore);
    FileMeteo f = anno_di_prova();
    metti_campo(f.riga(riga_di(1, 1, 13)), c.campo, c.valore);
    const OraMeteo o = letto(f.testo()).ore[12];
    const double scritto = std::stod(c.valore);
    EXPECT_EQ(c.campo == 14 ? (c.impossibile ? 0 : scritto) : 12, o.ghi);
    EXPECT_EQ(c.campo == 15 ? (c.impossibile ? 0 : scritto) : 84, o.dni);
    EXPECT_EQ(c.campo == 16 ? (c.impossibile ? 0 : scritto) : 36, o.dhi);
    EXPECT_EQ(c.impossibile, o.irradiazione_mancante);
    EXPECT_EQ(c.impossibile, o.irradiazione_impossibile);
  }
  // A written -0 is no missing value.
  FileMeteo f = anno_di_prova();
  metti_campo(f.riga(riga_di(1, 1, 13)), 14, "-0");
  const OraMeteo o = letto(f.testo()).ore[12];
  EXPECT_FALSE(o.irradiazione_mancante);
  EXPECT_FALSE(std::signbit(o.ghi));
}

// Every refusal names the file, the line and what is wrong, in one line.
TEST(Weather, RefusalsSayLineAndWhat) {
  struct Caso {
    const char* messaggio;  // after "w.epw: "
    std::function<void(FileMeteo&)> cambia;
  };
  const auto campo = [](int m, int g, int h, std::size_t n, std::string v) {
    return [=](FileMeteo& f) { metti_campo(f.riga(riga_di(m, g, h)), n, v); };
  };
  const Caso casi[] = {
      // The header.
      {"line 1: the LOCATION line has 5 fields; it needs 10 (LOCATION, city, region, country, source, "
       "station "
       "number, latitude, longitude, time zone, elevation)",
       [](FileMeteo& f) { f.riga(1) = "LOCATION,Prova,-,ITA,TEST"; }},
      {"line 1: field 7 (latitude) is not a number: \"north\"",
       [](FileMeteo& f) { f.riga(1) = "LOCATION,Prova,-,ITA,TEST,123456,north,12.33,1.0,10.0"; }},
      {"line 1: field 7 (latitude) is not within -90 ... 90: \"91\"",
       [](FileMeteo& f) { f.riga(1) = "LOCATION,Prova,-,ITA,TEST,123456,91,12.33,1.0,10.0"; }},
      {"line 1: field 8 (longitude) is not within -180 ... 180: \"-180.5\"",
       [](FileMeteo& f) { f.riga(1) = "LOCATION,Prova,-,ITA,TEST,123456,45,-180.5,1.0,10.0"; }},
      {"line 1: field 9 (time zone) is not within -12 ... 14: \"15\"",
       [](FileMeteo& f) { f.riga(1) = "LOCATION,Prova,-,ITA,TEST,123456,45,12,15,10.0"; }},
      {"line 1: field 10 (elevation) is not a number: \"inf\"",
       [](FileMeteo& f) { f.riga(1) = "LOCATION,Prova,-,ITA,TEST,123456,45,12,1,inf"; }},
      {"line 4: the file ends within its 8 header lines", [](FileMeteo& f) { f.righe.resize(4); }},
      {"line 8: the eighth header line must be DATA PERIODS, not "
       "\"1999,1,1,1,60,?9?9?9?9E0?9?9?9*9*9?9*9,-...\"",
       [](FileMeteo& f) { f.righe.erase(f.righe.begin() + 6); }},
      {"line 4: a second DESIGN CONDITIONS line", [](FileMeteo& f) { f.riga(4) = f.riga(2); }},
      {"line 2: the DESIGN CONDITIONS line gives no number of conditions (0 for none)",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS"; }},
      {"line 2: field 2 (number of design conditions) is not a whole number: \"one\"",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,one"; }},
      {"line 2: the DESIGN CONDITIONS line has no field \"Cooling\"",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,1,x,,Heating,1,-4,-2.8,Extremes,1"; }},
      {"line 2: the DESIGN CONDITIONS line has no field \"Heating\"",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,1,x,,Cooling,7,8.8,31.1,23.5"; }},
      {"line 2: the Heating design conditions stop before their 99.6 % dry bulb",
       [](FileMeteo& f) { f.riga(2) = "DESIGN CONDITIONS,1,x,,Heating,1,Cooling,7,8.8,31.1,23.5"; }},
      {"line 2: the Cooling design conditions stop before their 0.4 % mean coincident wet bulb",
       [](FileMeteo& f) {
         f.riga(2) = "DESIGN CONDITIONS,1,x,,Heating,1,-4,Cooling,7,8.8,31.1,Extremes,23.5";
       }},
      {"line 2: field 13 (cooling mean coincident wet bulb 0.4 %) is not a number: \"\"",
       [](FileMeteo& f) {
         f.riga(2) = "DESIGN CONDITIONS,1,x,,Heating,1,-4,-2.8,Cooling,7,8.8,31.1,,Extremes";
       }},
      {"line 8: the DATA PERIODS line has 6 fields; it needs 7 (DATA PERIODS, number of periods, records per "
       "hour, name, start weekday, start date, end date)",
       [](FileMeteo& f) { f.riga(8) = "DATA PERIODS,1,1,Data,Sunday, 1/ 1"; }},
      {"line 8: 2 data periods; a weather year is read from a file of one",
       [](FileMeteo& f) { f.riga(8) = "DATA PERIODS,2,1,Winter,Sunday,1/1,3/31,Summer,Sunday,4/1,12/31"; }},
      {"line 8: 4 records per hour; a weather year is read from one record per hour",
       [](FileMeteo& f) { f.riga(8) = "DATA PERIODS,1,4,Data,Sunday,1/1,12/31"; }},
      {"line 8: field 5 (start weekday) is not a weekday (Sunday, Monday ... Saturday): \"Sun\"",
       [](FileMeteo& f) { f.riga(8) = "DATA PERIODS,1,1,Data,Sun,1/1,12/31"; }},
      {"line 8: field 6 (start date) is not 1/1, 1 January: \" 7/ 1\"",
       [](FileMeteo& f) { f.riga(8) = "DATA PERIODS,1,1,Data,Sunday, 7/ 1,12/31"; }},
      {"line 8: field 7 (end date) is not 12/31, 31 December: \"6/30\"",
       [](FileMeteo& f) { f.riga(8) = "DATA PERIODS,1,1,Data,Sunday,1/1,6/30"; }},
      // The order of the records.
      {"line 8: no hourly records after the header", [](FileMeteo& f) { f.righe.resize(8); }},
      {"line 9: the first record is month 7 day 1 hour 1; a weather year starts at month 1 day 1 hour 1",
       [](FileMeteo& f) {
         f.righe.erase(f.righe.begin() + 8,
                       f.righe.begin() + static_cast<std::ptrdiff_t>(riga_di(6, 30, 24)));
       }},
      {"line 9: the first record is month 1 day 1 hour 0; a weather year starts at month 1 day 1 hour 1",
       campo(1, 1, 1, 4, "0")},
      {"line 10: a second record for month 1 day 1 hour 1 (one record per hour)", campo(1, 1, 2, 4, "1")},
      {"line 15: expected the record of month 1 day 1 hour 7, found month 1 day 1 hour 8 (one record per "
       "hour, "
       "in order)",
       [](FileMeteo& f) {
         f.righe.erase(f.righe.begin() + static_cast<std::ptrdiff_t>(riga_di(1, 1, 7)) - 1);
       }},
      {"line 33: expected the record of month 1 day 2 hour 1, found month 1 day 2 hour 25 (one record per "
       "hour, "
       "in order)",
       campo(1, 2, 1, 4, "25")},
      {"line 1425: expected the record of month 3 day 1 hour 1 (or month 2 day 29 hour 1), found month 2 day "
       "30 "
       "hour 1 (one record per hour, in order)",
       [](FileMeteo& f) {
         metti_campo(f.riga(riga_di(3, 1, 1)), 2, "2");
         metti_campo(f.riga(riga_di(3, 1, 1)), 3, "30");
       }},
      {"line 8767: the records end at month 12 day 31 hour 23; a year runs to month 12 day 31 hour 24",
       [](FileMeteo& f) { f.righe.pop_back(); }},
      {"line 8769: a record after month 12 day 31 hour 24, the year's last",
       [](FileMeteo& f) { f.righe.push_back(f.righe.back()); }},
      {"line 100: an empty line among the records",
       [](FileMeteo& f) { f.righe.insert(f.righe.begin() + 99, " "); }},
      {"line 20: 15 fields; a record has 35 (32 in the older layout)",
       [](FileMeteo& f) {
         std::string& r = f.riga(20);
         r.resize(r.find(",999900"));
         r.resize(r.rfind(','));  // without field 16
       }},
      // A decimal comma shifts every later field, a tail of megabytes follows the last one, the last record
      // is cut in its middle: once all read as records.
      {"line 20: 36 fields; a record has 35 (32 in the older layout)", campo(1, 1, 12, 7, "7,2")},
      {"line 20: 34 fields; a record has 35 (32 in the older layout)",
       [](FileMeteo& f) { f.riga(20).resize(f.riga(20).rfind(',')); }},
      {"line 20: a record of 1025 bytes; a record has at most 1024",
       [](FileMeteo& f) { f.riga(20).resize(1025, '0'); }},
      {"line 8768: 18 fields; a record has 35 (32 in the older layout)",
       [](FileMeteo& f) {
         std::string& r = f.righe.back();
         r.resize(r.find(",999900,999900,99990") + 14);
       }},
      {"line 9: field 2 (month) is not a whole number: \"1.0\"", campo(1, 1, 1, 2, "1.0")},
      {"line 9: field 3 (day) is not a whole number: \"\"", campo(1, 1, 1, 3, "")},
      // The values.
      {"line 20: field 7 (dry bulb) holds the missing-value code: \"99.9\"", campo(1, 1, 12, 7, "99.9")},
      {"line 20: field 7 (dry bulb) holds the missing-value code: \"120\"", campo(1, 1, 12, 7, "120")},
      {"line 20: field 7 (dry bulb) is not a number: \"7;2\"", campo(1, 1, 12, 7, "7;2")},
      {"line 20: field 7 (dry bulb) is not a number: \"nan\"", campo(1, 1, 12, 7, "nan")},
      {"line 20: field 7 (dry bulb) is not a number: \"0x10\"", campo(1, 1, 12, 7, "0x10")},
      {"line 20: field 9 (relative humidity) holds the missing-value code: \"999\"",
       campo(1, 1, 12, 9, "999")},
      {"line 20: field 9 (relative humidity) is negative: \"-1\"", campo(1, 1, 12, 9, "-1")},
      {"line 20: field 14 (global horizontal irradiation) is not a number: \"n/a\"",
       campo(1, 1, 12, 14, "n/a")},
      {"line 20: field 15 (direct normal irradiation) is not a number: \"1e999\"",
       campo(1, 1, 12, 15, "1e999")},
      {"line 20: field 16 (diffuse horizontal irradiation) is not a number: \"\"", campo(1, 1, 12, 16, "")},
      // The file's text in a message: control characters escaped, long texts cut.
      {"line 20: field 7 (dry bulb) is not a number: \"7.2\\r\\x01\\t\\x7f\\x80\\x00\"",
       campo(1, 1, 12, 7, std::string("7.2\r\x01\t\x7f\xC2\x80\0", 10))},
      {"line 20: field 7 (dry bulb) is not a number: \"7\\u2028\\u20292\"",
       campo(1, 1, 12, 7, "7\u2028\u20292")},
      {"line 20: field 7 (dry bulb) is not a number: \"abcdefghijabcdefghijabcdefghijabcdefghi...\"",
       campo(1, 1, 12, 7, "abcdefghijabcdefghijabcdefghijabcdefghi\U0001F600")},  // no half character
      {"line 20: field 7 (dry bulb) is not a number: \"abcdefghijabcdefghijabcdefghijabcdefghij...\"",
       campo(1, 1, 12, 7, "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij")},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.messaggio);
    FileMeteo f = anno_di_prova();
    c.cambia(f);
    EXPECT_EQ(std::string("w.epw: ") + c.messaggio, rifiuto(f.testo()));
  }
}

// What is no weather file is refused in one line before any line is read.
TEST(Weather, NotAWeatherFile) {
  const std::string utf16 = "w.epw: UTF-16 text; save the weather file as UTF-8 or ASCII";
  const std::string no_location = "w.epw: not a weather file (no LOCATION line)";
  // LOCATION must be the whole first word of the first line: "LOCATIONS" is refused, and so is a
  // complete file with one line put before it. UTF-16 must be told in both byte orders, with the
  // mark (FF FE or FE FF) and without it, where the NUL beside each ASCII letter remains as the
  // sign. Those literals give their length because they contain NULs.
  const std::pair<QByteArray, std::string> casi[] = {
      {QByteArray(), no_location},
      {QByteArray("\n"), no_location},
      {QByteArray("{\"t-esterna\": 30}\n"), no_location},
      {QByteArray("nome,occupanti\nSala,2\n"), no_location},
      {"COMMENTS 1,x\n" + anno_di_prova().testo(), no_location},
      {QByteArray("LOCATIONS,Prova\n"), no_location},
      {QByteArray("\xFF\xFEL\0O\0", 6), utf16},
      {QByteArray("\xFE\xFF\0L\0O", 6), utf16},
      {QByteArray("L\0O\0C\0", 6), utf16},
      {QByteArray("\0L\0O\0C", 6), utf16},
  };
  for (const auto& [testo, messaggio] : casi) {
    SCOPED_TRACE(messaggio);
    EXPECT_EQ(messaggio, rifiuto(testo));
  }
}

// Above 64 MiB a file is refused by its size, whether read from a file or given as bytes; at 64 MiB it is
// read.
TEST(Weather, LargerThan64MiB) {
  // 64 * 2^20 = 67108864 bytes, the largest size still read.
  const qint64 limite = qint64{64} << 20;
  EXPECT_EQ("w.epw: larger than 64 MiB, not a weather file", rifiuto(QByteArray(limite + 1, ' ')));
  // At exactly the limit the complaint is about the missing LOCATION line, which shows that the
  // size was accepted and the contents looked at.
  EXPECT_EQ("w.epw: not a weather file (no LOCATION line)", rifiuto(QByteArray(limite, ' ')));

  Cartella cartella;
  const std::string file = cartella.scrivi("grande.epw", "");
  // The file has to exist before it can be resized, hence the empty one written first. One byte
  // above the limit is the smallest size that must be refused.
  std::filesystem::resize_file(file, static_cast<std::uintmax_t>(limite) + 1);  // sparse: no 64 MiB written
  QString errore;
  EXPECT_FALSE(quorvex::leggi_meteo(QString::fromStdString(file), &errore));
  EXPECT_EQ(file + ": larger than 64 MiB, not a weather file", errore.toStdString());
}

// A file's messages start with its name as given; a file that cannot be read gives the system's reason.
TEST(Weather, FileMessagesNameTheFile) {
  Cartella cartella;
  FileMeteo f = anno_di_prova();
  f.righe.pop_back();
  const std::string file = cartella.scrivi("corto.epw", f.testo().toStdString());
  QString errore;
  EXPECT_FALSE(quorvex::leggi_meteo(QString::fromStdString(file), &errore));
  EXPECT_EQ(
      file +
          ": line 8767: the records end at month 12 day 31 hour 23; a year runs to month 12 day 31 hour 24",
      errore.toStdString());

  // Empties the message of the first refusal, so that the text compared next can come from the
  // second call alone.
  errore.clear();
  EXPECT_FALSE(quorvex::leggi_meteo(QString::fromStdString(cartella.path + "/nessuno.epw"), &errore));
  // The expected reason is the system's English text for a missing file.
  EXPECT_EQ(cartella.path + "/nessuno.epw: No such file or directory", errore.toStdString());
}

// The two shipped files read whole. The sums, the counts and the hour of 15 July at 13:00 were taken from the
// files with awk (fields 7, 9, 14, 15, 16 of the records); the station and the design conditions are their
// headers'.
TEST(Weather, ShippedFilesReadWhole) {
  struct Caso {
    const char* file;
    quorvex::Stazione stazione;
    quorvex::CondizioniProgettoMeteo progetto;
    double somma_ghi, somma_dni, somma_dhi;  // [Wh/m2] over the year
    // The hour of 15 July: dry bulb, relative humidity, then the irradiations of fields 14, 15 and
    // 16. One hour checked by value complements the sums, which would not notice records in the
    // wrong order.
    double t_bs_luglio, ur_luglio, ghi_luglio, dni_luglio, dhi_luglio;
  };
  // The values are given by position. The station is city, region, country, source, station
  // number, latitude, longitude, time zone and elevation; the design conditions are heating dry
  // bulb, cooling dry bulb and cooling wet bulb.
  const Caso casi[] = {
      {"ITA_Venezia-Tessera.161050_IGDG.epw",
       {"Venezia-Tessera", "-", "ITA", "IGDG", "161050", 45.50, 12.33, 1.0, 10.0},
       {-4, 31.1, 23.5},
       1102152,
       802615,
       584928,
       29.6,
       55,
       692,
       387,
       342},
      {"USA_IL_Chicago-OHare.725300_TMY3.epw",
       {"Chicago Ohare Intl Ap", "IL", "USA", "TMY3", "725300", 41.98, -87.92, -6.0, 201.0},
       {-20, 33.3, 23.7},
       1406646,
       1294257,
       660253,
       31.7,
       59,
       800,
       497,
       337},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.file);
    QString errore;
    const auto anno =
        quorvex::leggi_meteo(QStringLiteral(QUORVEX_EXAMPLES "/") + QString::fromUtf8(c.file), &errore);
    // Fatal, with the reader's message, because everything below dereferences the year.
    ASSERT_TRUE(anno) << errore.toStdString();
    EXPECT_EQ(c.stazione.citta, anno->stazione.citta);
    EXPECT_EQ(c.stazione.regione, anno->stazione.regione);
    EXPECT_EQ(c.stazione.paese, anno->stazione.paese);
    EXPECT_EQ(c.stazione.fonte, anno->stazione.fonte);
    EXPECT_EQ(c.stazione.wmo, anno->stazione.wmo);
    EXPECT_EQ(c.stazione.latitudine, anno->stazione.latitudine);
    EXPECT_EQ(c.stazione.longitudine, anno->stazione.longitudine);
    EXPECT_EQ(c.stazione.fuso, anno->stazione.fuso);
    EXPECT_EQ(c.stazione.altitudine, anno->stazione.altitudine);
    ASSERT_TRUE(anno->progetto);
    EXPECT_EQ(c.progetto.t_inv_996, anno->progetto->t_inv_996);
    EXPECT_EQ(c.progetto.t_est_04, anno->progetto->t_est_04);
    EXPECT_EQ(c.progetto.t_bu_04, anno->progetto->t_bu_04);

    // Fatal, because the hour of July is taken by index further down.
    ASSERT_EQ(8760u, anno->ore.size());
    // A record skipped, read twice or read from a neighbouring column would change these sums,
    // unless its values happened to be equal.
    double ghi = 0, dni = 0, dhi = 0;
    for (const OraMeteo& o : anno->ore) {
      ghi += o.ghi;
      dni += o.dni;
      dhi += o.dhi;
      EXPECT_FALSE(o.irradiazione_mancante);
    }
    EXPECT_EQ(c.somma_ghi, ghi);  // whole numbers: the sums are exact
    EXPECT_EQ(c.somma_dni, dni);
    EXPECT_EQ(c.somma_dhi, dhi);
    // 15 July, 13:00: day 196 of the year; both files start on a Sunday, so it is a Saturday.
    const OraMeteo& luglio = anno->ore[(196 - 1) * 24 + 12];
    EXPECT_EQ(7, luglio.mese);
    EXPECT_EQ(15, luglio.giorno);
    EXPECT_EQ(13, luglio.ora);
    // 181 days come before July, and 181 + 15 = 196. The element is therefore 195 * 24 + 12 =
    // 4692, hour 13 being the thirteenth of its day.
    EXPECT_EQ(196, luglio.giorno_anno);
    // From a Sunday start, (6 + 195) % 7 = 5, Saturday.
    EXPECT_EQ(5, luglio.giorno_settimana);
    EXPECT_EQ(c.t_bs_luglio, luglio.t_bs);
    EXPECT_EQ(c.ur_luglio, luglio.ur);
    EXPECT_EQ(c.ghi_luglio, luglio.ghi);
    EXPECT_EQ(c.dni_luglio, luglio.dni);
    EXPECT_EQ(c.dhi_luglio, luglio.dhi);
  }
}

}  // namespace
