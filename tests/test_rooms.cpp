// Rooms files and quorvex-calc --rooms: the CSV reading (delimiters, quoting, absent and unknown columns),
// the file names made from room names, and the run itself: each room's report and picture byte for byte as
// its single run, every output the same for any --jobs, the table's columns and totals, the exit statuses
// and the messages.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "core/report/number_forms.h"
#include "files/results_out.h"
#include "files/rooms_csv.h"

namespace {

namespace fs = std::filesystem;
using quorvex::Campi;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;

using Cartella = quorvex_test::CartellaDiProva;

TEST(RoomsCsv, CellsByRfc4180) {
  struct Caso {
    const char* testo;
    std::vector<std::vector<std::string>> celle;
  };
  const Caso casi[] = {
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a;b\n1,5;2\n", {{"a", "b"}, {"1,5", "2"}}},  // the header's ";" rules, so "1,5" is one cell
      {"a,b\n\"x, y\",\"he said \"\"hi\"\"\"\n", {{"a", "b"}, {"x, y", "he said \"hi\""}}},
      {"a,b\n\"two\nlines\",2", {{"a", "b"}, {"two\nlines", "2"}}},  // no line end after the last row
      {"\xEF\xBB\xBFnome\n\nx\n\n", {{"nome"}, {"x"}}},              // byte-order mark, empty lines
      {"a,b\n,\n", {{"a", "b"}, {"", ""}}},
      {"a,b\n 1 , 2\n", {{"a", "b"}, {" 1 ", " 2"}}},    // a cell is the text as typed
      {"\"a;b\",c\n1,2\n", {{"a;b", "c"}, {"1", "2"}}},  // a quoted delimiter does not choose
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    QString errore;
    const auto righe = quorvex::csv_cells(QByteArray(c.testo), &errore);
    ASSERT_TRUE(righe) << errore.toStdString();
    std::vector<std::vector<std::string>> celle;
    for (const auto& r : *righe) celle.push_back(r.celle);
    EXPECT_EQ(c.celle, celle);
  }
}

TEST(RoomsCsv, ErrorsSayWhereAndWhat) {
  struct Caso {
    const char* testo;
    const char* messaggio;
  };
  const Caso casi[] = {
      {"nome,occupanti\n\"Sala,2\n", "line 2: the quoted cell opened there is never closed"},
      {"nome,occupanti\n\"Sala\"x,2\n", "line 2: text after the closing quote of a cell"},
      {"nome,occupanti\nSa\"la,2\n", "line 2: a quote inside a cell that does not start with one"},
      {"nome,occupanti\nSala,2,3\n", "line 2: 3 cells, but the header names 2 columns"},
      {"nome,occupanti\n\n\nSala\n", "line 4: 1 cells, but the header names 2 columns"},
      {"nome,persone\nSala,2\n",
       "line 1: unknown column \"persone\" (the columns are nome, occupanti, t-esterna, ur-esterna, u-medio, "
       "sup-disp, rad-sol, altre-fonti, design, aperture, massa, sup-pavimento, ua-finestre, ricambi, volume "
       "and "
       "sup-interne)"},
      {"nome,occupanti,occupanti\n", "line 1: the column \"occupanti\" appears twice"},
      {"", "no header row"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    QString errore;
    EXPECT_FALSE(quorvex::stanze_da_csv(QByteArray(c.testo), Campi{}, &errore));
    EXPECT_TRUE(errore.startsWith(QString::fromUtf8(c.messaggio))) << errore.toStdString();
  }
}

TEST(RoomsCsv, AbsentColumnsTakeTheDefaultsAndNamesTheRowNumber) {
  Campi predefiniti;
  predefiniti.ur_esterna = "55";  // as if --ur-esterna 55 were given
  QString errore;
  const auto stanze = quorvex::stanze_da_csv("t-esterna;occupanti\n30;2\n10;\n", predefiniti, &errore);
  ASSERT_TRUE(stanze) << errore.toStdString();
  ASSERT_EQ(2u, stanze->size());
  const quorvex::Stanza& a = (*stanze)[0];
  EXPECT_EQ("1", a.nome);
  EXPECT_EQ("2", a.campi.occupanti);
  EXPECT_EQ("30", a.campi.t_esterna);
  EXPECT_EQ("55", a.campi.ur_esterna);
  EXPECT_EQ("Edit4", a.campi.u_medio);  // the field's initial text: it stops as an unconverted field would
  EXPECT_FALSE(a.design);
  EXPECT_EQ("", (*stanze)[1].campi.occupanti);  // an empty cell is an empty field
  EXPECT_EQ(3, (*stanze)[1].riga);
}

TEST(RoomsCsv, OneRoomFileReadsBackAsTyped) {
  quorvex::Stanza s;
  s.nome = "Sala \"A\", piano 1";
  s.campi = Campi{"2", "30,5", "60", " 0.5", "100", "300", "0"};
  s.design = "clima; nord.json";
  QString errore;
  const auto letto = quorvex::stanze_da_csv(quorvex::stanza_in_csv(s), Campi{}, &errore);
  ASSERT_TRUE(letto) << errore.toStdString();
  ASSERT_EQ(1u, letto->size());
  const quorvex::Stanza& r = letto->front();
  EXPECT_EQ(s.nome, r.nome);
  EXPECT_EQ(s.design, r.design);
  for (const auto& c : quorvex::campi_descritti) EXPECT_EQ(s.campi.*c.membro, r.campi.*c.membro) << c.opzione;
}

TEST(RoomsCsv, FileNamesAreSafeAndUnique) {
  const std::vector<std::string> nomi = {
      "Sala 1",          "../../etc/passwd",    ".",       "..", "", "sala_1", "Sala_1", "a/b\\c:d",
      "Aula più grande", std::string(300, 'x'), "Sala_1-2"};
  const std::vector<QString> file = quorvex::safe_file_names(nomi);
  ASSERT_EQ(nomi.size(), file.size());
  EXPECT_EQ("Sala_1", file[0]);
  EXPECT_EQ("_._.._etc_passwd", file[1]);
  EXPECT_EQ("_", file[2]);
  EXPECT_EQ("_.", file[3]);
  EXPECT_EQ("stanza", file[4]);
  EXPECT_EQ("sala_1-2", file[5]);  // "Sala_1" is taken, ignoring case
  EXPECT_EQ("Sala_1-3", file[6]);
  EXPECT_EQ("a_b_c_d", file[7]);
  EXPECT_EQ(QString::fromUtf8("Aula_più_grande"), file[8]);
  EXPECT_EQ(100, file[9].size());
  EXPECT_EQ("Sala_1-2-2", file[10]);  // "Sala_1-2" was given to another room already
  std::set<QString> piegati;
  for (const QString& f : file) {
    EXPECT_FALSE(f.contains(u'/'));
    EXPECT_FALSE(f.startsWith(u'.'));
    EXPECT_TRUE(piegati.insert(f.toCaseFolded()).second) << f.toStdString();
  }
}

std::string volte(int n, const std::string& s) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A name fits the longest file name in bytes (255 of UTF-8, less what the caller adds), cut at a character
// boundary; the 100-character cap stays. Before: the cap counted UTF-16 units, so 100 CJK letters made 300
// bytes, and 80 of them with ".txt" left no room for the temporary file ("File name too long").
TEST(RoomsCsv, FileNamesFitAFileNameInBytes) {
  const std::string zhong = "\u4e2d";  // 中, 3 bytes
  const std::vector<std::string> nomi = {volte(80, zhong), volte(100, zhong), volte(100, zhong),
                                         volte(200, "\u00e8")};
  const std::vector<QString> file = quorvex::safe_file_names(nomi);
  ASSERT_EQ(nomi.size(), file.size());
  EXPECT_EQ(volte(80, zhong), file[0].toStdString());
  EXPECT_EQ(volte(83, zhong), file[1].toStdString());         // 249 bytes, with ".pdf" 253
  EXPECT_EQ(volte(83, zhong) + "-2", file[2].toStdString());  // 251 bytes
  EXPECT_EQ(volte(100, "\u00e8"), file[3].toStdString());     // 100 characters, 200 bytes
  // What the window adds around the name for its sheet: "relazione-" and ".pdf".
  EXPECT_EQ(volte(80, zhong), quorvex::safe_file_names({volte(100, zhong)}, 14)[0].toStdString());
}

// Every per-room file of a room with the longest names: the report, the pictures and the sheet.
TEST(Rooms, RoomsWithLongNamesGetTheirFiles) {
  const Cartella d;
  const std::string zhong = "\u4e2d";
  const std::string rooms =
      d.scrivi("lunghi.csv", "nome,t-esterna\n" + volte(80, zhong) + ",30\n" + volte(100, zhong) + ",22\n" +
                                 std::string(300, 'x') + ",10\n");
  const auto p = esegui_calc({"--rooms",       rooms,
                              "--occupanti",   "2",
                              "--ur-esterna",  "60",
                              "--u-medio",     "0.5",
                              "--sup-disp",    "100",
                              "--rad-sol",     "300",
                              "--altre-fonti", "0",
                              "--report-dir",  d.path + "/rep",
                              "--png-dir",     d.path + "/png",
                              "--svg-dir",     d.path + "/svg",
                              "--sheet-dir",   d.path + "/sh"});
  EXPECT_EQ(0, p.status) << p.err;
  for (const auto& [cartella, suffisso] :
       {std::pair{"rep", ".txt"}, {"png", ".png"}, {"svg", ".svg"}, {"sh", ".pdf"}}) {
    SCOPED_TRACE(cartella);
    std::set<std::string> trovati;
    for (const auto& e : fs::directory_iterator(d.path + "/" + cartella))
      trovati.insert(e.path().filename().string());
    EXPECT_EQ((std::set<std::string>{volte(80, zhong) + suffisso, volte(83, zhong) + suffisso,
                                     std::string(100, 'x') + suffisso}),
              trovati);
  }
}

// Rooms over both cycles and the three regimes, one that stops at a field and one whose basis file differs.
const char* const stanze_csv =
    "nome;occupanti;t-esterna;ur-esterna;u-medio;sup-disp;rad-sol;altre-fonti\n"
    "Ufficio 1;2;30;60;0.5;100;300;0\n"
    "Sala;8;30;20;0.4;150;500;200\n"
    "Bagno;0;10;60;0.5;40;0;0\n"
    "Rotto;x;30;60;0.5;100;300;0\n"
    "Ufficio 1;3;22;50;0.5;100;300;0\n"
    "\"Aula \"\"grande\"\"\";25;20.2;150;0.7;300;800;500\n";

struct Riga {
  const char* nome_file;
  std::vector<std::string> campi;
};
const Riga righe[] = {
    {"Ufficio_1", {"2", "30", "60", "0.5", "100", "300", "0"}},
    {"Sala", {"8", "30", "20", "0.4", "150", "500", "200"}},
    {"Bagno", {"0", "10", "60", "0.5", "40", "0", "0"}},
    {"Rotto", {"x", "30", "60", "0.5", "100", "300", "0"}},
    {"Ufficio_1-2", {"3", "22", "50", "0.5", "100", "300", "0"}},
    {"Aula__grande_", {"25", "20.2", "150", "0.7", "300", "800", "500"}},
};
const char* const opzioni_campi[] = {"--occupanti", "--t-esterna", "--ur-esterna", "--u-medio",
                                     "--sup-disp",  "--rad-sol",   "--altre-fonti"};

TEST(Rooms, EachRoomAsItsSingleRunAndTheSameForAnyJobs) {
  Cartella d;
  const std::string rooms = d.scrivi("rooms.csv", stanze_csv);
  struct Singola {
    std::string report, png, svg;
  };
  std::vector<Singola> singole;
  for (const Riga& r : righe) {
    std::vector<std::string> args;
    for (std::size_t k = 0; k < r.campi.size(); ++k) args.insert(args.end(), {opzioni_campi[k], r.campi[k]});
    args.insert(args.end(), {"--png", d.path + "/uno.png", "--svg", d.path + "/uno.svg"});
    const auto p = esegui_calc(args);
    singole.push_back({p.out, leggi_file(d.path + "/uno.png"), leggi_file(d.path + "/uno.svg")});
  }
  std::string tabella, csv, json;
  for (const char* jobs : {"1", "2", "8"}) {
    SCOPED_TRACE(jobs);
    const std::string sotto = d.path + "/j" + jobs;
    const auto p = esegui_calc({"--rooms", rooms, "--jobs", jobs, "--out", sotto + ".csv", "--report-dir",
                                sotto + "/rep", "--png-dir", sotto + "/png", "--svg-dir", sotto + "/svg"});
    EXPECT_EQ(1, p.status);
    // One line per stopped room: its line, its name, the column and the message.
    // The room whose humidity is a vapour pressure is named too, before the stops.
    EXPECT_EQ(
        "quorvex-calc: 1 of 6 rooms have an outdoor humidity above 100, read as a vapour pressure (esito "
        "\"ok "
        "pv\"):\n"
        "quorvex-calc: riga 7, Aula \"grande\": ur-esterna 150 is read as a vapour pressure of 1.5 Pa\n"
        "quorvex-calc: 1 of 6 rooms stopped:\n"
        "quorvex-calc: riga 5, Rotto, occupanti: Could not convert variant of type (String) into type "
        "(Boolean) (the text is 'x')\n",
        p.err);
    const auto pj = esegui_calc({"--rooms", rooms, "--jobs", jobs, "--out", sotto + ".json"});
    EXPECT_EQ(p.out, pj.out);
    if (tabella.empty()) {
      tabella = p.out;
      csv = leggi_file(sotto + ".csv");
      json = leggi_file(sotto + ".json");
    }
    EXPECT_EQ(tabella, p.out);
    EXPECT_EQ(csv, leggi_file(sotto + ".csv"));
    EXPECT_EQ(json, leggi_file(sotto + ".json"));
    for (std::size_t i = 0; i < std::size(righe); ++i) {
      SCOPED_TRACE(righe[i].nome_file);
      const std::string nome = righe[i].nome_file;
      EXPECT_EQ(singole[i].report, leggi_file(sotto + "/rep/" + nome + ".txt"));
      EXPECT_EQ(singole[i].png, leggi_file(sotto + "/png/" + nome + ".png"));
      EXPECT_EQ(singole[i].svg, leggi_file(sotto + "/svg/" + nome + ".svg"));
    }
  }
  // One line per room between the header and the totals over the five that ended.
  std::vector<std::string> linee;
  std::istringstream s(tabella);
  for (std::string l; std::getline(s, l);) linee.push_back(l);
  ASSERT_EQ(8u, linee.size()) << tabella;
  EXPECT_TRUE(linee[0].starts_with("nome")) << linee[0];
  EXPECT_NE(
      std::string::npos,
      linee[4].find("stop    occupanti: Could not convert variant of type (String) into type (Boolean)"));
  EXPECT_TRUE(linee[7].starts_with("totale")) << linee[7];
  EXPECT_NE(std::string::npos, linee[7].find(" 5/6 "));

  // The JSON has every room in order, the stopped one with its message.
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  const QJsonArray a = o.value(QStringLiteral("stanze")).toArray();
  ASSERT_EQ(6, a.size());
  EXPECT_EQ("Aula \"grande\"", a[5].toObject().value(QStringLiteral("nome")).toString().toStdString());
  EXPECT_EQ("occupanti: Could not convert variant of type (String) into type (Boolean) (the text is 'x')",
            a[3].toObject().value(QStringLiteral("esito")).toString().toStdString());
  EXPECT_EQ("ok", a[0].toObject().value(QStringLiteral("esito")).toString().toStdString());
  EXPECT_EQ(
      2,
      a[0].toObject().value(QStringLiteral("input")).toObject().value(QStringLiteral("n_occupanti")).toInt());
}

TEST(Rooms, RoomsHandedOutInBlocksGiveWhatOneByOneGives) {
  // Rooms without files of their own go to the workers in blocks (of 32 here on one job, fewer on more),
  // rooms with files one by one: the table, the result file and the list of stopped rooms are the same.
  Cartella d;
  std::string testo = "nome,occupanti,t-esterna,ur-esterna\n";
  for (int i = 0; i < 500; ++i) {
    testo += 'r';
    testo += std::to_string(i);
    testo += ',';
    testo += i % 37 == 5 ? std::string("x") : std::to_string(1 + i % 6);
    testo += ',';
    testo += std::to_string(-5 + i % 41);
    testo += ",60\n";
  }
  const std::string rooms = d.scrivi("rooms.csv", testo);
  const auto uno_a_uno = esegui_calc({"--rooms", rooms, "--jobs", "3", "--out", d.path + "/uno.csv",
                                      "--report-dir", d.path + "/rep", "--u-medio", "0.5", "--sup-disp",
                                      "100", "--rad-sol", "300", "--altre-fonti", "0"});
  EXPECT_EQ(1, uno_a_uno.status);
  EXPECT_NE(std::string::npos, uno_a_uno.err.find("14 of 500 rooms stopped")) << uno_a_uno.err;
  for (const char* jobs : {"1", "3", "8"}) {
    SCOPED_TRACE(jobs);
    const auto p =
        esegui_calc({"--rooms", rooms, "--jobs", jobs, "--out", d.path + "/blocchi.csv", "--u-medio", "0.5",
                     "--sup-disp", "100", "--rad-sol", "300", "--altre-fonti", "0"});
    EXPECT_EQ(uno_a_uno.status, p.status);
    EXPECT_EQ(uno_a_uno.out, p.out);
    EXPECT_EQ(uno_a_uno.err, p.err);
    EXPECT_EQ(leggi_file(d.path + "/uno.csv"), leggi_file(d.path + "/blocchi.csv"));
  }
  // Without a result file the rooms leave out the states' humidities, which only that file and the sheets
  // show: the table and the stops are the same.
  const auto solo_tabella = esegui_calc({"--rooms", rooms, "--jobs", "8", "--u-medio", "0.5", "--sup-disp",
                                         "100", "--rad-sol", "300", "--altre-fonti", "0"});
  EXPECT_EQ(uno_a_uno.status, solo_tabella.status);
  EXPECT_EQ(uno_a_uno.out, solo_tabella.out);
  EXPECT_EQ(uno_a_uno.err, solo_tabella.err);
}

TEST(Rooms, TheOutRecordAgreesWithResults) {
  // A humidity field above 100 is a vapour pressure: --out holds the fraction the run used and the pressure,
  // as --results does (the CSV had the field / 100, 1500, as the fraction).
  for (const char* ur : {"60", "150000"}) {
    SCOPED_TRACE(ur);
    Cartella d;
    const std::string rooms = d.scrivi("r.csv", "nome,occupanti,t-esterna\nA,2,30\n");
    const std::vector<std::string> resto = {"--ur-esterna",  ur,    "--u-medio", "0.5",
                                            "--sup-disp",    "100", "--rad-sol", "300",
                                            "--altre-fonti", "0"};
    std::vector<std::string> a = {"--rooms", rooms, "--out", d.path + "/o.json"};
    a.insert(a.end(), resto.begin(), resto.end());
    ASSERT_EQ(0, esegui_calc(a).status);
    std::vector<std::string> b = {"--occupanti", "2", "--t-esterna", "30", "--results", d.path + "/r.json"};
    b.insert(b.end(), resto.begin(), resto.end());
    ASSERT_EQ(0, esegui_calc(b).status);
    QJsonObject stanza = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/o.json")))
                             .object()
                             .value(QStringLiteral("stanze"))
                             .toArray()[0]
                             .toObject();
    EXPECT_EQ("A", stanza.take(QStringLiteral("nome")).toString().toStdString());
    EXPECT_EQ("ok", stanza.take(QStringLiteral("esito")).toString().toStdString());
    QJsonObject singola =
        QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/r.json"))).object();
    singola.remove(QStringLiteral("program"));
    singola.remove(QStringLiteral("version"));
    EXPECT_EQ(singola, stanza);
    // The CSV has the same quantities, a cell for every column.
    std::vector<std::string> c = {"--rooms", rooms, "--out", d.path + "/o.csv"};
    c.insert(c.end(), resto.begin(), resto.end());
    ASSERT_EQ(0, esegui_calc(c).status);
    QString errore;
    const auto righe_csv =
        quorvex::csv_cells(QByteArray::fromStdString(leggi_file(d.path + "/o.csv")), &errore);
    ASSERT_TRUE(righe_csv) << errore.toStdString();
    ASSERT_EQ(2u, righe_csv->size());
    const std::vector<std::string>& testata = (*righe_csv)[0].celle;
    const std::vector<std::string>& valori = (*righe_csv)[1].celle;
    ASSERT_EQ(testata.size(), valori.size());
    const auto cella = [&](const std::string& nome) {
      const auto it = std::find(testata.begin(), testata.end(), nome);
      return it == testata.end() ? std::string("?") : valori[static_cast<std::size_t>(it - testata.begin())];
    };
    EXPECT_EQ("A", cella("nome"));
    EXPECT_EQ("ok", cella("esito"));
    EXPECT_EQ(singola.value(QStringLiteral("pot_inst_pos_kW")).toDouble(),
              std::stod(cella("pot_inst_pos_kW")));
    EXPECT_EQ(singola.value(QStringLiteral("EP_BF_W")).toDouble(), std::stod(cella("EP_BF_W")));
    EXPECT_EQ(stanza.value(QStringLiteral("stati"))
                  .toObject()
                  .value(QStringLiteral("2"))
                  .toObject()
                  .value(QStringLiteral("h_kJ_kg"))
                  .toDouble(),
              std::stod(cella("2_h_kJ_kg")));
    // A design case's quantities after its prefix, a state's after the case's and the state's.
    const QJsonObject inverno = singola.value(QStringLiteral("dimensionamento"))
                                    .toObject()
                                    .value(QStringLiteral("invernale"))
                                    .toObject();
    EXPECT_EQ(inverno.value(QStringLiteral("portata_tot_m3_h")).toDouble(),
              std::stod(cella("prog_inv_portata_tot_m3_h")));
    EXPECT_EQ(inverno.value(QStringLiteral("stati"))
                  .toObject()
                  .value(QStringLiteral("I"))
                  .toObject()
                  .value(QStringLiteral("t_bu_C"))
                  .toDouble(),
              std::stod(cella("prog_inv_I_t_bu_C")));
    EXPECT_EQ("invernale", cella("prog_inv_ciclo"));
    EXPECT_EQ(singola.value(QStringLiteral("mandata_non_raggiungibile")).toBool() ? "true" : "false",
              cella("mandata_non_raggiungibile"));
    EXPECT_EQ("", cella("prog_inv_portata_condensa_kg_s"));  // the winter cycle has no cooling coil
    const QJsonObject input = singola.value(QStringLiteral("input")).toObject();
    EXPECT_EQ(input.value(QStringLiteral("ur_est_frac")).toDouble(), std::stod(cella("ur_est_frac")));
    EXPECT_LT(std::stod(cella("ur_est_frac")), 1);
    if (input.contains(QStringLiteral("pv_est_Pa"))) {
      EXPECT_EQ(1500, std::stod(cella("pv_est_Pa")));
    } else {
      EXPECT_EQ("", cella("pv_est_Pa"));
    }
  }
}

// The table's line of each room: the installed powers and the design supply flow that sizes its fan (the
// larger of its two design cases', in m3/h, as --out has them), then the current condition's flow and
// primary powers; the totals line adds each column over the rooms that ended.
TEST(Rooms, TheTableShowsTheDesignFlowsAndAddsThem) {
  Cartella d;
  const auto p = esegui_calc({"--rooms", QUORVEX_EXAMPLES "/rooms.csv", "--out", d.path + "/o.json"});
  ASSERT_EQ(0, p.status) << p.err;
  std::vector<std::vector<std::string>> tabella;
  std::istringstream s(p.out);
  for (std::string l; std::getline(s, l);) {
    // Columns stand two spaces or more apart; a name has single spaces.
    std::vector<std::string> celle;
    std::size_t i = 0;
    while (i < l.size()) {
      const std::size_t fine = l.find("  ", i);
      celle.push_back(l.substr(i, fine - i));
      if (fine == std::string::npos) break;
      i = l.find_first_not_of(' ', fine);
    }
    tabella.push_back(celle);
  }
  ASSERT_EQ(7u, tabella.size()) << p.out;
  const std::vector<std::string> testata = {"nome",
                                            "esito",
                                            "pot_inst_pos [kW]",
                                            "pot_inst_neg [kW]",
                                            "portata_prog [m3/h]",
                                            "portata_tot [kg/s]",
                                            "EP_BC [W]",
                                            "EP_BF [W]"};
  EXPECT_EQ(testata, tabella[0]);
  const QJsonArray stanze = QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/o.json")))
                                .object()
                                .value(QStringLiteral("stanze"))
                                .toArray();
  ASSERT_EQ(5, stanze.size());
  double totale = 0;
  for (qsizetype i = 0; i < stanze.size(); ++i) {
    SCOPED_TRACE(tabella[i + 1][0]);
    const QJsonObject dim = stanze[i].toObject().value(QStringLiteral("dimensionamento")).toObject();
    const auto portata = [&dim](const char* caso) {
      return dim.value(QLatin1String(caso)).toObject().value(QStringLiteral("portata_tot_m3_h")).toDouble();
    };
    const double prog = std::max(portata("estivo"), portata("invernale"));
    ASSERT_EQ(8u, tabella[i + 1].size());
    EXPECT_EQ(quorvex::forma_fissa(prog, 1), tabella[i + 1][4]);
    totale += prog;
  }
  EXPECT_EQ("totale", tabella[6][0]);
  EXPECT_EQ("5/5", tabella[6][1]);
  EXPECT_EQ(quorvex::forma_fissa(totale, 1), tabella[6][4]);
}

// A rooms file as Italian Excel writes it (";" between cells, decimal commas, Windows-1252) runs under any
// locale, and its result file answers in its convention: ";", decimal commas, a byte-order mark for the
// accents, and the line of each room first, so that two rooms of one name stay apart. The values are those
// of the same rooms written with points.
TEST(Rooms, TheResultFileFollowsTheRoomsFilesConvention) {
  Cartella d;
  const std::string excel =
      d.scrivi("excel.csv",
               "nome;occupanti;t-esterna;ur-esterna;u-medio;sup-disp;rad-sol;altre-fonti\r\n"
               "Universit\xE0 P\xE0"
               "dova;2;30,5;60;0,5;100;300;0\r\n"
               "Universit\xE0 P\xE0"
               "dova;3;22;55,5;0,4;80;0;150\r\n");
  const std::string punti =
      d.scrivi("punti.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n"
               "A,2,30.5,60,0.5,100,300,0\nB,3,22,55.5,0.4,80,0,150\n");
  ASSERT_EQ(0, esegui_calc({"--rooms", excel, "--out", d.path + "/excel-out.csv"}, {"LC_ALL=C"}).status);
  ASSERT_EQ(0, esegui_calc({"--rooms", punti, "--out", d.path + "/punti-out.csv"}, {"LC_ALL=C"}).status);
  const std::string a = leggi_file(d.path + "/excel-out.csv");
  const std::string b = leggi_file(d.path + "/punti-out.csv");
  EXPECT_TRUE(a.starts_with("\xEF\xBB\xBFriga;nome;esito;n_occupanti;taex_C;")) << a.substr(0, 60);
  EXPECT_TRUE(b.starts_with("riga,nome,esito,n_occupanti,taex_C,")) << b.substr(0, 60);
  EXPECT_NE(std::string::npos, a.find("\r\n2;Universit\xC3\xA0 P\xC3\xA0"
                                      "dova;ok;2;30,5;0,6;"));
  EXPECT_NE(std::string::npos, a.find("\r\n3;Universit\xC3\xA0 P\xC3\xA0"
                                      "dova;ok;3;22;0,555;"));
  // Cell by cell the same numbers, the marks aside.
  QString motivo;
  const auto celle_a = quorvex::csv_cells(QByteArray::fromStdString(a), &motivo);
  const auto celle_b = quorvex::csv_cells(QByteArray::fromStdString(b), &motivo);
  ASSERT_TRUE(celle_a && celle_b) << motivo.toStdString();
  ASSERT_EQ(celle_b->size(), celle_a->size());
  for (std::size_t r = 1; r < celle_a->size(); ++r) {
    const auto& ra = (*celle_a)[r].celle;
    const auto& rb = (*celle_b)[r].celle;
    ASSERT_EQ(rb.size(), ra.size());
    for (std::size_t c = 3; c < ra.size(); ++c) {
      std::string v = ra[c];
      std::replace(v.begin(), v.end(), ',', '.');
      EXPECT_EQ(rb[c], v) << "row " << r << " column " << (*celle_b)[0].celle[c];
    }
  }
}

TEST(Rooms, DesignColumnAndOption) {
  Cartella d;
  d.scrivi("caldo.json", R"({"t_prog_est_C": 36})");
  d.scrivi("opzione.json", R"({"t_prog_est_C": 34})");
  // Row 1 names a file (relative to the rooms file), row 2 the built-in basis, and --design is for none.
  const std::string rooms =
      d.scrivi("r.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\n"
               "A,2,30,60,0.5,100,300,0,caldo.json\n"
               "B,2,30,60,0.5,100,300,0,\n");
  const auto p = esegui_calc({"--rooms", rooms, "--design", d.path + "/opzione.json", "--report-dir",
                              d.path + "/rep", "--out", d.path + "/o.csv"});
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_NE(std::string::npos,
            leggi_file(d.path + "/rep/A.txt").find("con t_prog_est  3.60000000000000E+0001"));
  EXPECT_NE(std::string::npos,
            leggi_file(d.path + "/rep/B.txt").find("con t_prog_est  3.20000000000000E+0001"));
  EXPECT_TRUE(leggi_file(d.path + "/o.csv").starts_with("riga,nome,esito,design,"));
  // Without the column --design serves every row.
  const std::string senza =
      d.scrivi("s.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n"
               "C,2,30,60,0.5,100,300,0\n");
  ASSERT_EQ(0, esegui_calc(
                   {"--rooms", senza, "--design", d.path + "/opzione.json", "--report-dir", d.path + "/rep"})
                   .status);
  EXPECT_NE(std::string::npos,
            leggi_file(d.path + "/rep/C.txt").find("con t_prog_est  3.40000000000000E+0001"));
  // A bad file named by a row is a usage error naming the row.
  d.scrivi("rotto.json", R"({"ora_h": 1.5})");
  const std::string cattivo = d.scrivi("c.csv", "nome,occupanti,design\nA,2,rotto.json\n");
  const auto q = esegui_calc({"--rooms", cattivo});
  EXPECT_EQ(2, q.status);
  EXPECT_NE(std::string::npos, q.err.find("c.csv, line 2: ")) << q.err;
  EXPECT_NE(std::string::npos, q.err.find("\"ora_h\": 1.5: the value must be an integer")) << q.err;
  // So is one outside its ranges, named by a later row: no room runs, not even the first.
  d.scrivi("fuori.json", R"({"cop_nom": 0})");
  const std::string fuori = d.scrivi("f.csv", "nome,occupanti,design\nA,2,\nB,2,fuori.json\n");
  const auto r = esegui_calc({"--rooms", fuori});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("quorvex-calc: " + fuori + ", line 3: " + d.path +
                "/fuori.json: \"cop_nom\": 0: outside the accepted range (0, 15]\n",
            r.err);
}

// A fault thousands of rows into the file, found long after the first rooms could have run, ends the run
// before anything is written (no table, no result file), with the same message on one job and on several;
// and a design file that only a late row names serves that row.
TEST(Rooms, AFaultLateInTheFileStopsTheRunBeforeAnythingIsWritten) {
  Cartella d;
  d.scrivi("caldo.json", R"({"t_prog_est_C": 36})");
  d.scrivi("rotto.json", R"({"ora_h": 1.5})");
  // Rows of rooms with `riga_tarda` as row `tarda`.
  const auto file_con = [&](const char* nome, const std::string& riga_tarda, int quante, int tarda) {
    std::string t = "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\n";
    for (int i = 1; i <= quante; ++i)
      t += (i == tarda ? riga_tarda : "r" + std::to_string(i) + ",2,30,60,0.5,100,300,0,") + "\n";
    return d.scrivi(nome, t);
  };
  struct Caso {
    const char* file;
    std::string riga;
    std::string messaggio;  // how standard error ends
  };
  const Caso casi[] = {
      {"celle.csv", "x,2", "line 59901: 2 cells, but the header names 9 columns\n"},
      {"segni.csv", "x,\"1,000\",30,60,0.5,100,300,0,",
       "could be a number with thousands grouping or with a decimal comma, which a comma-separated file "
       "cannot tell apart: write it without grouping, or with the decimal point\n"},
      {"base.csv", "x,2,30,60,0.5,100,300,0,rotto.json", "\"ora_h\": 1.5: the value must be an integer\n"},
  };
  for (const Caso& c : casi) {
    const std::string rooms = file_con(c.file, c.riga, 60000, 59900);
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.file) + ", jobs " + jobs);
      const std::string out = d.path + "/o.csv";
      const auto p = esegui_calc({"--rooms", rooms, "--jobs", jobs, "--out", out});
      EXPECT_EQ(2, p.status);
      EXPECT_EQ("", p.out);
      EXPECT_TRUE(p.err.ends_with(c.messaggio)) << p.err;
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
  const std::string tardo = file_con("tardo.csv", "x,2,30,60,0.5,100,300,0,caldo.json", 3000, 2900);
  std::string attesa;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const std::string out = d.path + "/tardo-" + jobs + ".csv";
    const auto p = esegui_calc({"--rooms", tardo, "--jobs", jobs, "--out", out});
    ASSERT_EQ(0, p.status) << p.err;
    const std::string scritto = leggi_file(out);
    EXPECT_NE(std::string::npos, scritto.find("\r\n2901,x,ok,caldo.json,")) << "the late row's design";
    if (attesa.empty()) attesa = scritto + p.out;
    EXPECT_EQ(attesa, scritto + p.out);
  }
}

// What only the end of the file tells, although the first rooms run before it is read: a long name there sets
// the width of the name column for every line of the table, and a result file that a late row names as its
// design file is refused before anything is written.
TEST(Rooms, WhatTheFileEndsWithShapesTheWholeRun) {
  Cartella d;
  const std::string base = R"({"t_prog_est_C": 36})";
  d.scrivi("uscita.json", base);
  const auto file_con = [&](const char* nome, const std::string& riga_tarda) {
    std::string t = "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\n";
    for (int i = 1; i <= 20000; ++i)
      t += (i == 19900 ? riga_tarda : "r" + std::to_string(i) + ",2,30,60,0.5,100,300,0,") + "\n";
    return d.scrivi(nome, t);
  };
  const std::string lungo = file_con("lungo.csv", "una stanza dal nome lungo,2,30,60,0.5,100,300,0,");
  std::string attesa;
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(jobs);
    const auto p = esegui_calc({"--rooms", lungo, "--jobs", jobs});
    ASSERT_EQ(0, p.status) << p.err;
    // "una stanza dal nome lungo" is 25 characters: the first room's name is padded to them.
    EXPECT_NE(std::string::npos, p.out.find("\nr1" + std::string(23, ' ') + "  ok  "))
        << p.out.substr(0, 300);
    if (attesa.empty()) attesa = p.out;
    EXPECT_EQ(attesa, p.out);
  }
  const std::string sopra = file_con("sopra.csv", "x,2,30,60,0.5,100,300,0,uscita.json");
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(jobs);
    const auto p = esegui_calc({"--rooms", sopra, "--jobs", jobs, "--out", d.path + "/uscita.json"});
    EXPECT_EQ(2, p.status);
    EXPECT_EQ("", p.out);
    EXPECT_NE(std::string::npos, p.err.find("is a design file of the rooms")) << p.err;
    EXPECT_EQ(base, leggi_file(d.path + "/uscita.json"));
  }
}

// The rooms' run starts beside the first pass: a room whose design file the first pass reads just before it
// ends must find it, however the two threads meet. Short files make the meeting tight; many runs try it.
TEST(Rooms, ARoomFindsTheDesignFileTheFirstPassReadJustBeforeItEnded) {
  Cartella d;
  d.scrivi("ufficio.json", R"({"t_prog_est_C": 34})");
  const std::string rooms =
      d.scrivi("r.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\n"
               "A,2,30,60,0.5,100,300,0,ufficio.json\nB,3,28,55,0.5,120,450,150,\nC,1,30,60,0.5,80,0,0,"
               "ufficio.json\n");
  const auto prima = esegui_calc({"--rooms", rooms, "--jobs", "1"});
  ASSERT_EQ(0, prima.status) << prima.err;
  for (int i = 0; i < 60; ++i) {
    const auto p = esegui_calc({"--rooms", rooms, "--jobs", "8"});
    ASSERT_EQ(0, p.status) << "run " << i << ": " << p.err;
    ASSERT_EQ(prima.out, p.out) << "run " << i;
  }
}

TEST(Rooms, UsageErrorsAndAnOutThatCannotBeWritten) {
  Cartella d;
  const std::string rooms = d.scrivi("r.csv", "nome,occupanti\nA,2\n");
  struct Caso {
    std::vector<std::string> args;
    const char* messaggio;
  };
  const Caso casi[] = {
      {{"--out", "x.csv"}, "--out needs --rooms"},
      {{"--jobs", "2"}, "--jobs needs --rooms"},
      {{"--report-dir", "x"}, "--report-dir needs --rooms"},
      {{"--rooms", rooms, "--jobs", "0"}, "invalid --jobs '0'"},
      {{"--rooms", rooms, "--jobs", "two"}, "invalid --jobs 'two'"},
      {{"--rooms", rooms, "--out", d.path + "/o.txt"}, "the name must end in .csv or .json"},
      {{"--rooms", rooms, "--png", d.path + "/x.png"}, "--png is for a single room"},
      {{"--rooms", rooms, "--results", d.path + "/x.json"}, "--results is for a single room"},
      {{"--rooms", d.path + "/none.csv"}, "none.csv: No such file or directory"},
      {{"--rooms", d.scrivi("u.csv", "nome,piano\nA,1\n")}, "unknown column \"piano\""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.messaggio);
    const auto p = esegui_calc(c.args);
    EXPECT_EQ(2, p.status);
    EXPECT_NE(std::string::npos, p.err.find(c.messaggio)) << p.err;
    EXPECT_EQ("", p.out);
  }
  // An --out that cannot be written: exit 1 with the reason, and the table still shows the rooms.
  const auto p = esegui_calc({"--rooms", rooms, "--out", d.path + "/no/such/dir/o.csv"});
  EXPECT_EQ(1, p.status);
  EXPECT_NE(std::string::npos, p.err.find("cannot write " + d.path + "/no/such/dir/o.csv")) << p.err;
  EXPECT_TRUE(p.out.starts_with("nome"));
  // A table that cannot be written: exit 1 with the system's reason.
  const int pieno = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(pieno, 0);
  const auto q = esegui_calc({"--rooms", rooms}, {}, pieno);
  close(pieno);
  EXPECT_EQ(1, q.status);
  EXPECT_NE(std::string::npos,
            q.err.find("cannot write the table to standard output: No space left on device"))
      << q.err;
}

}  // namespace

namespace {

TEST(Rooms, OutFilesHoldAnyNameAndMessage) {
  Cartella d;
  // A tab, a quote, a backslash, a line break inside quotes, a byte that is no UTF-8 (so the file is read as
  // Windows-1252, where 0xFF is "ÿ"), and a stop message.
  const std::string rooms =
      d.scrivi("r.csv",
               "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n"
               "a\tb,2,30,60,0.5,100,300,0\n"
               "\"c \"\"d\"\" \\ e\nf\",2,30,60,0.5,100,300,0\n"
               "g\xff,2,30,60,0.5,100,300,x\n");
  const auto p = esegui_calc({"--rooms", rooms, "--out", d.path + "/o.json"});
  ASSERT_EQ(1, p.status);
  // The table keeps one line per room: a line break in a name shows as a space.
  EXPECT_EQ(5, std::count(p.out.begin(), p.out.end(), '\n')) << p.out;
  EXPECT_NE(std::string::npos, p.out.find("c \"d\" \\ e f  ")) << p.out;
  QJsonParseError errore;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/o.json")), &errore);
  ASSERT_EQ(QJsonParseError::NoError, errore.error) << errore.errorString().toStdString();
  const QJsonArray a = doc.object().value(QStringLiteral("stanze")).toArray();
  ASSERT_EQ(3, a.size());
  EXPECT_EQ(QStringLiteral("a\tb"), a[0].toObject().value(QStringLiteral("nome")).toString());
  EXPECT_EQ(QStringLiteral("c \"d\" \\ e\nf"), a[1].toObject().value(QStringLiteral("nome")).toString());
  EXPECT_EQ(QString::fromUtf8("g\xC3\xBF"), a[2].toObject().value(QStringLiteral("nome")).toString());
  EXPECT_EQ(QStringLiteral(
                "altre-fonti: Could not convert variant of type (String) into type (Double) (the text is "
                "'x')"),
            a[2].toObject().value(QStringLiteral("esito")).toString());

  // The CSV reads back into the same cells.
  ASSERT_EQ(1, esegui_calc({"--rooms", rooms, "--out", d.path + "/o.csv"}).status);
  QString motivo;
  const auto celle_lette =
      quorvex::csv_cells(QByteArray::fromStdString(leggi_file(d.path + "/o.csv")), &motivo);
  ASSERT_TRUE(celle_lette) << motivo.toStdString();
  ASSERT_EQ(4u, celle_lette->size());
  // After the rooms file's line, the name and the outcome.
  EXPECT_EQ("riga", (*celle_lette)[0].celle[0]);
  EXPECT_EQ("c \"d\" \\ e\nf", (*celle_lette)[2].celle[1]);
  EXPECT_EQ("altre-fonti: Could not convert variant of type (String) into type (Double) (the text is 'x')",
            (*celle_lette)[3].celle[2]);
  for (const auto& r : *celle_lette) EXPECT_EQ((*celle_lette)[0].celle.size(), r.celle.size());
}

}  // namespace

namespace {

// A large file: every row where it belongs, with its line, whatever quoted line breaks and empty lines lie
// between; and a fault deep in it worded as for a small file.
TEST(RoomsCsv, LargeFilesReadEveryRowWhereItBelongs) {
  std::string testo = "nome;occupanti;t-esterna\r\n";
  struct Attesa {
    std::string nome, occupanti;
    int riga;
  };
  std::vector<Attesa> attese;
  int linea = 2;
  for (int i = 0; i < 20000; ++i) {
    std::string nome = std::to_string(i);
    nome.insert(nome.begin(), 'r');  // not "r" + ...: GCC 12 warns of an overlap there is none of
    std::string cella = nome;
    int linee = 1;
    if (i % 7 == 0) {
      nome += "\n;\"x\"";
      // Appended piece by piece: GCC 12 takes "literal" + std::string for a copy that may overlap.
      cella = "\"r";
      cella += std::to_string(i);
      cella += "\n;\"\"x\"\"\"";
      linee = 2;
    }
    testo += cella + ";" + std::to_string(i % 9) + ";30\r\n";
    attese.push_back({nome, std::to_string(i % 9), linea});
    linea += linee;
    if (i % 1000 == 999) {
      testo += "\r\n\n";
      linea += 2;
    }
  }
  QString errore;
  const auto stanze = quorvex::stanze_da_csv(QByteArray::fromStdString(testo), Campi{}, &errore);
  ASSERT_TRUE(stanze) << errore.toStdString();
  ASSERT_EQ(attese.size(), stanze->size());
  for (std::size_t i = 0; i < attese.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(attese[i].nome, (*stanze)[i].nome);
    ASSERT_EQ(attese[i].occupanti, (*stanze)[i].campi.occupanti);
    ASSERT_EQ("30", (*stanze)[i].campi.t_esterna);
    ASSERT_EQ("Edit3", (*stanze)[i].campi.ur_esterna);
    ASSERT_EQ(attese[i].riga, (*stanze)[i].riga);
  }
  // A row with one cell too many near the end, and a stray quote in the middle: the first one is named.
  const std::size_t dove = testo.find("\r\nr19990;");
  std::string guasto = testo;
  guasto.insert(testo.find(";30\r\n", dove + 2), ";1");
  EXPECT_FALSE(quorvex::stanze_da_csv(QByteArray::fromStdString(guasto), Campi{}, &errore));
  EXPECT_EQ(QString("line %1: 4 cells, but the header names 3 columns").arg(attese[19990].riga), errore);
  guasto.insert(testo.find("\r\nr12001;") + 4, "\"");
  EXPECT_FALSE(quorvex::stanze_da_csv(QByteArray::fromStdString(guasto), Campi{}, &errore));
  EXPECT_TRUE(errore.startsWith(QString("line %1: a quote inside a cell").arg(attese[12001].riga)))
      << errore.toStdString();
}

}  // namespace
