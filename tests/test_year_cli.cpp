// quorvex-calc --weather: a year of hours of one room and of a rooms file, as a user runs it on the shipped
// weather files: the summary, the hourly table that the months add up, the year's results and report, the
// options a year does not take, and the rooms' years the same for any number of jobs.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"
#include "files/rooms_csv.h"
#include "files/weather.h"
#include "pdf_text.h"
#include "table_lines.h"

namespace {

using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using Cartella = quorvex_test::CartellaDiProva;

const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";
const std::string chicago = QUORVEX_EXAMPLES "/USA_IL_Chicago-OHare.725300_TMY3.epw";

// The worked example's room without its outdoor condition, with two facades of glass.
const std::vector<std::string>& stanza = quorvex_test::stanza_con_vetri;

using quorvex_test::celle;
using quorvex_test::con;
using quorvex_test::righe;

// The words of a line of a table, split at its spaces.
std::vector<std::string> parole(const std::string& riga) {
  std::vector<std::string> p;
  std::istringstream s(riga);
  for (std::string c; s >> c;) p.push_back(c);
  return p;
}

TEST(YearCli, AYearOfEachShippedFileAddsUpItsHours) {
  for (const std::string& meteo : {venezia, chicago}) {
    SCOPED_TRACE(meteo);
    Cartella d;
    const std::string orario = (d.path + "/" + "ore.csv"), json = (d.path + "/" + "anno.json"),
                      rapporto = (d.path + "/" + "anno.txt");
    const auto p = esegui_calc(
        con({"--weather", meteo, "--hourly", orario, "--results", json, "--report", rapporto}, stanza));
    ASSERT_EQ(0, p.status) << p.err;
    EXPECT_EQ("", p.err);
    // The summary: where, the basis, the sizing, twelve months and the year, the peaks.
    const std::vector<std::string> s = righe(p.out);
    ASSERT_GT(s.size(), 20u);
    EXPECT_TRUE(s[0].starts_with("Anno tipo: ")) << s[0];
    for (const char* m : {"gen ", "giu ", "dic ", "anno "}) {
      bool trovato = false;
      for (const std::string& l : s) trovato = trovato || l.starts_with(m);
      EXPECT_TRUE(trovato) << m;
    }
    EXPECT_NE(std::string::npos, p.out.find("Picco della batteria calda: "));

    // The hourly table: a row per hour; the JSON's months are the sums of its rows.
    const std::vector<std::string> ore = righe(leggi_file(orario));
    ASSERT_EQ(8761u, ore.size());
    EXPECT_EQ(
        "mese,giorno,ora,impianto,taex_C,ur_frac,rad_sol_W,regime,ciclo,portata_tot_kg_s,carico_sens_W,pot_"
        "BC_W,"
        "pot_BF_W,EP_BC_W,EP_BF_W,EPill_W,esito,mandata_non_raggiungibile",
        ore[0]);
    const QJsonObject anno = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(json))).object();
    const double portata_progetto = anno.value(QStringLiteral("dimensionamento"))
                                        .toObject()
                                        .value(QStringLiteral("portata_progetto_kg_s"))
                                        .toDouble();
    ASSERT_GT(portata_progetto, 0);
    std::map<int, long double> ep, q_bc, q_risc, q_post, ep_risc, ep_post;
    std::map<int, int> accese, risc, post, non_raggiungibili;
    for (std::size_t i = 1; i < ore.size(); ++i) {
      const std::vector<std::string> c = celle(ore[i]);
      ASSERT_EQ(18u, c.size()) << ore[i];
      const int mese = std::stoi(c[0]);
      if (c[3] == "spento") {
        EXPECT_EQ("spento", c[16]);
        EXPECT_EQ("", c[17]);
        continue;
      }
      ++accese[mese];
      ASSERT_EQ("ok", c[16]) << ore[i];
      // A supply flow five times the fan's comes only from a winter cycle that cannot reach its supply
      // state, and the table says so.
      ASSERT_TRUE(c[17] == "true" || c[17] == "false") << ore[i];
      if (c[17] == "true") {
        ++non_raggiungibili[mese];
        EXPECT_EQ("invernale", c[8]) << ore[i];
      }
      if (std::strtod(c[9].c_str(), nullptr) > 5 * portata_progetto) {
        EXPECT_EQ("true", c[17]) << ore[i];
      }
      q_bc[mese] += std::strtod(c[11].c_str(), nullptr);
      // The heating coil heats in the winter cycle and post-heats in the summer one.
      const bool estivo = c[8] == "estivo";
      ASSERT_TRUE(estivo || c[8] == "invernale") << ore[i];
      (estivo ? q_post : q_risc)[mese] += std::strtod(c[11].c_str(), nullptr);
      (estivo ? ep_post : ep_risc)[mese] += std::strtod(c[13].c_str(), nullptr);
      if (std::strtod(c[11].c_str(), nullptr) > 0) ++(estivo ? post : risc)[mese];
      ep[mese] += static_cast<long double>(std::strtod(c[13].c_str(), nullptr)) +
                  std::strtod(c[14].c_str(), nullptr) + std::strtod(c[15].c_str(), nullptr);
    }
    const QJsonArray mesi = anno.value(QStringLiteral("mesi")).toArray();
    ASSERT_EQ(12, mesi.size());
    for (int m = 1; m <= 12; ++m) {
      SCOPED_TRACE(m);
      const QJsonObject o = mesi[m - 1].toObject();
      EXPECT_EQ(accese[m], o.value(QStringLiteral("ore_acceso")).toInt());
      // The hourly values are written in their shortest exact form, so their sum is the month's.
      EXPECT_EQ(static_cast<double>(q_bc[m] / 1000), o.value(QStringLiteral("Q_BC_kWh")).toDouble());
      const struct {
        const char* chiave;
        long double Wh;
      } parti[] = {{"Q_BC_riscaldamento_kWh", q_risc[m]},
                   {"Q_BC_post_riscaldamento_kWh", q_post[m]},
                   {"EP_BC_riscaldamento_kWh", ep_risc[m]},
                   {"EP_BC_post_riscaldamento_kWh", ep_post[m]}};
      for (const auto& parte : parti) {
        EXPECT_EQ(static_cast<double>(parte.Wh / 1000), o.value(QLatin1String(parte.chiave)).toDouble())
            << parte.chiave;
      }
      EXPECT_EQ(risc[m], o.value(QStringLiteral("ore_riscaldamento")).toInt());
      EXPECT_EQ(post[m], o.value(QStringLiteral("ore_post_riscaldamento")).toInt());
      EXPECT_EQ(non_raggiungibili[m], o.value(QStringLiteral("ore_mandata_non_raggiungibile")).toInt());
      EXPECT_NEAR(static_cast<double>(ep[m] / 1000), o.value(QStringLiteral("EP_kWh")).toDouble(),
                  1e-12 * o.value(QStringLiteral("EP_kWh")).toDouble());
    }
    // The report: the design cases once, without the typed outdoor condition, then each hour with the plant
    // on from its regime line to its lamp line.
    const std::string r = leggi_file(rapporto);
    EXPECT_TRUE(
        r.starts_with("portata di ventilazione:  1.00000000000000E-0002\r\ncalcolo pot_inst_neg con "))
        << r.substr(0, 120);
    std::size_t lampade = 0;
    for (std::size_t k = r.find("potenza da lampade: "); k != std::string::npos;
         k = r.find("potenza da lampade: ", k + 1))
      ++lampade;
    int tutte = 0;
    for (const auto& [m, n] : accese) tutte += n;
    EXPECT_EQ(static_cast<std::size_t>(tutte), lampade);
  }
}

TEST(YearCli, TheOptionsAYearDoesNotTakeAreUsageErrors) {
  struct Caso {
    std::vector<std::string> argomenti;
    std::string messaggio;
  };
  const Caso casi[] = {
      {con({"--weather", venezia, "--t-esterna", "30"}, stanza),
       "quorvex-calc: --t-esterna is not used with --weather: the weather file gives the outdoor temperature "
       "of "
       "every hour\n"},
      {con({"--weather", venezia, "--ur-esterna", "60"}, stanza),
       "quorvex-calc: --ur-esterna is not used with --weather: the weather file gives the outdoor relative "
       "humidity of every hour\n"},
      {con({"--weather", venezia, "--png", "x.png"}, stanza),
       "quorvex-calc: --png does not apply to a year of hours (--weather)\n"},
      {con({"--hourly", "x.csv", "--t-esterna", "30"}, stanza), "quorvex-calc: --hourly needs --weather\n"},
      {con({"--weather", venezia, "--hourly", "x.txt"}, stanza),
       "quorvex-calc: invalid --hourly 'x.txt': the name must end in .csv\n"},
      {con({"--weather", venezia, "--year-png", "x.svg"}, stanza),
       "quorvex-calc: invalid --year-png 'x.svg': the name must end in .png\n"},
      {con({"--weather", venezia, "--year-svg", "x.epw"}, stanza),
       "quorvex-calc: invalid --year-svg 'x.epw': the name must end in .svg\n"},
      {con({"--year-png", "x.png", "--t-esterna", "30"}, stanza),
       "quorvex-calc: --year-png needs --weather\n"},
      {{"--rooms", "r.csv", "--weather", venezia, "--year-svg", "x.svg"},
       "quorvex-calc: --year-svg is for one room's year; with --rooms use --year-svg-dir\n"},
      {con({"--weather", venezia, "--year-png-dir", "d"}, stanza),
       "quorvex-calc: --year-png-dir needs --rooms and --weather\n"},
      {con({"--weather", "/nonexistent.epw"}, stanza), ""},
      {con(con({"--weather", venezia}, stanza), {"--aperture", "XY=2"}),
       "quorvex-calc: --aperture: unknown orientation \"XY\" in \"XY=2\"\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.argomenti[1] + " " + c.argomenti[2]);
    const auto p = esegui_calc(c.argomenti);
    EXPECT_EQ(2, p.status) << p.err;
    if (!c.messaggio.empty()) {
      EXPECT_EQ(c.messaggio, p.err);
    } else {
      EXPECT_TRUE(p.err.starts_with("quorvex-calc: /nonexistent.epw: ")) << p.err;
    }
    EXPECT_EQ("", p.out);
  }
}

// Every room of a file a year, the apertures from its column; the table and the result files are the same
// for any number of jobs, and a room's year is the year of that room alone.
TEST(YearCli, TheRoomsYearsAreEachRoomsOwnForAnyJobs) {
  Cartella d;
  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture\n"
                                     "Ufficio,2,0.5,100,0,S=2 E=1\n"
                                     "Aula,10,0.4,200,200,\"S=4,5 O/90=2\"\n"
                                     "Rotta,x,0.5,80,0,\n");
  std::string tabella, csv;
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string sotto = (d.path + "/" + std::string("j") + jobs);
    const auto p = esegui_calc({"--rooms", rooms, "--weather", venezia, "--jobs", jobs, "--out",
                                sotto + ".csv", "--hourly-dir", sotto});
    EXPECT_EQ(1, p.status) << p.err;
    EXPECT_NE(std::string::npos, p.err.find("riga 4, Rotta, occupanti: ")) << p.err;
    if (tabella.empty()) {
      tabella = p.out;
      csv = leggi_file(sotto + ".csv");
    }
    EXPECT_EQ(tabella, p.out);
    EXPECT_EQ(csv, leggi_file(sotto + ".csv"));
    // The room's hourly table is that of its own year.
    const auto sola =
        esegui_calc(con({"--weather", venezia, "--hourly", (d.path + "/" + "sola.csv")}, stanza));
    ASSERT_EQ(0, sola.status) << sola.err;
    EXPECT_EQ(leggi_file((d.path + "/" + "sola.csv")), leggi_file(sotto + "/Ufficio.csv"));
  }
  const std::vector<std::string> t = righe(tabella);
  ASSERT_EQ(5u, t.size()) << tabella;
  EXPECT_TRUE(t[1].starts_with("Ufficio  ok")) << t[1];
  EXPECT_TRUE(t[3].starts_with("Rotta    stop    occupanti: ")) << t[3];
  EXPECT_TRUE(t[4].starts_with("totale   2/3")) << t[4];
}

// The rooms' result files hold each room's year as its own year's JSON has it, the heating coil's two parts
// beside their totals: the CSV keeps the columns it had in their places and adds the parts after them; the
// table on standard output shows the two parts of the primary energy for heating as the summary does.
TEST(YearCli, TheRoomsYearsFilesAndTableKeepTheTotalsAndAddTheParts) {
  Cartella d;
  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture\n"
                                     "Ufficio,2,0.5,100,0,S=2 E=1\n");
  const auto sola = esegui_calc(con({"--weather", venezia, "--results", d.path + "/sola.json"}, stanza));
  ASSERT_EQ(0, sola.status) << sola.err;
  const QJsonObject anno =
      QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/sola.json")))
          .object()
          .value(QStringLiteral("anno"))
          .toObject();
  ASSERT_TRUE(anno.contains(QStringLiteral("Q_BC_post_riscaldamento_kWh")));
  ASSERT_GT(anno.value(QStringLiteral("Q_BC_post_riscaldamento_kWh")).toDouble(), 0);
  for (const char* uscita : {"/anni.csv", "/anni.json"}) {
    SCOPED_TRACE(uscita);
    const auto p = esegui_calc({"--rooms", rooms, "--weather", venezia, "--out", d.path + uscita});
    ASSERT_EQ(0, p.status) << p.err;
    const std::string testo = leggi_file(d.path + uscita);
    if (std::string_view(uscita).ends_with(".csv")) {
      const std::vector<std::string> r = righe(testo);
      ASSERT_EQ(2u, r.size()) << testo;
      const std::string prima =
          "riga,nome,esito,pot_inst_neg_kW,pot_inst_pos_kW,portata_progetto_kg_s,ore_acceso,ore_"
          "riscaldamento,"
          "ore_raffrescamento,Q_BC_kWh,Q_BF_kWh,EP_BC_kWh,EP_BF_kWh,EPill_kWh,EP_kWh,ore_oltre_riscaldamento,"
          "ore_oltre_raffrescamento,ore_oltre_portata,ore_fermate";
      EXPECT_EQ(prima +
                    ",ore_post_riscaldamento,Q_BC_riscaldamento_kWh,Q_BC_post_riscaldamento_kWh,EP_BC_"
                    "riscaldamento_kWh,EP_BC_post_riscaldamento_kWh,ore_mandata_non_raggiungibile,"
                    "altitudine_m,p_atm_Pa,origine_altitudine,rad_sol_est_W,origine_rad_sol_est",
                r[0]);
      const std::vector<std::string> chiavi = celle(r[0]), valori = celle(r[1]);
      ASSERT_EQ(chiavi.size(), valori.size());
      for (std::size_t k = 6; k + 5 < chiavi.size(); ++k) {
        SCOPED_TRACE(chiavi[k]);
        EXPECT_EQ(anno.value(QString::fromStdString(chiavi[k])).toDouble(),
                  std::strtod(valori[k].c_str(), nullptr));
      }
    } else {
      const QJsonObject stanza_anno = QJsonDocument::fromJson(QByteArray::fromStdString(testo))
                                          .object()
                                          .value(QStringLiteral("stanze"))
                                          .toArray()[0]
                                          .toObject()
                                          .value(QStringLiteral("anno"))
                                          .toObject();
      EXPECT_EQ(anno, stanza_anno);
    }
    // The table: the room's EP_BC of heating and of post-heating are the summary's year line's.
    const std::vector<std::string> t = righe(p.out);
    ASSERT_EQ(3u, t.size()) << p.out;
    EXPECT_NE(std::string::npos, t[0].find("  EP_BC risc. [kWh]  EP_BC post-risc. [kWh]  EP_BF [kWh]"))
        << t[0];
    const std::vector<std::string> riga = parole(t[1]);
    std::vector<std::string> sommario;
    for (const std::string& l : righe(sola.out))
      if (l.starts_with("anno ")) sommario = parole(l);
    ASSERT_EQ(11u, riga.size()) << t[1];
    ASSERT_EQ(17u, sommario.size());
    EXPECT_EQ(sommario[8], riga[5]);
    EXPECT_EQ(sommario[9], riga[6]);
    EXPECT_EQ(sommario[12], riga[9]);
  }
}

// The pictures of a room's year: one PNG and one SVG of the three parts, the same picture for the same year;
// with --rooms each room's, named as its other files, the same as its own year's.
TEST(YearCli, ThePicturesOfAYearForOneRoomAndForEachRoom) {
  Cartella d;
  const auto p = esegui_calc(
      con({"--weather", venezia, "--year-png", d.path + "/a.png", "--year-svg", d.path + "/a.svg"}, stanza));
  ASSERT_EQ(0, p.status) << p.err;
  const QImage png = QImage::fromData(QByteArray::fromStdString(leggi_file(d.path + "/a.png")));
  EXPECT_EQ(QSize(900, 1120), png.size());
  const std::string svg = leggi_file(d.path + "/a.svg");
  EXPECT_NE(std::string::npos, svg.find("viewBox=\"0 0 900 1120\"")) << svg.substr(0, 400);
  EXPECT_NE(std::string::npos, svg.find("Energia primaria per mese"));
  // The summary is that of a run without pictures.
  EXPECT_EQ(esegui_calc(con({"--weather", venezia}, stanza)).out, p.out);

  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture\n"
                                     "Ufficio,2,0.5,100,0,S=2 E=1\n"
                                     "Sala/1,10,0.4,200,200,S=4\n"
                                     "Rotta,x,0.5,80,0,\n");
  const auto r = esegui_calc({"--rooms", rooms, "--weather", venezia, "--jobs", "2", "--year-png-dir",
                              d.path + "/png", "--year-svg-dir", d.path + "/svg"});
  EXPECT_EQ(1, r.status) << r.err;  // the room that stops has no pictures
  EXPECT_EQ(leggi_file(d.path + "/a.png"), leggi_file(d.path + "/png/Ufficio.png"));
  EXPECT_EQ(leggi_file(d.path + "/a.svg"), leggi_file(d.path + "/svg/Ufficio.svg"));
  QStringList nomi = QDir(QString::fromStdString(d.path + "/png")).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(QStringList({QStringLiteral("Sala_1.png"), QStringLiteral("Ufficio.png")}), nomi);
  // A folder that cannot be made writes nothing.
  d.scrivi("file", "x");
  const auto f =
      esegui_calc({"--rooms", rooms, "--weather", venezia, "--year-png-dir", d.path + "/file/png"});
  EXPECT_EQ(1, f.status);
  EXPECT_EQ("quorvex-calc: cannot create the folder " + d.path + "/file/png: Not a directory\n", f.err);
}

// The sheet of a year: its page "Fabbisogno annuo" says where and how the year ran, its months and totals
// as the summary has them, the peaks with their date and the hours beyond the unit; the pictures are
// vectors but the carpet, the one image. A sheet without a weather file has no such page.
TEST(YearCli, TheSheetOfAYearHasItsAnnualPage) {
  Cartella d;
  const auto p = esegui_calc(
      con({"--weather", venezia, "--sheet", d.path + "/anno.pdf", "--room-name", "Ufficio 1"}, stanza));
  ASSERT_EQ(0, p.status) << p.err;
  const QString testo = quorvex_test::testo_pdf(d.path + "/anno.pdf");
  const QStringList pagine = quorvex_test::pagine(testo);
  qsizetype annua = -1;
  for (qsizetype i = 0; i < pagine.size(); ++i)
    if (pagine[i].contains(QStringLiteral("Fabbisogno annuo"))) annua = i;
  ASSERT_GE(annua, 1) << testo.toStdString();
  const QString pagina = pagine.mid(annua).join(QLatin1Char('\n'));
  const QStringList compatte = quorvex_test::righe_compatte(pagina);
  const auto ha = [&](const QString& r) { return compatte.contains(r); };
  const auto inizia = [&](const QString& r) {
    for (const QString& x : compatte)
      if (x.startsWith(r)) return true;
    return false;
  };
  EXPECT_TRUE(
      inizia(QStringLiteral("Localit\u00E0: Venezia-Tessera, -, ITA (IGDG, WMO 161050), 45.50 N, 12.33 E")));
  EXPECT_TRUE(
      ha(QStringLiteral("File meteo: ITA_Venezia-Tessera.161050_IGDG.epw, 8760 ore; irradiazione mancante "
                        "in 0 ore")));
  EXPECT_TRUE(ha(QStringLiteral("Funzionamento dell'impianto: giorno, ore 8-20; giorni attivi: tutti")));
  // The site: Venezia-Tessera's 10 m, from the weather file, in the place, the basis and the method.
  EXPECT_TRUE(ha(QStringLiteral("Sito: altitudine 10 m (dal file meteo), pressione atmosferica 101205 Pa")))
      << pagina.toStdString();
  const QStringList prima = quorvex_test::righe_compatte(pagine[0]);
  EXPECT_TRUE(prima.contains(QStringLiteral("Altitudine del sito 10 m * (dal file meteo)")))
      << pagine[0].toStdString();
  EXPECT_TRUE(quorvex_test::righe_compatte(pagine[0])
                  .join(QLatin1Char(' '))
                  .contains(QStringLiteral("alla pressione atmosferica di 101205 Pa, quella dell'atmosfera "
                                           "standard all'altitudine di 10 m;")))
      << pagine[0].toStdString();
  // The summary's year line: hours on, of heating, of post-heating, of cooling; Q_BC of heating and of
  // post-heating, Q_BF, EP_BC of heating and of post-heating, EP_BF, EPill, EP; the hours beyond ...
  std::vector<std::string> anno;
  for (const std::string& r : righe(p.out))
    if (r.starts_with("anno ")) {
      std::istringstream s(r);
      for (std::string c; s >> c;) anno.push_back(c);
    }
  ASSERT_EQ(17u, anno.size()) << p.out;
  const auto cella = [&](std::size_t k) { return QString::fromStdString(anno[k]); };
  const QString EP = cella(12);
  EXPECT_TRUE(ha(QStringLiteral("Energia primaria totale %1 kWh").arg(EP))) << pagina.toStdString();
  EXPECT_TRUE(ha(QStringLiteral("Energia primaria per il post-riscaldamento %1 kWh").arg(cella(9))))
      << pagina.toStdString();
  EXPECT_TRUE(ha(
      QStringLiteral("Energia della batteria calda per il post-riscaldamento %1 kWh fornita").arg(cella(6))))
      << pagina.toStdString();
  EXPECT_TRUE(ha(QStringLiteral("Ore di post-riscaldamento (ciclo estivo) %1 h").arg(cella(3))))
      << pagina.toStdString();
  // The monthly tables' year rows: the energies, then the hours, as the summary has them.
  EXPECT_TRUE(inizia(QStringLiteral("anno %1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(cella(5), cella(6), cella(7), cella(8), cella(9), cella(10), cella(11), EP)))
      << pagina.toStdString();
  EXPECT_TRUE(
      inizia(QStringLiteral("anno %1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(cella(1), cella(2), cella(3), cella(4), cella(13), cella(14), cella(15), cella(16))))
      << pagina.toStdString();
  EXPECT_TRUE(ha(QStringLiteral("Picco della batteria calda, fornita 1.230 kW 30 gen, ore 08-09")))
      << pagina.toStdString();
  EXPECT_TRUE(ha(QStringLiteral("Ore oltre la potenza frigorifera installata %1 h").arg(cella(14))));
  EXPECT_TRUE(ha(QStringLiteral("Ore fermate: il calcolo dell'ora si \u00E8 interrotto 0 h")));
  for (const char* titolo : {"Energia primaria per mese", "Potenza delle batterie ora per ora",
                             "Curva di durata delle potenze delle batterie", "Ore di funzionamento [h]"})
    EXPECT_TRUE(pagina.contains(QString::fromUtf8(titolo))) << titolo;
  const QStringList immagini =
      QString::fromStdString(quorvex_test::comando("pdfimages -list '" + d.path + "/anno.pdf'"))
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(3, immagini.size()) << immagini.join(QLatin1Char('\n')).toStdString();  // two heading lines
  EXPECT_TRUE(immagini[2].simplified().contains(QStringLiteral("image 730 240 rgb 3 8 image")))
      << immagini[2].toStdString();

  const auto s = esegui_calc({"--occupanti", "2", "--t-esterna", "30", "--ur-esterna", "60", "--u-medio",
                              "0.5", "--sup-disp", "100", "--rad-sol", "300", "--altre-fonti", "0", "--sheet",
                              d.path + "/uno.pdf"});
  ASSERT_EQ(0, s.status) << s.err;
  EXPECT_FALSE(quorvex_test::testo_pdf(d.path + "/uno.pdf").contains(QStringLiteral("Fabbisogno annuo")));
}

// Chicago's weather (elevation 201 m) with another elevation on its LOCATION line, as a copy in `d`.
std::string chicago_a(const Cartella& d, const std::string& quota) {
  std::string testo = leggi_file(chicago);
  const std::size_t fine = testo.find('\n');
  const std::size_t virgola = testo.rfind(',', fine);
  testo.replace(virgola + 1, fine - virgola - 1, quota);
  return d.scrivi("chicago-" + quota + ".epw", testo);
}

// The value of a summary's line that starts with `inizio`, "" when there is none.
std::string riga_che_inizia(const std::string& out, const std::string& inizio) {
  for (const std::string& r : righe(out))
    if (r.starts_with(inizio)) return r;
  return "";
}

// A year runs at the pressure of its site: the weather file's elevation unless the basis gives
// "altitudine_m", and the summary and the year's JSON say which. The same altitude from either source is the
// same year, hour by hour; another altitude another year.
TEST(YearCli, TheSiteIsTheWeatherFilesElevationUnlessTheBasisGivesOne) {
  Cartella d;
  const std::string alta = chicago_a(d, "1650");
  const std::string a_201 = d.scrivi("201.json", R"({"altitudine_m": 201})");
  const std::string a_0 = d.scrivi("0.json", R"({"altitudine_m": 0})");
  struct Caso {
    const char* nota;
    std::string meteo;
    std::string design;
    const char* sito;  // the summary's line
    double altitudine, p_atm;
    const char* origine;
  };
  const Caso casi[] = {
      {"Chicago's own elevation", chicago, "",
       "Sito: altitudine 201 m (dal file meteo), pressione atmosferica 98934 Pa", 201, 98933.53084596718,
       "file_meteo"},
      {"1650 m from the file", alta, "",
       "Sito: altitudine 1650 m (dal file meteo), pressione atmosferica 83011 Pa", 1650, 83011.06794781632,
       "file_meteo"},
      {"the basis's 201 m over the file's 1650", alta, a_201,
       "Sito: altitudine 201 m (dalla base di progetto), pressione atmosferica 98934 Pa", 201,
       98933.53084596718, "base_di_progetto"},
      {"the basis's 0 m over the file's 201", chicago, a_0,
       "Sito: altitudine 0 m (dalla base di progetto), pressione atmosferica 101325 Pa", 0, 101325,
       "base_di_progetto"},
  };
  std::map<double, std::string> orari;  // each altitude's hourly table
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    const std::string orario = d.path + "/ore.csv", json = d.path + "/anno.json";
    std::vector<std::string> args = {"--weather", c.meteo, "--hourly", orario, "--results", json};
    if (!c.design.empty()) args.insert(args.end(), {"--design", c.design});
    const auto p = esegui_calc(con(args, stanza));
    ASSERT_EQ(0, p.status) << p.err;
    EXPECT_EQ(c.sito, riga_che_inizia(p.out, "Sito: "));
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(json))).object();
    EXPECT_EQ(c.altitudine, r.value(QStringLiteral("altitudine_m")).toDouble(NAN));
    EXPECT_NEAR(c.p_atm, r.value(QStringLiteral("p_atm_Pa")).toDouble(NAN), 1e-9);
    EXPECT_EQ(c.origine, r.value(QStringLiteral("origine_altitudine")).toString().toStdString());
    // The basis as the year used it, and the weather station as its file gives it.
    EXPECT_EQ(
        c.altitudine,
        r.value(QStringLiteral("progetto")).toObject().value(QStringLiteral("altitudine_m")).toDouble());
    EXPECT_EQ(c.meteo == alta ? 1650 : 201,
              r.value(QStringLiteral("meteo")).toObject().value(QStringLiteral("altitudine_m")).toDouble());
    const std::string ore = leggi_file(orario);
    if (const auto prima = orari.find(c.altitudine); prima != orari.end()) {
      EXPECT_EQ(prima->second, ore);
    } else {
      orari.emplace(c.altitudine, ore);
    }
  }
  ASSERT_EQ(3u, orari.size());
  EXPECT_NE(orari[0], orari[201]);
  EXPECT_NE(orari[201], orari[1650]);
}

// A weather file whose elevation a basis could not hold is refused before any hour runs, naming the value and
// the key that overrides it, by a year of one room and by the rooms' years alike; with "altitudine_m" given
// the same file runs.
TEST(YearCli, AWeatherElevationOutOfRangeIsRefusedUnlessTheBasisGivesTheAltitude) {
  Cartella d;
  const std::string a_300 = d.scrivi("300.json", R"({"altitudine_m": 300})");
  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,design\n"
                                     "Alta,2,0.5,100,0,300.json\n"
                                     "Predefinita,2,0.5,100,0,\n");
  const std::string rooms_alte = d.scrivi("alte.csv",
                                          "nome,occupanti,u-medio,sup-disp,altre-fonti,design\n"
                                          "Alta,2,0.5,100,0,300.json\n");
  for (const char* quota : {"9500", "-600"}) {
    SCOPED_TRACE(quota);
    const std::string meteo = chicago_a(d, quota);
    const std::string messaggio = std::string("the weather file gives the site an elevation of ") + quota +
                                  " m, outside the range [-500, 9000] m of \"altitudine_m\": give "
                                  "\"altitudine_m\" in the design basis, which overrides the weather file's "
                                  "elevation\n";
    const std::string orario = d.path + "/ore.csv";
    const auto p = esegui_calc(con({"--weather", meteo, "--hourly", orario}, stanza));
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("", p.out);
    EXPECT_EQ("quorvex-calc: " + meteo + ": " + messaggio, p.err);
    EXPECT_FALSE(std::filesystem::exists(orario));
    const auto r = esegui_calc({"--rooms", rooms, "--weather", meteo, "--out", d.path + "/r.csv"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("quorvex-calc: " + rooms + ", line 3: " + messaggio, r.err);
    EXPECT_FALSE(std::filesystem::exists(d.path + "/r.csv"));

    const auto data = esegui_calc(con({"--weather", meteo, "--design", a_300}, stanza));
    EXPECT_EQ(0, data.status) << data.err;
    EXPECT_EQ("Sito: altitudine 300 m (dalla base di progetto), pressione atmosferica 97773 Pa",
              riga_che_inizia(data.out, "Sito: "));
    const auto alte = esegui_calc({"--rooms", rooms_alte, "--weather", meteo});
    EXPECT_EQ(0, alte.status) << alte.err;
  }
}

// The rooms' years take the same rule, each room on its own basis: a room whose design file gives the
// altitude runs at it, one without at the weather file's; each room's year is that of its basis run alone,
// and the result file names each room's site.
TEST(YearCli, EachRoomsYearIsAtTheSiteOfItsOwnBasis) {
  Cartella d;
  const std::string alta = chicago_a(d, "1650");
  d.scrivi("201.json", R"({"altitudine_m": 201})");
  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture,design\n"
                                     "Bassa,2,0.5,100,0,S=2 E=1,201.json\n"
                                     "Alta,2,0.5,100,0,S=2 E=1,\n");
  const auto r = esegui_calc(
      {"--rooms", rooms, "--weather", alta, "--out", d.path + "/r.json", "--hourly-dir", d.path + "/ore"});
  ASSERT_EQ(0, r.status) << r.err;
  const QJsonArray stanze = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/r.json")))
                                .object()
                                .value(QStringLiteral("stanze"))
                                .toArray();
  ASSERT_EQ(2, stanze.size());
  const struct {
    const char* nome;
    double altitudine, p_atm;
    const char* origine;
    std::string meteo;  // the one room's year at the same site
  } attese[] = {{"Bassa", 201, 98933.53084596718, "base_di_progetto", chicago},
                {"Alta", 1650, 83011.06794781632, "file_meteo", alta}};
  for (qsizetype i = 0; i < 2; ++i) {
    const auto& a = attese[i];
    SCOPED_TRACE(a.nome);
    const QJsonObject s = stanze[i].toObject();
    EXPECT_EQ(a.nome, s.value(QStringLiteral("nome")).toString().toStdString());
    EXPECT_EQ(a.altitudine, s.value(QStringLiteral("altitudine_m")).toDouble(NAN));
    EXPECT_NEAR(a.p_atm, s.value(QStringLiteral("p_atm_Pa")).toDouble(NAN), 1e-9);
    EXPECT_EQ(a.origine, s.value(QStringLiteral("origine_altitudine")).toString().toStdString());
    const auto sola = esegui_calc(con({"--weather", a.meteo, "--hourly", d.path + "/sola.csv"}, stanza));
    ASSERT_EQ(0, sola.status) << sola.err;
    EXPECT_EQ(leggi_file(d.path + "/sola.csv"), leggi_file(d.path + "/ore/" + a.nome + ".csv"));
  }
  // The CSV carries the same three columns after those the file always had, before the summer design gain.
  const auto c = esegui_calc({"--rooms", rooms, "--weather", alta, "--out", d.path + "/r.csv"});
  ASSERT_EQ(0, c.status) << c.err;
  const std::vector<std::string> csv = righe(leggi_file(d.path + "/r.csv"));
  ASSERT_EQ(3u, csv.size());
  const std::vector<std::string> testata = celle(csv[0]);
  const std::vector<std::string> alta_celle = celle(csv[2]);
  ASSERT_EQ(testata.size(), alta_celle.size());
  ASSERT_GT(testata.size(), 9u);
  const std::vector<std::string> colonne(testata.end() - 5, testata.end() - 2);
  EXPECT_EQ(std::vector<std::string>({"altitudine_m", "p_atm_Pa", "origine_altitudine"}), colonne);
  EXPECT_EQ(std::vector<std::string>({"1650", "83011.06794781632", "file_meteo"}),
            std::vector<std::string>(alta_celle.end() - 5, alta_celle.end() - 2));
}

// --design-from-weather's summer design humidity is that of the file's dry bulb and coincident wet bulb at
// the site's pressure: the wet bulb of the design air (solved by the moist-air functions on their own) is
// the file's at the pressure the year runs at, and the humidity is another at sea level.
TEST(YearCli, TheDesignHumidityFromTheWeatherIsAtTheSitesPressure) {
  Cartella d;
  const std::string alta = chicago_a(d, "1650");
  QString errore;
  const std::optional<quorvex::AnnoMeteo> m = quorvex::leggi_meteo(QString::fromStdString(alta), &errore);
  ASSERT_TRUE(m && m->progetto) << errore.toStdString();
  const double t = m->progetto->t_est_04, t_w = m->progetto->t_bu_04;
  const std::string a_0 = d.scrivi("0.json", R"({"altitudine_m": 0})");
  double ur_sito[2] = {};
  int k = 0;
  for (const double z : {1650.0, 0.0}) {
    SCOPED_TRACE(z);
    std::vector<std::string> args = {"--weather", alta, "--design-from-weather", "--results",
                                     d.path + "/a.json"};
    if (z == 0) args.insert(args.end(), {"--design", a_0});
    const auto p = esegui_calc(con(args, stanza));
    ASSERT_EQ(0, p.status) << p.err;
    const double ur = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/a.json")))
                          .object()
                          .value(QStringLiteral("progetto"))
                          .toObject()
                          .value(QStringLiteral("ur_prog_est_frac"))
                          .toDouble(NAN);
    const double p_atm = quorvex::p_atm_altitudine(z);
    EXPECT_NEAR(t_w, quorvex::t_bu_tx(t, quorvex::x_ur(t, ur, p_atm), p_atm), 1e-5);
    ur_sito[k++] = ur;
  }
  // At the lower pressure the same wet bulb means more humid air: the depression of the wet bulb is worth
  // less vapour where there is less air (the psychrometer's term A p (t - t_w)), 0.478 against 0.450.
  EXPECT_GT(ur_sito[0], ur_sito[1] + 0.02);
}

}  // namespace

namespace {

// A weather year made for the design conditions from the hours, with no DESIGN CONDITIONS: its dry bulbs run
// from -4 to 30 °C at 60 %, but for 35 hours at -15 °C and one at -12 °C in the January nights and, in the
// July afternoons, 35 hours at 36 °C and one at 34 °C. Of 8760 hours 0.4 % is 35.04: the hour of rank 35
// from the coldest is the one at -12 °C, from the warmest the one at 34 °C; the 36 hours at 34 °C or more
// hold 35 at `ur_36` and one at `ur_34` [%].
std::string anno_senza_condizioni(int ur_36 = 30, int ur_34 = 50) {
  std::string t =
      "LOCATION,Prova,-,ITA,TEST,123456,45.50,12.33,1.0,10.0\n"
      "DESIGN CONDITIONS,0\n"
      "TYPICAL/EXTREME PERIODS,0\n"
      "GROUND TEMPERATURES,0\n"
      "HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0\n"
      "COMMENTS 1,made by the test\n"
      "COMMENTS 2,\n"
      "DATA PERIODS,1,1,Data,Sunday, 1/ 1,12/31\n";
  const int giorni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int fredde = 0, calde = 0, k = 0;
  for (int m = 1; m <= 12; ++m) {
    for (int g = 1; g <= giorni[m - 1]; ++g) {
      for (int h = 1; h <= 24; ++h, ++k) {
        double bs = -4 + (k * 7) % 35;
        int ur = 60;
        if (m == 1 && h <= 6 && fredde < 36) bs = fredde++ < 35 ? -15 : -12;
        if (m == 7 && h >= 13 && h <= 18 && calde < 36) {
          const bool ultima = calde++ == 35;
          bs = ultima ? 34 : 36;
          ur = ultima ? ur_34 : ur_36;
        }
        char r[256];
        std::snprintf(
            r, sizeof r,
            "1999,%d,%d,%d,60,?9?9?9?9E0?9?9?9*9*9?9*9,%.1f,5.0,%d,101325,9999,9999,300,0,0,0,"
            "999900,999900,999900,99990,180,2.5,5,5,10.0,77777,9,999999999,0,0.0,0,88,0.2,0.0,1.0\n",
            m, g, h, bs, ur);
        t += r;
      }
    }
  }
  return t;
}

QJsonObject json_di(const std::string& file) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(file))).object();
}

// The summary's line that says what --design-from-weather took.
std::string riga_dal_meteo(const std::string& sommario) {
  std::istringstream s(sommario);
  for (std::string l; std::getline(s, l);)
    if (l.starts_with("Dal file meteo: ")) return l;
  return {};
}

const std::vector<std::string> stanza_senza_aperture = {"--occupanti", "2",   "--u-medio",     "0.5",
                                                        "--sup-disp",  "100", "--altre-fonti", "0"};

TEST(YearCliDesignFromTheHours, AFileWithoutDesignConditionsGivesThemFromItsHours) {
  Cartella d;
  const std::string meteo = d.scrivi("prova.epw", anno_senza_condizioni());
  struct Caso {
    const char* nome;
    std::string progetto;  // a --design file's text, empty for none
    double t_inv, t_est;   // [°C] the basis's design temperatures
    std::string dal_meteo;
  };
  const Caso casi[] = {
      {"every key from the hours", "", -12, 34,
       "Dal file meteo: ricavate dalle 8760 ore (il file non d\u00E0 condizioni di progetto): t_prog_inv_C "
       "-12 "
       "(lo 0.4 % delle ore \u00E8 sotto), t_prog_est_C 34 (lo 0.4 % delle ore \u00E8 sopra), "
       "ur_prog_est_frac "
       "0.3056 (media delle 36 ore da 34 \u00B0C in su)"},
      // A key of the --design file wins; the humidity is still that of the hours from the summer design dry
      // bulb of the hours, as the wet bulb of the file's design conditions is that of its own.
      {"the design file's key wins", "{\"t_prog_inv_C\": -8}", -8, 34,
       "Dal file meteo: ricavate dalle 8760 ore (il file non d\u00E0 condizioni di progetto): t_prog_est_C "
       "34 "
       "(lo 0.4 % delle ore \u00E8 sopra), ur_prog_est_frac 0.3056 (media delle 36 ore da 34 \u00B0C in su)"},
      {"every key from the design file",
       "{\"t_prog_inv_C\": -8, \"t_prog_est_C\": 33, \"ur_prog_est_frac\": 0.6}", -8, 33,
       "Dal file meteo: nulla: --design d\u00E0 ogni chiave"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> a =
        con({"--weather", meteo, "--design-from-weather", "--results", d.path + "/a.json"},
            stanza_senza_aperture);
    if (!c.progetto.empty()) a = con(a, {"--design", d.scrivi("base.json", c.progetto)});
    const auto p = esegui_calc(a);
    ASSERT_EQ(0, p.status) << p.err;
    EXPECT_EQ(c.dal_meteo, riga_dal_meteo(p.out));
    const QJsonObject base = json_di(d.path + "/a.json").value(QStringLiteral("progetto")).toObject();
    EXPECT_EQ(c.t_inv, base.value(QStringLiteral("t_prog_inv_C")).toDouble());
    EXPECT_EQ(c.t_est, base.value(QStringLiteral("t_prog_est_C")).toDouble());
    // (35 x 0.30 + 0.50) / 36 = 11/36, the fractions 0.3 and 0.5 as the year reads 30 % and 50 %, summed in
    // extended precision: within the rounding of the one division.
    EXPECT_NEAR(c.progetto.find("ur_prog") != std::string::npos ? 0.6 : 11.0 / 36,
                base.value(QStringLiteral("ur_prog_est_frac")).toDouble(), 6e-17);
  }
}

TEST(YearCliDesignFromTheHours, OneRoomAndTheRoomsTakeTheSameDesignConditions) {
  // The rooms' years take each row's basis with the conditions of the hours as one room's year does: the
  // sizing of each row is that of the room run alone with the same basis.
  Cartella d;
  const std::string meteo = d.scrivi("prova.epw", anno_senza_condizioni());
  d.scrivi("inverno.json", "{\"t_prog_inv_C\": -8}");
  const std::string rooms = d.scrivi("stanze.csv",
                                     "nome,occupanti,u-medio,sup-disp,altre-fonti,design\n"
                                     "Ufficio,2,0.5,100,0,\n"
                                     "Sala,2,0.5,100,0,inverno.json\n");
  const auto r = esegui_calc(
      {"--rooms", rooms, "--weather", meteo, "--design-from-weather", "--out", d.path + "/anni.json"});
  ASSERT_EQ(0, r.status) << r.err;
  const QJsonArray stanze = json_di(d.path + "/anni.json").value(QStringLiteral("stanze")).toArray();
  ASSERT_EQ(2, stanze.size());
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    std::vector<std::string> a =
        con({"--weather", meteo, "--design-from-weather", "--results", d.path + "/a.json"},
            stanza_senza_aperture);
    if (k == 1) a = con(a, {"--design", d.path + "/inverno.json"});
    const auto p = esegui_calc(a);
    ASSERT_EQ(0, p.status) << p.err;
    const QJsonObject sola = json_di(d.path + "/a.json").value(QStringLiteral("dimensionamento")).toObject();
    EXPECT_EQ(sola, stanze[k].toObject().value(QStringLiteral("dimensionamento")).toObject());
    EXPECT_EQ(json_di(d.path + "/a.json").value(QStringLiteral("anno")),
              stanze[k].toObject().value(QStringLiteral("anno")));
  }
  // The two bases differ only in the winter design temperature, which sizes the heater.
  EXPECT_NE(stanze[0]
                .toObject()
                .value(QStringLiteral("dimensionamento"))
                .toObject()
                .value(QStringLiteral("pot_inst_pos_kW")),
            stanze[1]
                .toObject()
                .value(QStringLiteral("dimensionamento"))
                .toObject()
                .value(QStringLiteral("pot_inst_pos_kW")));
}

TEST(YearCliDesignFromTheHours, HoursTooDryForASummerDesignHumidityAreAUsageError) {
  // The 36 hours from 34 °C up all at 0 %: no design humidity in (0, 1], in both modes, before any hour runs.
  Cartella d;
  const std::string meteo = d.scrivi("secco.epw", anno_senza_condizioni(0, 0));
  const std::string rooms =
      d.scrivi("stanze.csv", "nome,occupanti,u-medio,sup-disp,altre-fonti\nA,2,0.5,100,0\n");
  const std::string atteso =
      "quorvex-calc: --design-from-weather: the 36 hours from 34 \u00B0C up have a mean relative humidity of "
      "0, "
      "outside (0, 1]\n";
  const auto p = esegui_calc(con({"--weather", meteo, "--design-from-weather"}, stanza_senza_aperture));
  EXPECT_EQ(2, p.status);
  EXPECT_EQ(atteso, p.err);
  EXPECT_EQ("", p.out);
  const auto r = esegui_calc({"--rooms", rooms, "--weather", meteo, "--design-from-weather"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(atteso, r.err);
  EXPECT_EQ("", r.out);
  // The humidity from the --design file needs none from the hours.
  const auto q = esegui_calc(con({"--weather", meteo, "--design-from-weather", "--design",
                                  d.scrivi("ur.json", "{\"ur_prog_est_frac\": 0.4}")},
                                 stanza_senza_aperture));
  EXPECT_EQ(0, q.status) << q.err;
}

TEST(YearCliDesignFromTheHours, TheShippedFilesWithTheirDesignConditionsEmptied) {
  // Venezia and Chicago with "DESIGN CONDITIONS,0" in place of their line. The expected values were worked
  // with a separate script over the files' records (sorting the 8760 dry bulbs, rank 35 from each end, the
  // mean of the humidities / 100 of the hours at or above the warm one). Beside them, the design conditions
  // the files' headers give: heating 99.6 % -4 and -20 °C, cooling 0.4 % 31.1 and 33.3 °C.
  const struct {
    const char* file;
    double t_inv, t_est, ur_est;
    int ore_calde;
  } casi[] = {
      {venezia.c_str(), -3.6, 30.8, 0.4775, 36},
      {chicago.c_str(), -20, 32.2, 0.5424390243902439, 41},
  };
  Cartella d;
  for (const auto& c : casi) {
    SCOPED_TRACE(c.file);
    std::string testo = leggi_file(c.file);
    const std::size_t inizio = testo.find("DESIGN CONDITIONS,");
    ASSERT_NE(std::string::npos, inizio);
    testo.replace(inizio, testo.find('\n', inizio) - inizio, "DESIGN CONDITIONS,0");
    const std::string meteo = d.scrivi("senza.epw", testo);
    const auto p =
        esegui_calc(con({"--weather", meteo, "--design-from-weather", "--results", d.path + "/a.json"},
                        stanza_senza_aperture));
    ASSERT_EQ(0, p.status) << p.err;
    const QJsonObject base = json_di(d.path + "/a.json").value(QStringLiteral("progetto")).toObject();
    EXPECT_EQ(c.t_inv, base.value(QStringLiteral("t_prog_inv_C")).toDouble());
    EXPECT_EQ(c.t_est, base.value(QStringLiteral("t_prog_est_C")).toDouble());
    EXPECT_NEAR(c.ur_est, base.value(QStringLiteral("ur_prog_est_frac")).toDouble(), 1e-15);
    EXPECT_NE(std::string::npos,
              riga_dal_meteo(p.out).find("(media delle " + std::to_string(c.ore_calde) + " ore da "))
        << p.out;
  }
}

// A year's sheet has no hour of a current condition, and a humidity the weather file gave is written with
// the digits of the sheet's humidities, in the basis and in the summer design case's title; one typed stays
// as typed.
TEST(YearCliDesignFromTheHours, TheSheetWritesTheWeathersHumidityWithItsDigits) {
  Cartella d;
  struct Caso {
    std::vector<std::string> opzioni;
    const char* umidita;  // the summer design humidity as the sheet writes it
  };
  const Caso casi[] = {
      // From the wet bulb of the file's design conditions: 0.5306999763754121.
      {{"--design-from-weather"}, "53.1"},
      {{}, "70"},
      {{"--design", d.scrivi("ur.json", "{\"ur_prog_est_frac\": 0.5306999}"), "--design-from-weather"},
       "53.06999"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.umidita);
    const auto p =
        esegui_calc(con(con({"--weather", venezia, "--sheet", d.path + "/a.pdf"}, stanza), c.opzioni));
    ASSERT_EQ(0, p.status) << p.err;
    const QStringList righe = quorvex_test::righe_compatte(quorvex_test::testo_pdf(d.path + "/a.pdf"));
    const QString u = QString::fromLatin1(c.umidita);
    EXPECT_TRUE(
        righe.contains(
            QStringLiteral("Umidit\u00E0 relativa esterna di progetto, estate %1 % * (70)").arg(u)) ||
        righe.contains(QStringLiteral("Umidit\u00E0 relativa esterna di progetto, estate %1 %").arg(u)))
        << righe.join(QLatin1Char('\n')).toStdString();
    bool titolo = false;
    for (const QString& r : righe)
      titolo = titolo || (r.startsWith(QStringLiteral("Caso estivo di progetto: esterno ")) &&
                          r.contains(QStringLiteral(" \u00B0C e %1 %, ambiente 26 \u00B0C").arg(u)));
    EXPECT_TRUE(titolo) << righe.join(QLatin1Char('\n')).toStdString();
    for (const QString& r : righe)
      EXPECT_FALSE(r.startsWith(QStringLiteral("Ora della condizione attuale"))) << r.toStdString();
  }
}

}  // namespace

namespace {

// An office with six square metres of south and west glass on Venezia's year: its summer design case takes
// the sunniest summer hour's gain through them, the very one of the hourly table, the summary says which
// hour, and the unit it sizes covers every hour of the year. With the basis's 300 W instead, the sheet's
// unit page warns in a box of the hours beyond the installed cooling, and the summary counts them.
TEST(YearCli, TheSummerDesignCaseTakesTheWindowsGain) {
  Cartella d;
  const std::vector<std::string> ufficio = {"--occupanti",   "2", "--u-medio",  "0.5",    "--sup-disp", "100",
                                            "--altre-fonti", "0", "--aperture", "S=3 W=3"};
  const auto p = esegui_calc(con({"--weather", venezia, "--hourly", d.path + "/ore.csv", "--results",
                                  d.path + "/anno.json", "--sheet", d.path + "/anno.pdf"},
                                 ufficio));
  ASSERT_EQ(0, p.status) << p.err;
  const QJsonObject anno =
      QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/anno.json"))).object();
  const QJsonObject dim = anno.value(QStringLiteral("dimensionamento")).toObject();
  EXPECT_EQ(QStringLiteral("ore_estive"), dim.value(QStringLiteral("origine_rad_sol_est")).toString());
  const double guadagno = dim.value(QStringLiteral("rad_sol_est_W")).toDouble();
  const QJsonObject quando = dim.value(QStringLiteral("ora_rad_sol_est")).toObject();
  // The hour it came from: its gain in the hourly table is the design gain, and no summer hour with the
  // plant on (above 24 °C) has a larger one.
  double massimo = 0;
  std::string sua;
  for (const std::string& r : righe(leggi_file(d.path + "/ore.csv"))) {
    const std::vector<std::string> c = celle(r);
    if (c.size() < 17 || c[3] != "acceso" || !(std::strtod(c[4].c_str(), nullptr) > 24)) continue;
    massimo = std::max(massimo, std::strtod(c[6].c_str(), nullptr));
    if (std::stoi(c[0]) == quando.value(QStringLiteral("mese")).toInt() &&
        std::stoi(c[1]) == quando.value(QStringLiteral("giorno")).toInt() &&
        std::stoi(c[2]) == quando.value(QStringLiteral("ora")).toInt())
      sua = c[6];
  }
  EXPECT_EQ(massimo, guadagno);
  EXPECT_EQ(guadagno, std::strtod(sua.c_str(), nullptr));
  EXPECT_GT(guadagno, 2000);
  EXPECT_EQ(
      guadagno,
      anno.value(QStringLiteral("progetto")).toObject().value(QStringLiteral("rad_sol_est_W")).toDouble());
  const std::string riga_guadagno =
      "Guadagno solare del caso estivo di progetto: " + quorvex::forma_fissa(guadagno, 1) +
      " W, massimo delle ore estive, ";
  EXPECT_NE(std::string::npos, p.out.find(riga_guadagno)) << p.out;
  // The unit covers the year: no hour beyond the installed cooling.
  const QJsonObject y = anno.value(QStringLiteral("anno")).toObject();
  EXPECT_EQ(0, y.value(QStringLiteral("ore_oltre_raffrescamento")).toInt());
  const QString foglio = quorvex_test::testo_pdf(d.path + "/anno.pdf");
  EXPECT_TRUE(
      quorvex_test::righe_compatte(foglio)
          .join(QLatin1Char('\n'))
          .contains(QStringLiteral("Guadagno solare del caso estivo di progetto %1 W massimo delle ore "
                                   "estive, ")
                        .arg(QString::fromStdString(quorvex::forma_fissa(guadagno, 1)))))
      << foglio.toStdString();
  EXPECT_FALSE(foglio.contains(QStringLiteral("oltre la potenza installata")));

  // The basis's own gain: the unit is smaller, and the hours beyond it are said.
  const std::string base = d.path + "/base.json";
  {
    std::ofstream f(base);
    f << "{\"rad_sol_est_W\": 300}";
  }
  const auto q = esegui_calc(con(
      {"--weather", venezia, "--design", base, "--results", d.path + "/b.json", "--sheet", d.path + "/b.pdf"},
      ufficio));
  ASSERT_EQ(0, q.status) << q.err;
  EXPECT_NE(std::string::npos,
            q.out.find("Guadagno solare del caso estivo di progetto: 300.0 W, dalla base di progetto\n"));
  const QJsonObject b =
      QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/b.json"))).object();
  const int oltre =
      b.value(QStringLiteral("anno")).toObject().value(QStringLiteral("ore_oltre_raffrescamento")).toInt();
  EXPECT_GT(oltre, 100);
  const QString riquadro =
      quorvex_test::righe_compatte(quorvex_test::testo_pdf(d.path + "/b.pdf")).join(QLatin1Char(' '));
  EXPECT_TRUE(
      riquadro.contains(QStringLiteral("Ore dell'anno oltre la potenza installata: in %1 ore la batteria "
                                       "fredda deve sottrarre pi\u00F9 della potenza frigorifera installata")
                            .arg(oltre)))
      << riquadro.toStdString();
}

// A picture that cannot be written says so in the same words, of the chart's pictures and of the year's:
// the command line's "cannot write FILE: reason" (the one way both write a picture), exit 1.
TEST(YearCli, APictureThatCannotBeWrittenSaysSoAsEveryFileDoes) {
  const std::string cartella = "/nonexistent-quorvex-dir";
  const std::vector<std::string>& campi = quorvex_test::esempio_estivo;
  const struct {
    std::vector<std::string> argomenti;
    std::string file;
  } casi[] = {
      {con({"--png", cartella + "/grafico.png"}, campi), cartella + "/grafico.png"},
      {con({"--svg", cartella + "/grafico.svg"}, campi), cartella + "/grafico.svg"},
      {con({"--weather", venezia, "--year-png", cartella + "/anno.png"}, stanza), cartella + "/anno.png"},
      {con({"--weather", venezia, "--year-svg", cartella + "/anno.svg"}, stanza), cartella + "/anno.svg"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.file);
    const auto p = esegui_calc(c.argomenti);
    EXPECT_EQ(1, p.status);
    EXPECT_EQ("quorvex-calc: cannot write " + c.file + ": No such file or directory\n", p.err);
  }
}

}  // namespace
