// The rooms file as spreadsheets write it: its line ends (LF, CR LF, a lone CR), its encodings (UTF-8,
// Windows-1252; UTF-16 and UTF-32 refused by name), header names in any case, empty trailing columns and rows
// of nothing but delimiters, the decimal mark of each field's cell, messages that show a file's control
// characters escaped, and a file too large for the memory, which is a message and not an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>
#include <string>
#include <vector>

#include "cli_process.h"
#include "files/rooms_csv.h"
#include "files/text_file.h"

namespace {

using quorvex::Campi;
using quorvex::CelleCampi;
using quorvex::Decimale;
using quorvex::Separators;
using quorvex::Stanza;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using Cartella = quorvex_test::CartellaDiProva;

const std::vector<std::string> altri_campi = {"--occupanti", "2",   "--ur-esterna",  "60",
                                              "--u-medio",   "0.5", "--sup-disp",    "100",
                                              "--rad-sol",   "300", "--altre-fonti", "0"};

std::vector<Stanza> stanze(const std::string& testo, CelleCampi celle = CelleCampi::numeri) {
  QString errore;
  const auto s = quorvex::stanze_da_csv(QByteArray::fromStdString(testo), Campi{}, &errore, celle);
  EXPECT_TRUE(s) << errore.toStdString();
  return s ? *s : std::vector<Stanza>{};
}

std::string errore_di(const std::string& testo, CelleCampi celle = CelleCampi::numeri) {
  QString errore;
  EXPECT_FALSE(quorvex::stanze_da_csv(QByteArray::fromStdString(testo), Campi{}, &errore, celle));
  return errore.toStdString();
}

// A line ends at LF, CR LF or a lone CR outside quotes; inside quotes each is part of the cell and still
// counts as a line for the lines that messages and the rooms name.
TEST(RoomsCsvGrammar, LineEndsAreLfCrLfOrALoneCr) {
  struct Caso {
    const char* nota;
    std::string testo;
    std::vector<std::vector<std::string>> celle;
    std::vector<int> righe;
  };
  const Caso casi[] = {
      {"a file of old Mac Excel",
       "nome,t-esterna\rA,30\rB,31\r",
       {{"nome", "t-esterna"}, {"A", "30"}, {"B", "31"}},
       {1, 2, 3}},
      {"a lone CR after a closing quote ends the row", "x,\"30\"\ry,31", {{"x", "30"}, {"y", "31"}}, {1, 2}},
      {"a lone CR ends an unquoted cell",
       "a,b\r\n1,2\r3,4\r\n",
       {{"a", "b"}, {"1", "2"}, {"3", "4"}},
       {1, 2, 3}},
      {"inside quotes a CR is the cell's", "nome\r\n\"a\rb\"\r\nc\r", {{"nome"}, {"a\rb"}, {"c"}}, {1, 2, 4}},
      {"inside quotes CR LF is the cell's", "nome\n\"a\r\nb\"\nc", {{"nome"}, {"a\r\nb"}, {"c"}}, {1, 2, 4}},
      {"empty lines of every kind", "a\r\r\n\rb\n\nc", {{"a"}, {"b"}, {"c"}}, {1, 4, 6}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    QString errore;
    const auto righe = quorvex::csv_cells(QByteArray::fromStdString(c.testo), &errore);
    ASSERT_TRUE(righe) << errore.toStdString();
    std::vector<std::vector<std::string>> celle;
    std::vector<int> linee;
    for (const auto& r : *righe) {
      celle.push_back(r.celle);
      linee.push_back(r.riga);
    }
    EXPECT_EQ(c.celle, celle);
    EXPECT_EQ(c.righe, linee);
  }
}

// From 4096 rows on, rows were read by several threads that each stopped after the rows it expected, and a
// lone CR after a closing quote ended a row for one reader and not for the other: room y was lost.
TEST(RoomsCsvGrammar, EveryRowOfALargeFileWithALoneCr) {
  // Room i is "r<i>"; built piece by piece, as GCC 12 warns of an overlap in "literal" + std::string.
  const auto nome = [](int i) { return std::string(1, 'r').append(std::to_string(i)); };
  const auto file = [&](int n) {
    std::string testo = "nome,t-esterna\n";
    for (int i = 0; i < n; ++i) testo.append(nome(i)).append(",30\n");
    return testo.append("x,\"30\"\ry,31\n");
  };
  for (const int n : {4000, 5000}) {
    SCOPED_TRACE(n);
    const std::vector<Stanza> s = stanze(file(n));
    ASSERT_EQ(static_cast<std::size_t>(n + 2), s.size());
    for (int i = 0; i < n; ++i) ASSERT_EQ(nome(i), s[static_cast<std::size_t>(i)].nome);
    EXPECT_EQ("x", s[s.size() - 2].nome);
    EXPECT_EQ("30", s[s.size() - 2].campi.t_esterna);
    EXPECT_EQ("y", s.back().nome);
    EXPECT_EQ("31", s.back().campi.t_esterna);
    EXPECT_EQ(n + 3, s.back().riga);
  }
  // The same through quorvex-calc, as the fault was first seen: every room in the table.
  Cartella d;
  std::vector<std::string> args = {"--rooms", d.scrivi("f.csv", file(5000))};
  args.insert(args.end(), altri_campi.begin(), altri_campi.end());
  const auto p = esegui_calc(args);
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_NE(std::string::npos, p.out.find("\ny       ok  ")) << p.out.substr(p.out.size() - 400);
  EXPECT_NE(std::string::npos, p.out.find("\ntotale  5002/5002 "));
}

// A file is UTF-8, with or without a byte-order mark, or Windows-1252; UTF-16 and UTF-32 are refused by name.
TEST(RoomsCsvGrammar, EncodingsAsSpreadsheetsWriteThem) {
  struct Letto {
    const char* nota;
    std::string testo;
    const char* nome;  // UTF-8
  };
  const Letto letti[] = {
      {"UTF-8",
       "nome\r\nUniversit\xC3\xA0 P\xC3\xA0"
       "dova\r\n",
       "Universit\xC3\xA0 P\xC3\xA0"
       "dova"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFnome\r\nUniversit\xC3\xA0\r\n", "Universit\xC3\xA0"},
      {"Italian Excel's \"CSV (delimitato dal separatore di elenco)\"",
       "nome\r\nUniversit\xE0 P\xE0"
       "dova\r\n",
       "Universit\xC3\xA0 P\xC3\xA0"
       "dova"},
      {"Windows-1252 beyond Latin-1: euro, quotes, dash", "nome\n\x80 \x93x\x94 \x96\n",
       "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93"},
      {"the UTF-8 mark before text that is not UTF-8",
       "\xEF\xBB\xBFnome\nP\xE0"
       "dova\n",
       "P\xC3\xA0"
       "dova"},
  };
  for (const Letto& l : letti) {
    SCOPED_TRACE(l.nota);
    const std::vector<Stanza> s = stanze(l.testo);
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ(l.nome, s[0].nome);
  }
  struct Rifiutato {
    std::string testo;
    const char* codifica;
  };
  const Rifiutato rifiutati[] = {
      {std::string("\xFF\xFEn\0o\0m\0e\0\r\0\n\0", 14), "UTF-16 little-endian"},
      {std::string("\xFE\xFF\0n\0o\0m\0e\0\r\0\n", 14), "UTF-16 big-endian"},
      {std::string("\xFF\xFE\0\0n\0\0\0", 8), "UTF-32 little-endian"},
      {std::string("\0\0\xFE\xFF\0\0\0n", 8), "UTF-32 big-endian"},
  };
  for (const Rifiutato& r : rifiutati) {
    SCOPED_TRACE(r.codifica);
    EXPECT_EQ(
        std::string("the text is ") + r.codifica +
            " (it starts with that byte-order mark), which is not read: save it as UTF-8 (\"CSV UTF-8\" "
            "in a spreadsheet)",
        errore_di(r.testo));
  }
  // In the table and the results, the name as written.
  Cartella d;
  std::vector<std::string> args = {"--rooms",
                                   d.scrivi("w.csv",
                                            "nome;t-esterna\r\nUniversit\xE0 P\xE0"
                                            "dova;30\r\n"),
                                   "--out", d.path + "/o.json"};
  args.insert(args.end(), altri_campi.begin(), altri_campi.end());
  const auto p = esegui_calc(args);
  ASSERT_EQ(0, p.status) << p.err;
  EXPECT_NE(std::string::npos, p.out.find("\nUniversit\xC3\xA0 P\xC3\xA0"
                                          "dova  ok "))
      << p.out;
  const QJsonObject o =
      QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(d.path + "/o.json"))).object();
  EXPECT_EQ(
      QString::fromUtf8("Universit\xC3\xA0 P\xC3\xA0"
                        "dova"),
      o.value(QStringLiteral("stanze")).toArray().at(0).toObject().value(QStringLiteral("nome")).toString());
}

// The Windows-1252 table, byte by byte, against Qt's own codec where Qt has one (with ICU).
TEST(RoomsCsvGrammar, Windows1252AsQtReadsIt) {
  QStringDecoder qt("windows-1252");
  if (!qt.isValid()) GTEST_SKIP() << "this Qt has no windows-1252 codec";
  QByteArray tutti;
  for (int b = 1; b < 256; ++b) tutti += static_cast<char>(b);
  QString errore;
  const std::optional<QByteArray> letto = quorvex::utf8_text(tutti, &errore);
  ASSERT_TRUE(letto) << errore.toStdString();
  const QString atteso = qt(tutti);
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(atteso.at(b - 1), QString::fromUtf8(*letto).at(b - 1));
  }
}

// Header names in any case with spaces around them; empty trailing columns and rows of nothing but
// delimiters, which spreadsheets write, are no columns and no rooms.
TEST(RoomsCsvGrammar, HeadersAndEmptyColumnsAndRowsAsSpreadsheetsWriteThem) {
  const std::vector<Stanza> s = stanze(
      ";;;;\r\n Nome ;T-ESTERNA;\tOccupanti\t;Design;;;\r\n;;;;;;\r\nA;30;2;;;;\r\nB;31;3;x.json\r\n;;;\r\n");
  ASSERT_EQ(2u, s.size());
  EXPECT_EQ("A", s[0].nome);
  EXPECT_EQ("30", s[0].campi.t_esterna);
  EXPECT_EQ("2", s[0].campi.occupanti);
  EXPECT_EQ(std::optional<std::string>(""), s[0].design);
  EXPECT_EQ(4, s[0].riga);
  EXPECT_EQ("B", s[1].nome);
  EXPECT_EQ(std::optional<std::string>("x.json"), s[1].design);
  // Without a name column the rooms are numbered as they come, rows of delimiters not counted.
  const std::vector<Stanza> n = stanze("t-esterna,occupanti\n30,1\n,\n31,2\n");
  ASSERT_EQ(2u, n.size());
  EXPECT_EQ("2", n[1].nome);
  // A quoted empty cell is written on purpose: that row is a room.
  EXPECT_EQ(1u, stanze("nome,occupanti\n\"\",\n").size());

  struct Caso {
    const char* testo;
    const char* errore;
  };
  const Caso casi[] = {
      {"nome,occupanti,,\nA,2,x,\n", "line 2: 3 cells, but the header names 2 columns"},
      {"nome,occupanti,,\nA\n", "line 2: 1 cells, but the header names 2 columns"},
      {"nome,,occupanti\nA,,2\n",
       "line 1: unknown column \"\" (the columns are nome, occupanti, t-esterna, ur-esterna, u-medio, "
       "sup-disp, "
       "rad-sol, altre-fonti, design, aperture, massa, sup-pavimento, ua-finestre, ricambi, volume and "
       "sup-interne)"},
      {"nome,NOME\n", "line 1: the column \"NOME\" appears twice"},
      {",,,\n;;\n",
       "line 2: unknown column \";;\" (the columns are nome, occupanti, t-esterna, ur-esterna, "
       "u-medio, sup-disp, rad-sol, altre-fonti, design, aperture, massa, sup-pavimento, ua-finestre, "
       "ricambi, volume and "
       "sup-interne)"},
      {",,,\n\r\n,,\n", "no header row (the first row names the columns: nome, occupanti, t-esterna, ...)"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    EXPECT_EQ(c.errore, errore_di(c.testo));
  }
}

// Each field's cell is read with the mark it holds: in a ";" file the decimal comma or the point; in a ","
// file the point, or the decimal comma in a quoted cell, as the window writes under a locale with one. A
// field without a column keeps the command line's separators.
TEST(RoomsCsvGrammar, EachCellWithTheDecimalMarkItHolds) {
  const Separators punto{".", ","};
  const Separators virgola{",", "."};
  const Separators riga_di_comando{"\xD9\xAB", "\xD9\xAC"};  // Arabic decimal and grouping, say
  const std::vector<Stanza> p = stanze("nome;u-medio;sup-disp;t-esterna;occupanti\nA;0,5;0.5;30;1,5e0\n");
  ASSERT_EQ(1u, p.size());
  const Stanza& a = p[0];
  EXPECT_EQ(Decimale::virgola, a.decimali[3]);
  EXPECT_EQ(Decimale::punto, a.decimali[4]);
  EXPECT_EQ(Decimale::punto, a.decimali[1]);  // no mark: the point
  EXPECT_EQ(Decimale::virgola, a.decimali[0]);
  EXPECT_EQ(Decimale::predefinito, a.decimali[2]);
  const auto uguali = [](const Separators& x, const Separators& y) {
    return x.decimal == y.decimal && x.group == y.group;
  };
  EXPECT_TRUE(uguali(virgola, a.separatori_campo(3, riga_di_comando)));
  EXPECT_TRUE(uguali(punto, a.separatori_campo(4, riga_di_comando)));
  EXPECT_TRUE(uguali(punto, a.separatori_campo(1, riga_di_comando)));
  EXPECT_TRUE(uguali(riga_di_comando, a.separatori_campo(2, riga_di_comando)));
  // A "," file: the window's decimal comma in quotes, and the point.
  const std::vector<Stanza> c = stanze("nome,u-medio,sup-disp,t-esterna\nA,\"0,5\",0.5,\"1,5e3\"\n");
  ASSERT_EQ(1u, c.size());
  EXPECT_EQ(Decimale::virgola, c[0].decimali[3]);
  EXPECT_EQ(Decimale::punto, c[0].decimali[4]);
  EXPECT_EQ(Decimale::virgola, c[0].decimali[1]);
  EXPECT_EQ("0,5", c[0].campi.u_medio);  // the text as typed
}

// A cell with both marks, or with thousands grouping that the file cannot tell from a decimal comma, is an
// error naming the line, the room, the column and the text. The window, which reads its cells as texts for
// its own locale, takes them all.
TEST(RoomsCsvGrammar, AmbiguousMarksAreErrorsNamingTheCell) {
  const std::string ambedue =
      "holds both a comma and a point: write the number with one decimal mark and no "
      "thousands grouping";
  const std::string gruppi =
      "could be a number with thousands grouping or with a decimal comma, which a "
      "comma-separated file cannot tell apart: write it without grouping, or with the "
      "decimal point";
  struct Caso {
    std::string testo;
    std::string errore;
  };
  const Caso casi[] = {
      {"nome;sup-disp\nSala;1.000,5\n", "line 2, room \"Sala\", column sup-disp: \"1.000,5\" " + ambedue},
      {"nome,sup-disp\nSala,\"1,000.5\"\n", "line 2, room \"Sala\", column sup-disp: \"1,000.5\" " + ambedue},
      {"nome,sup-disp\nSala,\"1,000\"\n", "line 2, room \"Sala\", column sup-disp: \"1,000\" " + gruppi},
      {"nome,occupanti\nSala,\" -12,345,678e1 \"\n",
       "line 2, room \"Sala\", column occupanti: \" -12,345,678e1 \" " + gruppi},
      {"t-esterna;u-medio\n30;0,5\n\n30;0,5.\n", "line 4, room \"2\", column u-medio: \"0,5.\" " + ambedue},
      {"nome;u-medio\n\"Sala\r\n\x01\";1.0,\n",
       "line 2, room \"Sala\\r\\n\\x01\", column u-medio: \"1.0,\" " + ambedue},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    EXPECT_EQ(c.errore, errore_di(c.testo));
    EXPECT_FALSE(stanze(c.testo, CelleCampi::testi).empty());
  }
  // Not grouping: a decimal comma in a ";" file, and in a "," file a comma that no grouping explains.
  for (const char* testo : {"nome;sup-disp\nSala;1,000\n", "nome,sup-disp\nSala,\"1,0000\"\n",
                            "nome,sup-disp\nSala,\"12,5\"\n", "nome,sup-disp\nSala,\"1,000,5\"\n"}) {
    SCOPED_TRACE(testo);
    EXPECT_EQ(1u, stanze(testo).size());
  }
}

// A message that quotes a file's text shows its control characters as escapes: before, a NUL cut the message
// and a CR sent the cursor back over it.
TEST(RoomsCsvGrammar, MessagesShowControlCharactersEscaped) {
  struct Caso {
    std::string testo;
    const char* errore;
  };
  const Caso casi[] = {
      {std::string("nome,pi\0ano\r\n", 13), "line 1: unknown column \"pi\\x00ano\""},
      {"nome,\"t\resterna\"\n", "line 1: unknown column \"t\\resterna\""},
      {"nome,\"\x1B[2J\x7F\tx\xC2\x85\"\n", "line 1: unknown column \"\\x1b[2J\\x7f\\tx\\u0085\""},
      {"nome,\"a\nb\"\n", "line 1: unknown column \"a\\nb\""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    EXPECT_TRUE(errore_di(c.testo).starts_with(c.errore)) << errore_di(c.testo);
  }
  // The whole message reaches standard error.
  Cartella d;
  const auto p = esegui_calc({"--rooms", d.scrivi("n.csv", std::string("nome,pi\0ano\n", 12))});
  EXPECT_EQ(2, p.status);
  EXPECT_EQ("quorvex-calc: " + d.path +
                "/n.csv: line 1: unknown column \"pi\\x00ano\" (the columns are nome, "
                "occupanti, t-esterna, ur-esterna, u-medio, sup-disp, rad-sol, altre-fonti, design, "
                "aperture, massa, sup-pavimento, ua-finestre, ricambi, volume and "
                "sup-interne)\n",
            p.err);
}

// A room the window saves, whatever its texts, opens again with the same texts.
TEST(RoomsCsvGrammar, ASavedRoomOpensAgainAsTyped) {
  const Stanza casi[] = {
      {"", Campi{"", "", "", "", "", "", ""}, {}, std::nullopt, 0},   // every cell empty
      {"", Campi{"", "", "", "", "", "", ""}, {}, std::string(), 0},  // and the design one too
      {"Sala\r1",
       Campi{"1.000,5", "\"30,5\"", "1,000", " x ", "\t", "a\r\nb", "\xE2\x82\xAC"},
       {},
       std::string("d;\"e\".json"),
       0},
  };
  for (const Stanza& s : casi) {
    SCOPED_TRACE(s.nome);
    const QByteArray file = quorvex::stanza_in_csv(s);
    const std::vector<Stanza> letto = stanze(file.toStdString(), CelleCampi::testi);
    ASSERT_EQ(1u, letto.size()) << file.toStdString();
    EXPECT_EQ(s.nome, letto[0].nome);
    EXPECT_EQ(s.design, letto[0].design);
    for (const auto& c : quorvex::campi_descritti) EXPECT_EQ(s.campi.*c.membro, letto[0].campi.*c.membro);
  }
}

// Every room of `testo` as the reader gives it `blocco` bytes at a time, written out field by field, and how
// the reading ended; two passes must give the same.
std::string letto_a_blocchi(const std::string& testo, std::size_t blocco) {
  QString errore;
  const auto f = quorvex::RoomsFile::of_bytes(QByteArray::fromStdString(testo), Campi{}, &errore,
                                              CelleCampi::numeri, blocco);
  if (!f) return "refused: " + errore.toStdString();
  std::string tutto;
  for (int passo = 0; passo < 2; ++passo) {
    Stanza st;
    while (f->next(st, &errore)) {
      tutto += std::to_string(st.riga) + "|" + st.nome + "|" + st.campi.occupanti + "|" + st.campi.t_esterna +
               "|" + st.campi.ur_esterna + "|" + st.campi.altre_fonti + "|" + st.design.value_or("-") + "|";
      for (Decimale d : st.decimali) tutto += std::to_string(static_cast<int>(d));
      tutto += "\n";
    }
    tutto += "end: " + errore.toStdString() + "\n";
    errore.clear();
    f->rewind();
  }
  return tutto;
}

// The reader holds a block of the file at a time; a row, a quoted cell, a CR LF, a UTF-8 character or the
// byte-order mark cut by a block's end must read exactly as in one piece. Small blocks put a boundary
// inside every one of them.
TEST(RoomsCsvGrammar, AnyBlockSizeReadsTheSameRooms) {
  const std::string casi[] = {
      "nome,occupanti,t-esterna\r\nAula 1,2,30\r\n\"Aula, 2\",3,\"2\r\n5\"\r\nx,4,31\r\n",
      ("\xEF\xBB\xBFnome;occupanti;t-esterna;design\nUniversit\xC3\xA0 P\xC3\xA0"
       "dova;2;30,5;a.json\n"
       "\"q\"\"uote\";1;-5;\n;;;\n"),  // a file continued: a hex escape ends where its literal does
      ("nome;occupanti;t-esterna\r\nUniversit\xE0 P\xE0"
       "dova;2;30,5\r\n\xC8 sala;1;20\r\n"),                  // Windows-1252
      "nome,t-esterna\rr1,30\rr2,31\r\r\"r3\",\"30\"\ry,31",  // old Mac Excel
      "nome,t-esterna\nx,\"30\"\ry,31\n",
      "nome,t-esterna\nx,\"30\nnever closed\n",
      "nome,t-esterna\nx,30,40\n",
      "nome,t-esterna\nx,1.000,5\n",
  };
  for (const std::string& testo : casi) {
    SCOPED_TRACE(testo);
    const std::string intero = letto_a_blocchi(testo, std::size_t{1} << 16);
    EXPECT_NE(std::string::npos, intero.find("end: ")) << intero;
    for (std::size_t blocco : {1, 2, 3, 4, 5, 7, 9, 13, 64})
      EXPECT_EQ(intero, letto_a_blocchi(testo, blocco)) << "block of " << blocco << " bytes";
  }
}

// A run reads every room into the same Stanza: whatever a room of another file left in it (a name, a design
// cell, apertures, a field's text and mark), the next room holds what its own file gives, as a fresh one
// does.
TEST(RoomsCsvGrammar, ARoomReadOverAnotherHoldsOnlyItsOwn) {
  const auto uguali = [](const Stanza& a, const Stanza& b) {
    EXPECT_EQ(a.nome, b.nome);
    EXPECT_EQ(a.riga, b.riga);
    EXPECT_EQ(a.design, b.design);
    EXPECT_EQ(a.campi.aperture, b.campi.aperture);
    for (std::size_t k = 0; k < quorvex::campi_descritti.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(a.campi.*(quorvex::campi_descritti[k].membro), b.campi.*(quorvex::campi_descritti[k].membro));
      EXPECT_EQ(a.decimali[k], b.decimali[k]);
    }
  };
  const std::string pieno =
      "nome;occupanti;t-esterna;ur-esterna;u-medio;sup-disp;rad-sol;altre-fonti;design;aperture\n"
      "Aula magna;9;30,5;55;0,4;120;300;50;b.json;S=2.5\n";
  const std::string altri[] = {
      "t-esterna\n31\n",
      "occupanti,nome\n2,x\n",
      "design,altre-fonti\n,7\n",
      "aperture;u-medio\nE/90=1;0,3\n",
  };
  Campi predefiniti;
  predefiniti.ur_esterna = "60";
  predefiniti.aperture = "N=1";
  for (const std::string& testo : altri) {
    SCOPED_TRACE(testo);
    QString errore;
    const auto prima = quorvex::RoomsFile::of_bytes(QByteArray::fromStdString(pieno), predefiniti, &errore);
    const auto poi = quorvex::RoomsFile::of_bytes(QByteArray::fromStdString(testo), predefiniti, &errore);
    const auto da_sola = quorvex::RoomsFile::of_bytes(QByteArray::fromStdString(testo), predefiniti, &errore);
    ASSERT_TRUE(prima && poi && da_sola) << errore.toStdString();
    Stanza riusata;
    ASSERT_TRUE(prima->next(riusata, &errore)) << errore.toStdString();
    ASSERT_TRUE(poi->next(riusata, &errore)) << errore.toStdString();
    Stanza nuova;
    ASSERT_TRUE(da_sola->next(nuova, &errore)) << errore.toStdString();
    uguali(nuova, riusata);
  }
}

// Rooms are read twice (once to check them, once to run them): a file that changed in between is told, so
// that no result answers rooms that were never checked.
TEST(RoomsCsvGrammar, AFileThatChangedBetweenPassesIsTold) {
  Cartella d;
  const std::string file = d.scrivi("stanze.csv", "nome,t-esterna\na,30\nb,31\n");
  QString errore;
  const auto f = quorvex::RoomsFile::open(QString::fromStdString(file), Campi{}, &errore);
  ASSERT_TRUE(f) << errore.toStdString();
  Stanza st;
  while (f->next(st, &errore)) {
  }
  EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
  EXPECT_TRUE(f->unchanged());
  // One more room: another length.
  d.scrivi("stanze.csv", "nome,t-esterna\na,30\nb,31\nc,32\n");
  EXPECT_FALSE(f->unchanged());
}

#if !defined(__SANITIZE_ADDRESS__)
// A run takes
// the memory of the rooms in flight, not of the file's rooms. Before, the reader reserved about 300 bytes
// for every line of the file, blank ones too (a header with a few million blank lines ended with an uncaught
// std::bad_alloc, exit 134), and every room and its row of --out stayed in memory to the end: 400,000 rooms
// took 289 MB and aborted under a limit of 400 MB of address space. The sanitizers need the address space
// for themselves.
TEST(RoomsCsvGrammar, MemoryDependsOnTheRoomsInFlightNotOnTheFile) {
  Cartella d;
  // NOLINTNEXTLINE(bugprone-string-constructor): 30 MB of blank lines is the point
  const std::string vuote = d.scrivi("vuote.csv", "nome,t-esterna\n" + std::string(30'000'000, '\n'));
  // Rooms that stop at their first field, so that many run in little time; each still has its table line
  // and its row of the result file.
  constexpr int n = 400'000;
  std::string righe = "nome,t-esterna\n";
  for (int i = 0; i < n; ++i) righe += "a,x\n";
  const std::string molte = d.scrivi("molte.csv", righe);
  struct Caso {
    std::string file;
    int status;
    std::string coda_err;  // how standard error ends
  };
  const Caso casi[] = {
      {vuote, 0, ""},
      {molte, 1,
       "quorvex-calc: ... and " + std::to_string(n - 20) +
           " more (the table and the result file name each)\n"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.file);
    const std::string out = d.path + "/out.csv";
    std::vector<std::string> args = {"-c",         "ulimit -v 400000 && exec \"$0\" \"$@\" >/dev/null",
                                     QUORVEX_CALC, "--rooms",
                                     c.file,       "--out",
                                     out,          "--jobs",
                                     "4"};
    args.insert(args.end(), altri_campi.begin(), altri_campi.end());
    args.insert(args.end(), {"--t-esterna", "30"});
    // Hundreds of thousands of rooms take seconds, more under a loaded test run.
    const auto p =
        quorvex_test::esegui("/bin/sh", args, {}, quorvex_test::uscita_catturata, std::chrono::seconds{120});
    EXPECT_EQ(0, p.segnale);
    EXPECT_EQ(c.status, p.status);
    EXPECT_TRUE(p.err.ends_with(c.coda_err)) << p.err.substr(p.err.size() > 300 ? p.err.size() - 300 : 0);
    if (c.file == molte) {
      const std::string scritto = leggi_file(out);
      EXPECT_EQ(std::size_t{n + 1},
                static_cast<std::size_t>(std::count(scritto.begin(), scritto.end(), '\n')));
    }
  }
}
#endif

}  // namespace
