// quorvex-calc --weather --massa: a year of a room with thermal mass as a user runs it. Its options and their
// errors, what its outputs add and that they agree with each other, a heavy room against a light one, the
// unit serving the ideal need, and the two test buildings of building energy programs, the light 600 and
// the heavy 900, on the Denver TMY3 year against the published ranges.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "pdf_text.h"
#include "table_lines.h"

namespace {

using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using Cartella = quorvex_test::CartellaDiProva;

const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";
const std::string denver = QUORVEX_EXAMPLES "/USA_CO_Denver.Intl.AP.725650_TMY3.epw";

// An office of 30 m2 in Venezia: two occupants, the opaque envelope, a south and an east window.
const std::vector<std::string>& ufficio = quorvex_test::stanza_con_vetri;
const std::vector<std::string> massa_ufficio = {"--sup-pavimento", "30",  "--ua-finestre", "9",
                                                "--ricambi",       "0.3", "--volume",      "81"};

using quorvex_test::celle;
using quorvex_test::con;
using quorvex_test::righe;

QJsonObject json_di(const std::string& file) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(file))).object();
}

TEST(YearMassa, OptionsOfTheMassAndTheirErrors) {
  const std::vector<std::string> anno = con({"--weather", venezia}, ufficio);
  struct Caso {
    const char* nome;
    std::vector<std::string> argomenti;
    std::string messaggio;
  };
  const Caso casi[] = {
      {"without a year", con({"--t-esterna", "30", "--occupanti", "2", "--massa", "media"}, massa_ufficio),
       "quorvex-calc: --massa needs --weather\n"},
      {"a floor without a year",
       {"--t-esterna", "30", "--occupanti", "2", "--sup-pavimento", "30"},
       "quorvex-calc: --sup-pavimento needs --weather\n"},
      {"unknown class", con(con(anno, {"--massa", "pesantissima"}), massa_ufficio),
       "quorvex-calc: invalid --massa 'pesantissima': expected a class (molto-leggera, leggera, media, "
       "pesante, molto-pesante) or CM/AM, C_m/A_f in kJ/(m2 K) and A_m/A_f, both above zero (e.g. "
       "42.2/2.95)\n"},
      {"zero mass area", con(con(anno, {"--massa", "42.2/0"}), massa_ufficio),
       "quorvex-calc: invalid --massa '42.2/0': expected a class (molto-leggera, leggera, media, pesante, "
       "molto-pesante) or CM/AM, C_m/A_f in kJ/(m2 K) and A_m/A_f, both above zero (e.g. 42.2/2.95)\n"},
      {"no floor", con(anno, {"--massa", "media"}),
       "quorvex-calc: --massa needs --sup-pavimento (the floor area, m2)\n"},
      {"a floor without a mass", con(anno, {"--sup-pavimento", "30"}),
       "quorvex-calc: --sup-pavimento needs --massa (the room's thermal mass)\n"},
      {"windows without a mass", con(anno, {"--ua-finestre", "9"}),
       "quorvex-calc: --ua-finestre needs --massa (the room's thermal mass)\n"},
      {"changes without a volume",
       con(anno, {"--massa", "media", "--sup-pavimento", "30", "--ricambi", "0.5"}),
       "quorvex-calc: --ricambi needs --volume (the air the changes refer to)\n"},
      {"a volume without changes", con(anno, {"--massa", "media", "--sup-pavimento", "30", "--volume", "81"}),
       "quorvex-calc: --volume needs --ricambi (the infiltration's air changes)\n"},
      {"negative floor", con(anno, {"--massa", "media", "--sup-pavimento", "-30"}),
       "quorvex-calc: invalid --sup-pavimento '-30': expected a number above zero [m2]\n"},
      {"floor not a number", con(anno, {"--massa", "media", "--sup-pavimento", "trenta"}),
       "quorvex-calc: invalid --sup-pavimento 'trenta': expected a number above zero [m2]\n"},
      {"negative windows", con(anno, {"--massa", "media", "--sup-pavimento", "30", "--ua-finestre", "-1"}),
       "quorvex-calc: invalid --ua-finestre '-1': expected a number not below zero [W/K]\n"},
      {"infinite changes",
       con(anno, {"--massa", "media", "--sup-pavimento", "30", "--ricambi", "inf", "--volume", "81"}),
       "quorvex-calc: invalid --ricambi 'inf': expected a number not below zero [1/h]\n"},
      {"surfaces smaller than the mass",
       con(anno, {"--massa", "media", "--sup-pavimento", "30", "--sup-interne", "50"}),
       "quorvex-calc: --massa: the room's mass: the internal surfaces (50 m2) are smaller than the mass's "
       "area "
       "(75 m2) with the windows' share (U*A / 9.1 = 0 m2)\n"},
      {"opaque envelope beyond the mass's coupling",
       con(con({"--weather", venezia},
               {"--occupanti", "2", "--u-medio", "5", "--sup-disp", "200", "--altre-fonti", "0"}),
           {"--massa", "media", "--sup-pavimento", "10"}),
       "quorvex-calc: --massa: the room's mass: the opaque U*A (1000 W/K) must be below the mass's coupling "
       "9.1 A_m (227.5 W/K)\n"},
      {"the rooms' years",
       {"--rooms", "r.csv", "--weather", venezia, "--massa", "media"},
       "quorvex-calc: --massa is for one room's year (--weather without --rooms)\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const auto p = esegui_calc(c.argomenti);
    EXPECT_EQ(2, p.status) << p.err;
    EXPECT_EQ(c.messaggio, p.err);
    EXPECT_EQ("", p.out);
  }
}

// One year of the office with mass: the hourly table, the JSON and the summary tell the same year, the need
// holds the air at the set-points, and the unit serves it.
TEST(YearMassa, TheOutputsOfAYearWithMassAgree) {
  Cartella d;
  const std::string orario = d.path + "/ore.csv", json = d.path + "/anno.json", rapporto = d.path + "/r.txt";
  const auto p = esegui_calc(con(con({"--weather", venezia, "--massa", "media", "--hourly", orario,
                                      "--results", json, "--report", rapporto},
                                     ufficio),
                                 massa_ufficio));
  ASSERT_EQ(0, p.status) << p.err;
  const std::vector<std::string> r = righe(leggi_file(orario));
  ASSERT_EQ(8761u, r.size());
  const std::vector<std::string> testata = celle(r[0]);
  ASSERT_EQ(21u, testata.size());
  EXPECT_EQ("t_aria_C", testata[18]);
  EXPECT_EQ("t_massa_C", testata[19]);
  EXPECT_EQ("fabbisogno_W", testata[20]);
  // The built-in basis: heating 20 °C by day and 15 °C by night, cooling 26 °C, day 8-20.
  long double risc = 0, raffr = 0;
  int ore_risc = 0, ore_raffr = 0, libere = 0;
  double picco_risc = 0;
  for (std::size_t i = 1; i < r.size(); ++i) {
    const std::vector<std::string> c = celle(r[i]);
    ASSERT_EQ(21u, c.size()) << r[i];
    const int ora = std::stoi(c[2]);
    const double t_aria = std::stod(c[18]), f = std::stod(c[20]);
    const bool giorno = ora >= 8 && ora < 20;
    if (c[3] == "spento") {
      EXPECT_EQ(0, f) << r[i];
      EXPECT_FALSE(c[6].empty()) << r[i];  // the mass takes the sun with the plant off too
      continue;
    }
    ASSERT_EQ("ok", c[16]) << r[i];
    // The need holds the air with the unit's outdoor air too: it is the whole sensible load the cycle
    // treats, so an hour whose air floats carries only the latent load.
    EXPECT_EQ(std::stod(c[10]), f) << r[i];
    if (f > 0) {
      risc += f;
      ++ore_risc;
      picco_risc = std::max(picco_risc, f);
      EXPECT_EQ(t_aria, giorno ? 20 : 15) << r[i];
      EXPECT_EQ("invernale", c[7]) << r[i];
      // The unit serves the need: with the outdoor air colder than the room, its heating coil heats (unless
      // the air is too humid for the winter cycle to reach its supply, where it cools the mixed air).
      if (std::stod(c[4]) < t_aria && c[17] == "false") {
        EXPECT_GT(std::stod(c[11]), 0) << r[i];
      }
    } else if (f < 0) {
      raffr -= f;
      ++ore_raffr;
      EXPECT_EQ(t_aria, 26) << r[i];
      EXPECT_EQ("estivo", c[7]) << r[i];
      EXPECT_LT(std::stod(c[12]), 0) << r[i];  // the cooling coil removes heat
    } else {
      ++libere;
      EXPECT_EQ("libero", c[7]) << r[i];
      EXPECT_GE(t_aria, (giorno ? 20 : 15) - 1e-9) << r[i];
      EXPECT_LE(t_aria, 26 + 1e-9) << r[i];
    }
  }
  EXPECT_GT(ore_risc, 0);
  EXPECT_GT(ore_raffr, 0);
  EXPECT_GT(libere, 0);

  const QJsonObject o = json_di(json);
  const QJsonObject anno = o["anno"].toObject();
  EXPECT_NEAR(anno["fabbisogno_ideale_risc_kWh"].toDouble(), static_cast<double>(risc / 1000), 1e-9);
  EXPECT_NEAR(anno["fabbisogno_ideale_raffr_kWh"].toDouble(), static_cast<double>(raffr / 1000), 1e-9);
  EXPECT_EQ(anno["ore_fabbisogno_risc"].toInt(), ore_risc);
  EXPECT_EQ(anno["ore_fabbisogno_raffr"].toInt(), ore_raffr);
  EXPECT_DOUBLE_EQ(anno["picco_ideale_risc_kW"].toDouble(), picco_risc / 1000);
  double mesi_risc = 0, mesi_raffr = 0;
  for (const QJsonValue& m : o["mesi"].toArray()) {
    mesi_risc += m.toObject()["fabbisogno_ideale_risc_kWh"].toDouble();
    mesi_raffr += m.toObject()["fabbisogno_ideale_raffr_kWh"].toDouble();
  }
  EXPECT_NEAR(mesi_risc, anno["fabbisogno_ideale_risc_kWh"].toDouble(), 1e-9);
  EXPECT_NEAR(mesi_raffr, anno["fabbisogno_ideale_raffr_kWh"].toDouble(), 1e-9);
  const QJsonObject massa = o["massa"].toObject();
  EXPECT_EQ("media", massa["classe"].toString());
  EXPECT_EQ(165, massa["C_m_per_A_f_kJ_m2K"].toDouble());
  EXPECT_EQ(135, massa["sup_interne_m2"].toDouble());   // 4.5 x 30
  EXPECT_DOUBLE_EQ(8.1, massa["H_ve_W_K"].toDouble());  // 1200 x 0.3 x 81 / 3600
  // The unit's outdoor air while the plant runs: 2 occupants x 15 m3/h x 1.2 kg/m3 = 0.01 kg/s, x 1000.
  EXPECT_DOUBLE_EQ(10, massa["H_ve_unita_W_K"].toDouble());
  EXPECT_EQ(50, massa["H_tr_op_W_K"].toDouble());  // 0.5 x 100

  // The summary's year line of the needs, and the report's regime lines.
  EXPECT_NE(p.out.find("Massa: classe media, C_m/A_f 165 kJ/(m2 K), A_m/A_f 2.5"), std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("Picco del fabbisogno ideale di riscaldamento: "), std::string::npos);
  const std::string rep = leggi_file(rapporto);
  EXPECT_NE(rep.find("  Regime Invernale (massa: fabbisogno ideale [W] "), std::string::npos);
  EXPECT_NE(rep.find("  Regime Estivo (massa: fabbisogno ideale [W] -"), std::string::npos);
  EXPECT_NE(rep.find("  Regime Libero (massa: nessun fabbisogno, t aria "), std::string::npos);
}

// The unit's outdoor air is a load of the room's network while the plant runs: more of it per occupant
// raises the heating need, and the room's gains warm it in the hours the air floats, whose coils then
// carry no sensible load of the room.
TEST(YearMassa, TheUnitsOutdoorAirIsInTheNeed) {
  Cartella d;
  const auto anno = [&](const char* nome, const std::string& base) {
    const std::string design = d.path + "/" + nome + ".json", json = d.path + "/" + nome + "-anno.json";
    d.scrivi(std::string(nome) + ".json", base);
    const auto p = esegui_calc(
        con(con({"--weather", venezia, "--massa", "pesante", "--design", design, "--results", json}, ufficio),
            massa_ufficio));
    EXPECT_EQ(0, p.status) << p.err;
    return json_di(json)["anno"].toObject();
  };
  const QJsonObject poca = anno("poca", R"({"aria_esterna_m3_h_per_occupante": 15})");
  const QJsonObject molta = anno("molta", R"({"aria_esterna_m3_h_per_occupante": 60})");
  // 45 m3/h more for each of 2 occupants is 30 W/K more: over Venezia's heating hours (some 1500 with the
  // outdoor air 10 K or more below the room) that is hundreds of kWh (2416 against 3247 kWh). The outdoor
  // air lies below the room in most hours that need cooling, so more of it lowers that need (438 against
  // 421 kWh).
  EXPECT_GT(molta["fabbisogno_ideale_risc_kWh"].toDouble(),
            poca["fabbisogno_ideale_risc_kWh"].toDouble() + 100);
  EXPECT_LT(molta["fabbisogno_ideale_raffr_kWh"].toDouble(), poca["fabbisogno_ideale_raffr_kWh"].toDouble());
}

// The pictures of a year with mass show the carpet of its need; those without mass, the coils'.
TEST(YearMassa, ThePicturesShowTheCarpetOfTheNeed) {
  Cartella d;
  const std::string con_massa = d.path + "/massa.svg", senza = d.path + "/senza.svg";
  ASSERT_EQ(0,
            esegui_calc(con(con({"--weather", venezia, "--massa", "media", "--year-svg", con_massa}, ufficio),
                            massa_ufficio))
                .status);
  ASSERT_EQ(0, esegui_calc(con({"--weather", venezia, "--year-svg", senza}, ufficio)).status);
  EXPECT_NE(leggi_file(con_massa).find("Fabbisogno ideale ora per ora"), std::string::npos);
  EXPECT_EQ(leggi_file(con_massa).find("Potenza delle batterie ora per ora"), std::string::npos);
  EXPECT_NE(leggi_file(senza).find("Potenza delle batterie ora per ora"), std::string::npos);
}

// The sheet of a year with mass: the annual page gives the mass, the network, the method, the needs by
// month, the year's needs and their peaks, as the summary and the JSON have them.
TEST(YearMassa, TheSheetsAnnualPageHasTheNeeds) {
  Cartella d;
  const std::string pdf = d.path + "/anno.pdf", json = d.path + "/anno.json";
  const auto p = esegui_calc(
      con(con({"--weather", venezia, "--massa", "pesante", "--sheet", pdf, "--results", json}, ufficio),
          massa_ufficio));
  ASSERT_EQ(0, p.status) << p.err;
  const QString t = quorvex_test::testo_pdf(pdf);
  EXPECT_TRUE(
      t.contains(QStringLiteral("Massa: classe pesante, C_m/A_f 260.0 kJ/(m\u00B2 K), A_m/A_f 3.00")));
  EXPECT_TRUE(t.contains(QStringLiteral("Fabbisogno ideale per mese")));
  EXPECT_TRUE(t.contains(QStringLiteral("La stanza ha massa termica")));
  EXPECT_TRUE(t.contains(QStringLiteral("Fabbisogno ideale ora per ora")));
  const QJsonObject a = json_di(json)["anno"].toObject();
  const QStringList righe = quorvex_test::righe_compatte(t);
  const auto riga = [&](const QString& inizio) {
    for (const QString& r : righe)
      if (r.startsWith(inizio)) return r;
    return QString();
  };
  EXPECT_TRUE(riga(QStringLiteral("Fabbisogno ideale di riscaldamento "))
                  .contains(QString::number(a["fabbisogno_ideale_risc_kWh"].toDouble(), 'f', 1)))
      << riga(QStringLiteral("Fabbisogno ideale di riscaldamento ")).toStdString();
  EXPECT_TRUE(riga(QStringLiteral("Picco del fabbisogno ideale di raffrescamento "))
                  .contains(QString::number(a["picco_ideale_raffr_kW"].toDouble(), 'f', 3)));
}

// The same office of each class: different years, and the heavier the room the smaller its peaks.
TEST(YearMassa, AHeavyRoomHasSmallerPeaksThanALightOne) {
  Cartella d;
  struct Anno {
    double risc, raffr, picco_risc, picco_raffr;
  };
  std::vector<Anno> anni;
  for (const char* classe : {"leggera", "pesante"}) {
    const std::string json = d.path + "/" + classe + ".json";
    const auto p = esegui_calc(
        con(con({"--weather", venezia, "--massa", classe, "--results", json}, ufficio), massa_ufficio));
    ASSERT_EQ(0, p.status) << p.err;
    const QJsonObject a = json_di(json)["anno"].toObject();
    anni.push_back({a["fabbisogno_ideale_risc_kWh"].toDouble(), a["fabbisogno_ideale_raffr_kWh"].toDouble(),
                    a["picco_ideale_risc_kW"].toDouble(), a["picco_ideale_raffr_kW"].toDouble()});
  }
  const Anno& leggera = anni[0];
  const Anno& pesante = anni[1];
  EXPECT_NE(leggera.risc, pesante.risc);
  EXPECT_NE(leggera.raffr, pesante.raffr);
  EXPECT_LT(pesante.picco_risc, leggera.picco_risc);
  EXPECT_LT(pesante.picco_raffr, leggera.picco_raffr);
  EXPECT_GT(pesante.picco_risc, 0);
  EXPECT_GT(pesante.picco_raffr, 0);
}

// A rooms file with the mass's columns: each room's year with its own mass, the same as the room alone; a
// room without a mass cell runs without mass, a bad cell stops only its room, naming the column.
TEST(YearMassa, TheRoomsFilesMassColumns) {
  Cartella d;
  const std::string stanze = d.scrivi(
      "stanze.csv",
      "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture,massa,sup-pavimento,ua-finestre,ricambi,volume\n"
      "leggera,2,0.5,100,0,S=2 E=1,leggera,30,9,0.3,81\n"
      "pesante,2,0.5,100,0,S=2 E=1,pesante,30,9,\"0,3\",81\n"
      "senza,2,0.5,100,0,S=2 E=1,,,,,\n"
      "rotta,2,0.5,100,0,S=2 E=1,media,,9,,\n");
  const std::string json = d.path + "/anni.json", csv = d.path + "/anni.csv";
  const auto p = esegui_calc({"--rooms", stanze, "--weather", venezia, "--out", json, "--jobs", "2"});
  EXPECT_EQ(1, p.status) << p.err;  // the broken room stopped
  EXPECT_NE(p.err.find("rotta, massa needs sup-pavimento (the floor area, m2)"), std::string::npos) << p.err;
  const std::vector<std::string> t = righe(p.out);
  ASSERT_EQ(6u, t.size()) << p.out;
  EXPECT_TRUE(t[0].ends_with("fermate [h]  fabb. risc. [kWh]  fabb. raffr. [kWh]")) << t[0];
  EXPECT_TRUE(t[3].starts_with("senza ")) << t[3];
  EXPECT_TRUE(t[3].ends_with("  -                   -")) << t[3];

  const QJsonArray a = json_di(json)["stanze"].toArray();
  ASSERT_EQ(4, a.size());
  const QJsonObject leggera = a[0].toObject()["anno"].toObject(),
                    pesante = a[1].toObject()["anno"].toObject();
  EXPECT_LT(pesante["picco_ideale_risc_kW"].toDouble(), leggera["picco_ideale_risc_kW"].toDouble());
  EXPECT_LT(pesante["picco_ideale_raffr_kW"].toDouble(), leggera["picco_ideale_raffr_kW"].toDouble());
  EXPECT_EQ("pesante", a[1].toObject()["massa"].toObject()["classe"].toString());
  EXPECT_DOUBLE_EQ(0.3, a[1].toObject()["massa"].toObject()["ricambi_1_h"].toDouble());  // "0,3"
  EXPECT_FALSE(a[2].toObject()["anno"].toObject().contains("fabbisogno_ideale_risc_kWh"));
  EXPECT_FALSE(a[2].toObject().contains("massa"));

  // Each room's year is the room's alone.
  const std::string solo = d.path + "/solo.json";
  const auto q = esegui_calc(
      con(con({"--weather", venezia, "--massa", "pesante", "--results", solo}, ufficio), massa_ufficio));
  ASSERT_EQ(0, q.status) << q.err;
  EXPECT_EQ(json_di(solo)["anno"].toObject()["fabbisogno_ideale_risc_kWh"].toDouble(),
            pesante["fabbisogno_ideale_risc_kWh"].toDouble());
  EXPECT_EQ(json_di(solo)["anno"].toObject()["picco_ideale_raffr_kW"].toDouble(),
            pesante["picco_ideale_raffr_kW"].toDouble());

  // The CSV: the mass's columns after the others, empty for a room without mass.
  const auto c = esegui_calc({"--rooms", stanze, "--weather", venezia, "--out", csv});
  const std::vector<std::string> r = righe(leggi_file(csv));
  ASSERT_EQ(5u, r.size());
  const std::vector<std::string> testata = celle(r[0]);
  ASSERT_GE(testata.size(), 8u);
  EXPECT_EQ("fabbisogno_ideale_risc_kWh", testata[testata.size() - 8]);
  EXPECT_EQ("sup_pavimento_m2", testata.back());
  const std::vector<std::string> senza = celle(r[3]);
  ASSERT_EQ(testata.size(), senza.size()) << r[3];
  EXPECT_EQ("", senza.back());
  const std::vector<std::string> pes = celle(r[2]);
  ASSERT_EQ(testata.size(), pes.size()) << r[2];
  EXPECT_EQ("pesante", pes[pes.size() - 4]);
  EXPECT_EQ("30", pes.back());
}

// The two test buildings on the Denver TMY3 year, built from their description as the model takes it:
//   - the opaque U*A from the layers' U and areas: walls 63.6 m2 (U 0.534 for 600, 0.53 for 900), roof
//     48 m2 (0.327), floor 48 m2 (0.0377): 51.468 and 51.2136 W/K, as --u-medio over 159.6 m2;
//   - the windows: 12 m2 of U 3.1, 37.2 W/K; their aperture 12 x g 0.769 x F_w 0.9 (for glass whose
//     transmittance falls at oblique incidence) = 8.3052 m2, facing south;
//   - infiltration 0.414 changes of 129.6 m3; 200 W of internal gains, no occupants, no outdoor air;
//   - the mass from the layers as the published figures give it: 42.2/2.95 and 307.8/2.43, with the room's
//     real internal area 2 x 48 + 75.6 = 171.6 m2;
//   - heating below 20 °C and cooling above 27 °C, every hour of the year; ground albedo 0.2.
// The annual ideal needs must lie in the standard's acceptance ranges (for 900's cooling, the six programs'
// spread widened by 10 %), and the 900/600 ratios within the programs' spread widened by 10 %.
TEST(YearMassa, TheTestBuildings600And900OnTheirYear) {
  Cartella d;
  const std::string base = d.path + "/base.json";
  {
    std::ofstream f(base);
    f << R"({"funzionamento": "continuo", "giorni_attivi": "tutti", "t_inv_giorno_C": 20, "t_inv_notte_C": 20,
             "t_est_giorno_C": 27, "t_est_notte_C": 27, "albedo": 0.2})";
  }
  struct Caso {
    const char* nome;
    const char* u_medio;
    const char* massa;
    double risc_min, risc_max, raffr_min, raffr_max;  // [MWh]
  };
  const Caso casi[] = {
      {"600", "0.322481", "42.2/2.95", 3.75, 4.98, 5.00, 6.83},
      {"900", "0.320887", "307.8/2.43", 1.04, 2.28, 2.04, 2.99},
  };
  double risc[2] = {}, raffr[2] = {};
  for (std::size_t i = 0; i < 2; ++i) {
    const Caso& c = casi[i];
    SCOPED_TRACE(c.nome);
    const std::string json = d.path + "/" + c.nome + ".json";
    const auto p =
        esegui_calc({"--weather",     denver,     "--design",  base,      "--occupanti",     "0",
                     "--altre-fonti", "200",      "--u-medio", c.u_medio, "--sup-disp",      "159.6",
                     "--aperture",    "S=8.3052", "--massa",   c.massa,   "--sup-pavimento", "48",
                     "--ua-finestre", "37.2",     "--ricambi", "0.414",   "--volume",        "129.6",
                     "--sup-interne", "171.6",    "--results", json});
    ASSERT_EQ(0, p.status) << p.err;
    const QJsonObject a = json_di(json)["anno"].toObject();
    risc[i] = a["fabbisogno_ideale_risc_kWh"].toDouble() / 1000;
    raffr[i] = a["fabbisogno_ideale_raffr_kWh"].toDouble() / 1000;
    EXPECT_GE(risc[i], c.risc_min);
    EXPECT_LE(risc[i], c.risc_max);
    EXPECT_GE(raffr[i], c.raffr_min);
    EXPECT_LE(raffr[i], c.raffr_max);
  }
  // The programs' ratios 0.345-0.426 (heating) and 0.392-0.466 (cooling), widened by 10 %.
  EXPECT_GE(risc[1] / risc[0], 0.345 * 0.9);
  EXPECT_LE(risc[1] / risc[0], 0.426 * 1.1);
  EXPECT_GE(raffr[1] / raffr[0], 0.392 * 0.9);
  EXPECT_LE(raffr[1] / raffr[0], 0.466 * 1.1);
}

}  // namespace
