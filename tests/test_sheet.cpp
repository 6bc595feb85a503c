// The calculation sheet: what quorvex-calc --sheet writes for the worked example, read back with poppler's
// tools as a reader would find it (text in order, pages, fonts, no pictures), the look of page 1 against a
// reference, the runs that must write no sheet, and the window's export and print.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_process.h"
#include "comp_EP/comp_EP.h"
#include "core/calculation/corsa.h"
#include "core/report/output.h"
#include "files/regional.h"
#include "pdf_text.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace {

using quorvex_test::cartella_temporanea;
using quorvex_test::comando;
using quorvex_test::esegui_calc;
using quorvex_test::leggi_file;
using quorvex_test::pagine;
using quorvex_test::righe_appendice;
using quorvex_test::righe_compatte;
using quorvex_test::testo_pdf;

// The worked example of the README.
const std::vector<std::string> esempio = {"--occupanti",   "2",   "--t-esterna", "30",  "--ur-esterna", "60",
                                          "--u-medio",     "0.5", "--sup-disp",  "100", "--rad-sol",    "300",
                                          "--altre-fonti", "0"};

QString compatto(const QString& s) {
  return s.simplified();
}

class FoglioEsempio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = cartella_temporanea();
    pdf_ = dir_ + "/esempio.pdf";
    std::vector<std::string> args = esempio;
    args.insert(args.end(),
                {"--sheet", pdf_, "--project-name", "Sede di via Roma", "--room-name", "Ufficio 1.02 (nord)",
                 "--author", "Ing. Maria Rossi", "--results", dir_ + "/risultati.json"});
    run_ = esegui_calc(args, {"SOURCE_DATE_EPOCH=1767225600"});  // 2026-01-01T00:00:00Z
    risultati_ =
        QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(dir_ + "/risultati.json"))).object();
    testo_ = testo_pdf(pdf_);
  }
  static void TearDownTestSuite() { QDir(QString::fromStdString(dir_)).removeRecursively(); }

  static inline std::string dir_;
  static inline std::string pdf_;
  static inline quorvex_test::Processo run_;
  static inline QJsonObject risultati_;
  static inline QString testo_;
};

TEST_F(FoglioEsempio, TheRunEndsAndWritesTheSheet) {
  ASSERT_EQ(0, run_.status) << run_.err;
  EXPECT_EQ("", run_.err);
  EXPECT_TRUE(leggi_file(pdf_).starts_with("%PDF-"));
}

TEST_F(FoglioEsempio, SectionsComeInOrder) {
  const QString t = compatto(testo_);
  const QStringList ordine = {"Relazione di calcolo",
                              "Progetto",
                              "Dati di ingresso",
                              "Parametri di progetto",
                              "[kJ/kg]",
                              "Stati dell'aria",
                              "Risultati",
                              "Appendice: rapporto di calcolo",
                              "portata di ventilazione:"};
  qsizetype da = 0;
  for (const QString& s : ordine) {
    const qsizetype i = t.indexOf(s, da);
    ASSERT_GE(i, 0) << "missing or out of order: " << s.toStdString();
    da = i + s.size();
  }
}

TEST_F(FoglioEsempio, TitleBlockNamesProjectRoomAuthorDateVersionAndBasis) {
  const QString prima = compatto(pagine(testo_).value(0));
  const QString versione = QString::fromStdString(esegui_calc({"--version"}).out).section(' ', 1).trimmed();
  ASSERT_FALSE(versione.isEmpty());
  for (const QString& atteso :
       {QStringLiteral("Progetto Sede di via Roma"), QStringLiteral("Stanza Ufficio 1.02 (nord)"),
        QStringLiteral("Autore Ing. Maria Rossi"), QStringLiteral("Data 2026-01-01"),
        QStringLiteral("Programma Quorvex ") + versione,
        QStringLiteral("Base di progetto parametri di progetto predefiniti")}) {
    EXPECT_TRUE(prima.contains(atteso)) << atteso.toStdString() << "\nin: " << prima.toStdString();
  }
}

// Each row of a table is one line of the layout text: its name, value, unit and note in that order.
void atteso_in_riga(const QString& testo, const QString& nome, const QString& valore, const QString& unita,
                    const QString& nota = {}) {
  QString modello =
      QRegularExpression::escape(nome) + QStringLiteral("\\s+") + QRegularExpression::escape(valore);
  for (const QString& dopo : {unita, nota}) {
    if (!dopo.isEmpty()) modello += QStringLiteral("\\s+") + QRegularExpression::escape(dopo);
  }
  modello += QStringLiteral("(\\s|$)");
  EXPECT_TRUE(testo.contains(QRegularExpression(modello, QRegularExpression::MultilineOption)))
      << "no line with " << modello.toStdString();
}

TEST_F(FoglioEsempio, EveryInputWithItsUnitAsConverted) {
  const QString prima = pagine(testo_).value(0);
  const struct {
    const char* nome;
    const char* valore;
    const char* unita;
  } righe[] = {
      {"n. occupanti", "2", ""},
      {"t esterna", "30", "\u00B0C"},
      {"UR esterna", "60", "%"},
      {"U medio involucro", "0.5", "W/(m2 K)"},
      {"Sup. disp.", "100", "m2"},
      {"Radiazione solare entrante", "300", "W"},
      {"Potenza altre fonti interne", "0", "W"},
  };
  for (const auto& r : righe) {
    SCOPED_TRACE(r.nome);
    atteso_in_riga(prima, QString::fromUtf8(r.nome), QString::fromUtf8(r.valore), QString::fromUtf8(r.unita));
  }
}

TEST_F(FoglioEsempio, EveryDesignParameterWithItsUnitNoneMarked) {
  const QString prima = pagine(testo_).value(0);
  for (const quorvex::ParametroProgetto& p : quorvex::parametri_progetto()) {
    if (!p.presente(quorvex::Progetto{})) continue;  // a plant figure the built-in basis does not give
    const QString chiave = QString::fromUtf8(p.chiave.data(), static_cast<qsizetype>(p.chiave.size()));
    SCOPED_TRACE(chiave.toStdString());
    atteso_in_riga(prima, chiave, quorvex::numero_esatto(p.predefinito(), "."),
                   QString::fromUtf8(p.unita.data(), static_cast<qsizetype>(p.unita.size())));
  }
  EXPECT_FALSE(prima.contains(QLatin1Char('*'))) << "a default basis has nothing that differs";
}

// t, x and h against the results file of the same run, written by another path; the relative humidity of
// E is the one typed, of A the room's, of the saturated coil state 1 full, and a saturated state's dew point
// is its temperature.
TEST_F(FoglioEsempio, TheSixAirStatesAgreeWithTheResultsFile) {
  const QString testo = testo_;
  const QJsonObject stati = risultati_.value("stati").toObject();
  ASSERT_EQ(6, stati.size());
  const struct {
    const char* nome;
    const char* ur;
  } righe[] = {{"E", "60.0"}, {"M", nullptr}, {"1", "100.0"}, {"2", nullptr}, {"I", nullptr}, {"A", "50.0"}};
  for (const auto& r : righe) {
    SCOPED_TRACE(r.nome);
    const QJsonObject s = stati.value(r.nome).toObject();
    const QString t = QString::number(s.value("t_C").toDouble(), 'f', 2);
    QString modello =
        QStringLiteral("^%1\\s+%2\\s+%3\\s+%4\\s+(\\S+)\\s+(\\S+)$")
            .arg(r.nome, QRegularExpression::escape(t),
                 QRegularExpression::escape(QString::number(s.value("x_kg_kg").toDouble() * 1000, 'f', 3)),
                 QRegularExpression::escape(QString::number(s.value("h_kJ_kg").toDouble(), 'f', 2)));
    const QRegularExpressionMatch m =
        QRegularExpression(modello, QRegularExpression::MultilineOption).match(testo);
    ASSERT_TRUE(m.hasMatch()) << modello.toStdString();
    if (r.ur) {
      EXPECT_EQ(r.ur, m.captured(1).toStdString());
    }
    if (r.ur && QString::fromLatin1(r.ur) == "100.0") {
      EXPECT_EQ(t, m.captured(2));
    }
  }
}

TEST_F(FoglioEsempio, ResultsWithTheirUnits) {
  const QString seconda = pagine(testo_).value(1);
  const auto f = [&](const char* chiave, int decimali, double scala = 1) {
    return QString::number(risultati_.value(chiave).toDouble() * scala, 'f', decimali);
  };
  const struct {
    const char* nome;
    QString valore;
    const char* unita;
  } righe[] = {
      {"Potenza installata di riscaldamento", f("pot_inst_pos_kW", 3), "kW"},
      {"Potenza installata di raffrescamento", f("pot_inst_neg_kW", 3), "kW"},
      {"Regime", "estivo", ""},
      {"Ciclo", "estivo", ""},
      {"Portata d'aria di mandata", f("portata_tot_kg_s", 4), "kg/s"},
      {"Portata d'aria esterna", f("portata_ve_kg_s", 4), "kg/s"},
      {"Carico sensibile dell'ambiente (bilancio)", f("carico_sens_W", 1), "W"},
      {"Potenza della batteria calda", f("pot_BC_W", 1), "W"},
      {"Potenza della batteria fredda", f("pot_BF_W", 1), "W"},
      {"Potenza primaria per il riscaldamento", f("EP_BC_W", 1), "W"},
      {"Potenza primaria per il raffrescamento", f("EP_BF_W", 1), "W"},
      {"Potenza primaria per l'illuminazione", f("EPill_W", 1), "W"},
  };
  for (const auto& r : righe) {
    SCOPED_TRACE(r.nome);
    atteso_in_riga(seconda, QString::fromUtf8(r.nome), r.valore, QString::fromUtf8(r.unita));
  }
}

// The appendix holds the report that went to standard output, every line in order, nothing between them
// but the pages' feet. (Blank lines leave no trace in extracted text; the report has none.)
TEST_F(FoglioEsempio, TheAppendixIsTheWholeReportLineForLine) {
  ASSERT_EQ(0, run_.status);
  ASSERT_TRUE(run_.out.ends_with("\r\n"));
  const QStringList attese = righe_compatte(QString::fromStdString(run_.out));
  ASSERT_GT(attese.size(), 200);  // the worked example's report is some 250 lines
  const QStringList lette = righe_appendice(pdf_);
  ASSERT_EQ(attese.size(), lette.size());
  for (qsizetype i = 0; i < lette.size(); ++i) ASSERT_EQ(attese[i], lette[i]) << "line " << i + 1;
}

// Two pages of sheet, then the report: its 256 lines at 90 or so to a page make three more.
TEST_F(FoglioEsempio, EveryPageCarriesTheRoomAndItsNumberOfAll) {
  const QString info = QString::fromStdString(comando("pdfinfo '" + pdf_ + "'"));
  const QRegularExpressionMatch pagine_info = QRegularExpression("Pages:\\s+(\\d+)").match(info);
  ASSERT_TRUE(pagine_info.hasMatch()) << info.toStdString();
  const int N = pagine_info.captured(1).toInt();
  EXPECT_EQ(5, N);
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)")))
      << info.toStdString();
  const QStringList p = pagine(testo_pdf(pdf_, "-raw"));
  ASSERT_EQ(N, p.size());
  for (int n = 1; n <= N; ++n) {
    SCOPED_TRACE(n);
    const QString pagina = compatto(p[n - 1]);
    EXPECT_TRUE(pagina.contains(QStringLiteral("Stanza: Ufficio 1.02 (nord)")));
    EXPECT_TRUE(pagina.contains(QStringLiteral("%1 / %2").arg(n).arg(N)));
  }
}

TEST_F(FoglioEsempio, FontsAreEmbeddedAndThereIsNoPicture) {
  const QString fonts = QString::fromStdString(comando("pdffonts '" + pdf_ + "'"));
  QStringList righe = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_GT(righe.size(), 2) << fonts.toStdString();  // heading, rule, then one line per font
  for (qsizetype i = 2; i < righe.size(); ++i) {
    // name type [type] encoding emb sub uni object-id: "emb" is the fourth field from the end but three.
    const QStringList campi = righe[i].simplified().split(QLatin1Char(' '));
    ASSERT_GE(campi.size(), 7);
    EXPECT_EQ("yes", campi[campi.size() - 5].toStdString()) << righe[i].toStdString();
  }
  // The chart is drawn as lines and text: the document holds no image at all.
  const QStringList immagini = QString::fromStdString(comando("pdfimages -list '" + pdf_ + "'"))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(2, immagini.size()) << "only the heading of the list: " << immagini.join('\n').toStdString();
}

// The worked example's sheet made in this process, with a title block of its own whose version stays the
// same when the program's changes.
quorvex::DatiFoglio foglio_esempio(const QString& autore = QStringLiteral("Ing. Maria Rossi"),
                                   bool con_ciclo = true, const quorvex::Progetto& base = {}) {
  quorvex::Telaio telaio;
  quorvex::DiscardSink scarta;
  quorvex::Corsa corsa = quorvex::esegui_corsa(
      {{"2", "30", "60", "0.5", "100", "300", "0"}, {}, base, 748, 761, {}}, scarta, true, telaio);
  if (!con_ciclo) corsa.disegno.clear();
  quorvex::IntestazioneFoglio intestazione{QStringLiteral("Sede di via Roma"),
                                           QStringLiteral("Ufficio 1.02"),
                                           autore,
                                           QStringLiteral("1.0.0"),
                                           {},
                                           QDate(2026, 1, 1)};
  return quorvex::componi_foglio(intestazione, corsa);
}

// Page 1 at 100 dpi, as poppler renders the file; a null image when it cannot.
QImage pagina_1(const quorvex::DatiFoglio& dati, const std::string& dir, const std::string& nome) {
  const std::string pdf = dir + "/" + nome + ".pdf";
  QString errore;
  if (!quorvex::salva_foglio(QString::fromStdString(pdf), dati, &errore)) return {};
  comando("pdftoppm -r 100 -singlefile -f 1 -l 1 -png '" + pdf + "' '" + dir + "/" + nome + "'");
  return QImage(QString::fromStdString(dir + "/" + nome + ".png")).convertToFormat(QImage::Format_RGB888);
}

// How far two renderings of a page are apart: the largest difference of a colour channel's mean over any
// 8 x 8 px block (2 mm square at 100 dpi), in levels 0 ... 255; 255 when their sizes differ.
//
// Why blocks and why the bound below: another build of FreeType or poppler, or another DejaVu release, moves
// antialiased glyph edges by a fraction of a pixel, which changes single pixels by up to a few dozen levels
// but a block's mean by a few; a digit, a word, a line of the chart or a marker that changes, moves or goes
// missing darkens or lightens the blocks it covers by far more.
int scostamento(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 255;
  constexpr int lato = 8;
  int massimo = 0;
  for (int y0 = 0; y0 < a.height(); y0 += lato) {
    for (int x0 = 0; x0 < a.width(); x0 += lato) {
      for (int canale = 0; canale < 3; ++canale) {
        long somma = 0;
        int n = 0;
        for (int y = y0; y < std::min(y0 + lato, a.height()); ++y) {
          const uchar* ra = a.constScanLine(y);
          const uchar* rb = b.constScanLine(y);
          for (int x = x0; x < std::min(x0 + lato, a.width()); ++x, ++n)
            somma += int(ra[3 * x + canale]) - int(rb[3 * x + canale]);
        }
        massimo = std::max(massimo, static_cast<int>(std::abs(somma) / n));
      }
    }
  }
  return massimo;
}

constexpr int tolleranza_pagina = 12;

// The reference is page 1 of foglio_esempio() as made when the layout was last settled, at 100 dpi
// (tests/data/foglio_pagina1.png). After a deliberate change of the layout, make it again from the PNG this
// test leaves in the temporary folder it names on failure, and look at it before committing it.
TEST(FoglioAspetto, PageOneLooksLikeTheReference) {
  const std::string dir = cartella_temporanea();
  const QImage pagina = pagina_1(foglio_esempio(), dir, "pagina1");
  ASSERT_FALSE(pagina.isNull()) << "pdftoppm did not render page 1";
  const QImage riferimento =
      QImage(QStringLiteral(QUORVEX_TEST_DATA "/foglio_pagina1.png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(riferimento.isNull()) << "no reference; this rendering is in " << dir;
  EXPECT_LE(scostamento(riferimento, pagina), tolleranza_pagina) << "rendering kept in " << dir;
  if (!HasFailure()) QDir(QString::fromStdString(dir)).removeRecursively();
}

// The comparison sees the faults it is there for: a value missing from the title block, a design parameter
// marked as changed, the cycle missing from the chart. (A wrong digit is the text tests' to find.)
TEST(FoglioAspetto, TheComparisonSeesASmallChange) {
  const std::string dir = cartella_temporanea();
  const QImage riferimento =
      QImage(QStringLiteral(QUORVEX_TEST_DATA "/foglio_pagina1.png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(riferimento.isNull());
  quorvex::Progetto cambiato;
  cambiato.rend_gen = 0.9;
  const struct {
    const char* caso;
    quorvex::DatiFoglio dati;
  } casi[] = {
      {"no author", foglio_esempio(QString())},
      {"a design parameter changed", foglio_esempio(QStringLiteral("Ing. Maria Rossi"), true, cambiato)},
      {"the chart without the cycle", foglio_esempio(QStringLiteral("Ing. Maria Rossi"), false)},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    EXPECT_GT(scostamento(riferimento, pagina_1(c.dati, dir, "variante")), tolleranza_pagina);
  }
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// A basis that differs from the default in one value marks that line, and only that one, with the default
// beside it; the title block names the basis file in use.
TEST(FoglioContenuto, ADesignParameterThatDiffersIsMarkedWithItsDefault) {
  quorvex::Progetto base;
  base.t_prog_est = 35;
  base.ora = 9;
  quorvex::IntestazioneFoglio intestazione;
  intestazione.file_progetto = QStringLiteral("/progetti/milano.json");
  quorvex::DiscardSink scarta;
  quorvex::Telaio telaio;
  const quorvex::Corsa corsa = quorvex::esegui_corsa(
      {{"2", "30", "60", "0,5", "1.000", "300", "0"}, {",", "."}, base, 748, 761, {}}, scarta, false, telaio);
  ASSERT_TRUE(corsa.conclusa) << corsa.messaggio;
  const quorvex::DatiFoglio f = quorvex::componi_foglio(intestazione, corsa);
  EXPECT_EQ("/progetti/milano.json", f.base_progetto.toStdString());
  std::size_t dati = 0;
  for (const quorvex::ParametroProgetto& p : quorvex::parametri_progetto()) dati += p.presente(base);
  ASSERT_EQ(dati, f.parametri.size());
  for (const quorvex::VoceFoglio& v : f.parametri) {
    SCOPED_TRACE(v.nome.toStdString());
    if (v.nome == "t_prog_est_C") {
      EXPECT_EQ("35", v.valore.toStdString());
      EXPECT_EQ("* (32)", v.nota.toStdString());
    } else if (v.nome == "ora_h") {
      EXPECT_EQ("9", v.valore.toStdString());
      EXPECT_EQ("* (11)", v.nota.toStdString());
    } else {
      EXPECT_EQ("", v.nota.toStdString());
    }
  }
  // The inputs as converted with the regional symbols given, shown with them.
  EXPECT_EQ("0,5", f.ingressi[3].valore.toStdString());
  EXPECT_EQ("1000", f.ingressi[4].valore.toStdString());
}

// A report line wider than the page goes on in the lines below it, each marked as its continuation, so that
// nothing is cut and the line reads back whole.
TEST(FoglioContenuto, ALongReportLineGoesOnInMarkedContinuationLines) {
  QString lunga;
  for (int i = 0; i < 40; ++i) lunga += QStringLiteral("%1-abcdef ").arg(i, 2, 10, QLatin1Char('0'));
  lunga = lunga.trimmed();
  quorvex::DatiFoglio dati;
  dati.stanza = QStringLiteral("Prova");
  dati.rapporto = "prima\r\n" + lunga.toStdString() + "\r\nultima\r\n";
  const std::string dir = cartella_temporanea();
  const std::string pdf = dir + "/lunga.pdf";
  QString errore;
  ASSERT_TRUE(quorvex::salva_foglio(QString::fromStdString(pdf), dati, &errore)) << errore.toStdString();
  const QStringList righe = righe_appendice(pdf);
  ASSERT_GE(righe.size(), 4) << righe.join('\n').toStdString();
  EXPECT_EQ("prima", righe.front());
  EXPECT_EQ("ultima", righe.back());
  QString ricomposta = righe[1];
  for (qsizetype i = 2; i + 1 < righe.size(); ++i) {
    ASSERT_TRUE(righe[i].startsWith(QStringLiteral("\u21AA "))) << righe[i].toStdString();
    ricomposta += righe[i].mid(2);
  }
  // The extractor drops the space where a line was broken after it.
  EXPECT_EQ(QString(lunga).remove(' '), ricomposta.remove(' '));
  QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(FoglioContenuto, NumbersForThePage) {
  const struct {
    double v;
    int decimali;  // -1: the shortest exact form
    const char* decimale;
    const char* atteso;
  } casi[] = {
      {0.1, -1, ".", "0.1"},      // the double nearest 0.1 reads back from "0.1"
      {0.97, -1, ",", "0,97"},    // the regional decimal symbol
      {-5, -1, ".", "-5"},        // an integral value has no decimals
      {1e21, -1, ".", "1e+21"},   // beyond the digits of a double: its exponent
      {-0.0004, 2, ".", "0.00"},  // a value that rounds to zero has no sign
      {-1026.30687, 1, ",", "-1026,3"},
      {std::nan(""), 1, ".", "\u2014"},  // no value: a dash
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.atteso);
    const QString s = c.decimali < 0 ? quorvex::numero_esatto(c.v, c.decimale)
                                     : quorvex::numero_fisso(c.v, c.decimali, c.decimale);
    EXPECT_EQ(QString::fromUtf8(c.atteso), s);
  }
}

// SOURCE_DATE_EPOCH makes a sheet again with the same date; without a readable one the date is today's.
TEST(FoglioContenuto, TheDateOfTheRun) {
  const QByteArray prima = qgetenv("SOURCE_DATE_EPOCH");
  const bool c_era = qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH");
  const struct {
    const char* valore;
    QDate attesa;
  } casi[] = {
      {"0", QDate(1970, 1, 1)},
      {"1767225599", QDate(2025, 12, 31)},  // the last second of a year, in UTC whatever the local zone
      {" 1767225600\n", QDate(2026, 1, 1)},
      {"domani", QDateTime::currentDateTimeUtc().date()},
      {"-1", QDateTime::currentDateTimeUtc().date()},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.valore);
    qputenv("SOURCE_DATE_EPOCH", c.valore);
    EXPECT_EQ(c.attesa, quorvex::data_della_corsa());
  }
  if (c_era) {
    qputenv("SOURCE_DATE_EPOCH", prima);
  } else {
    qunsetenv("SOURCE_DATE_EPOCH");
  }
}

// A run that stops writes no sheet and says so; an earlier file stays as it was; a sheet that cannot be
// written is an error.
// Two runs of the same sheet give the same bytes: the fonts come in the same order and, with
// SOURCE_DATE_EPOCH, the creation date is its moment in UTC (written "Z" in UTC, "+00'00'" in another zone,
// which keeps Qt's length). Before: the font objects followed each process's random hash seed, and the
// creation date was the clock's.
TEST(FoglioRiproducibile, TwoRunsGiveTheSameBytes) {
  const quorvex_test::CartellaDiProva d;
  const struct {
    const char* zona;
    const char* data;
  } casi[] = {{"UTC", "/CreationDate (D:20231114221320Z)"},
              {"Europe/Rome", "/CreationDate (D:20231114221320+00'00')"}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.zona);
    std::vector<std::string> pdf;
    for (int i = 0; i < 3; ++i) {
      const std::string file = d.path + "/" + std::to_string(i) + ".pdf";
      std::vector<std::string> args = esempio;
      args.insert(args.end(), {"--sheet", file, "--png", d.path + "/p.png", "--room-name", "Ufficio 1.02"});
      const quorvex_test::Processo p =
          esegui_calc(args, {"SOURCE_DATE_EPOCH=1700000000", std::string("TZ=") + c.zona});
      ASSERT_EQ(0, p.status) << p.err;
      pdf.push_back(leggi_file(file));
    }
    EXPECT_NE(std::string::npos, pdf[0].find(c.data));
    EXPECT_TRUE(pdf[0] == pdf[1] && pdf[0] == pdf[2]) << "the runs differ";
  }
}

TEST(FoglioErrori, NoSheetUnlessTheRunEndsAndTheFileIsWritten) {
  const std::string dir = cartella_temporanea();
  const std::string pdf = dir + "/foglio.pdf";
  const struct {
    const char* caso;
    std::vector<std::string> campi;
    std::string file;
    const char* messaggio;
  } casi[] = {
      {"a field that does not convert",
       {"--occupanti", "due"},
       pdf,
       "no sheet written: the calculation stopped"},
      {"every field at its initial text", {}, pdf, "no sheet written: the calculation stopped"},
      {"a folder that does not exist", esempio, dir + "/manca/foglio.pdf", "Cannot write"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    {
      QFile f(QString::fromStdString(pdf));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("prima");
    }
    std::vector<std::string> args = c.campi;
    args.insert(args.end(), {"--sheet", c.file});
    const quorvex_test::Processo p = esegui_calc(args);
    EXPECT_EQ(1, p.status);
    EXPECT_NE(std::string::npos, p.err.find(c.messaggio)) << p.err;
    EXPECT_EQ("prima", leggi_file(pdf));
  }
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// With --rooms, one sheet per room that ends, named as its other files are: each names its room on every
// page and holds that room's own report, the same that --report-dir writes in the same run.
TEST(FoglioStanze, OneSheetPerRoomThatEnds) {
  const std::string dir = cartella_temporanea();
  {
    QFile f(QString::fromStdString(dir + "/stanze.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "nome;occupanti;t-esterna;ur-esterna;u-medio;sup-disp;rad-sol;altre-fonti\n"
        "Ufficio A;2;30;60;0.5;100;300;0\n"
        "Aula/B;10;-2;80;0.8;200;0;500\n"
        "Rotto;due;30;60;0.5;100;300;0\n");
  }
  const quorvex_test::Processo p =
      esegui_calc({"--rooms", dir + "/stanze.csv", "--sheet-dir", dir + "/fogli", "--report-dir",
                   dir + "/rapporti", "--project-name", "Scuola", "--jobs", "2"});
  EXPECT_EQ(1, p.status);  // one room stopped
  EXPECT_NE(std::string::npos, p.err.find("no sheet written for the rooms that stopped")) << p.err;

  const QStringList fogli = QDir(QString::fromStdString(dir + "/fogli")).entryList(QDir::Files, QDir::Name);
  const QStringList rapporti =
      QDir(QString::fromStdString(dir + "/rapporti")).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(2, fogli.size()) << fogli.join(' ').toStdString();
  const std::pair<const char*, const char*> stanze[] = {{"Aula/B", "Aula"}, {"Ufficio A", "Ufficio"}};
  for (qsizetype i = 0; i < fogli.size(); ++i) {
    const auto [nome, inizio] = stanze[i];
    SCOPED_TRACE(nome);
    EXPECT_TRUE(fogli[i].startsWith(inizio) && fogli[i].endsWith(".pdf")) << fogli[i].toStdString();
    const std::string pdf = dir + "/fogli/" + fogli[i].toStdString();
    const QStringList pagine_foglio = pagine(testo_pdf(pdf, "-raw"));
    ASSERT_FALSE(pagine_foglio.isEmpty());
    for (const QString& pagina : pagine_foglio)
      EXPECT_TRUE(compatto(pagina).contains(QStringLiteral("Stanza: %1").arg(nome)));
    EXPECT_TRUE(compatto(pagine_foglio[0]).contains(QStringLiteral("Progetto Scuola")));
    const QString rapporto = QString::fromStdString(
        leggi_file(dir + "/rapporti/" + QString(fogli[i]).replace(".pdf", ".txt").toStdString()));
    ASSERT_FALSE(rapporto.isEmpty()) << rapporti.join(' ').toStdString();
    EXPECT_EQ(righe_compatte(rapporto), righe_appendice(pdf));
  }
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// A design basis file: the title block names it and the parameters it changes are marked.
TEST(FoglioStanze, TheDesignFileInUseIsNamedAndItsChangesMarked) {
  const std::string dir = cartella_temporanea();
  const std::string pdf = dir + "/foglio.pdf";
  const std::string design = QUORVEX_EXAMPLES "/design-office.json";
  std::vector<std::string> args = esempio;
  args.insert(args.end(), {"--sheet", pdf, "--design", design});
  ASSERT_EQ(0, esegui_calc(args).status);
  const QString prima = pagine(testo_pdf(pdf)).value(0);
  EXPECT_TRUE(compatto(prima).contains(QStringLiteral("Base di progetto ") + QString::fromStdString(design)));
  atteso_in_riga(prima, "t_prog_est_C", "33", "\u00B0C", "* (32)");
  atteso_in_riga(prima, "pot_lampade_W", "150", "W", "* (100)");
  atteso_in_riga(prima, "rad_sol_est_W", "300", "W");
  EXPECT_TRUE(prima.contains(QStringLiteral("* diverso dal valore predefinito")));
  QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(FoglioStanze, SheetOptionsInTheWrongMode) {
  const std::vector<std::string> casi[] = {
      {"--sheet-dir", "/tmp/x"},
      {"--rooms", "/nonexistent.csv", "--sheet", "/tmp/x.pdf"},
      {"--rooms", "/nonexistent.csv", "--room-name", "A"},
  };
  for (const auto& args : casi) {
    std::string trace;
    for (const std::string& a : args) trace += a + " ";
    SCOPED_TRACE(trace);
    const quorvex_test::Processo p = esegui_calc(args);
    EXPECT_EQ(2, p.status);
    EXPECT_NE(std::string::npos, p.err.find("sheet")) << p.err;
  }
}

}  // namespace
