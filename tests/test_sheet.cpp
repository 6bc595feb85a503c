// The calculation sheet: what quorvex-calc --sheet writes for the worked example, read back with poppler's
// tools as a reader would find it (text in order, pages and their feet, positive powers named by what they
// do, the unit's page, fonts, no pictures), the appendix only on request, the look of pages 1 and 2 against
// references, the chart zoomed on the cycle, the note on a supply state that cannot be reached, the runs that
// must write no sheet.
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
#include <utility>
#include <vector>

#include "cli_process.h"
#include "comp_EP/comp_EP.h"
#include "core/calculation/corsa.h"
#include "core/moist_air/moist_air.h"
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
const std::vector<std::string>& esempio = quorvex_test::esempio_estivo;

QString compatto(const QString& s) {
  return s.simplified();
}

// The worked example's sheet as a user asks for it, and the same with --sheet-appendix.
class FoglioEsempio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = cartella_temporanea();
    pdf_ = dir_ + "/esempio.pdf";
    pdf_appendice_ = dir_ + "/appendice.pdf";
    const std::vector<std::string> intestazione = {"--project-name", "Sede di via Roma",
                                                   "--room-name",    "Ufficio 1.02 (nord)",
                                                   "--author",       "Ing. Maria Rossi"};
    const std::vector<std::string> data = {"SOURCE_DATE_EPOCH=1767225600"};  // 2026-01-01T00:00:00Z
    std::vector<std::string> args = esempio;
    args.insert(args.end(), intestazione.begin(), intestazione.end());
    args.insert(args.end(), {"--sheet", pdf_, "--results", dir_ + "/risultati.json"});
    run_ = esegui_calc(args, data);
    args = esempio;
    args.insert(args.end(), intestazione.begin(), intestazione.end());
    args.insert(args.end(), {"--sheet", pdf_appendice_, "--sheet-appendix"});
    run_appendice_ = esegui_calc(args, data);
    risultati_ =
        QJsonDocument::fromJson(QByteArray::fromStdString(leggi_file(dir_ + "/risultati.json"))).object();
    testo_ = testo_pdf(pdf_);
  }
  static void TearDownTestSuite() { QDir(QString::fromStdString(dir_)).removeRecursively(); }

  // A --results value.
  static double valore(const char* chiave) { return risultati_.value(QLatin1String(chiave)).toDouble(NAN); }
  // A --results value of a design case ("estivo", "invernale").
  static double del_caso(const char* caso, const char* chiave) {
    return risultati_.value("dimensionamento")
        .toObject()
        .value(QLatin1String(caso))
        .toObject()
        .value(QLatin1String(chiave))
        .toDouble(NAN);
  }

  static inline std::string dir_;
  static inline std::string pdf_;
  static inline std::string pdf_appendice_;
  static inline quorvex_test::Processo run_;
  static inline quorvex_test::Processo run_appendice_;
  static inline QJsonObject risultati_;
  static inline QString testo_;
};

// `n` decimals, as the sheet shows a value.
QString fisso(double v, int n) {
  return QString::number(v, 'f', n);
}

TEST_F(FoglioEsempio, TheRunEndsAndWritesTheSheet) {
  for (const quorvex_test::Processo* run : {&run_, &run_appendice_}) {
    ASSERT_EQ(0, run->status) << run->err;
    EXPECT_EQ("", run->err);
  }
  EXPECT_TRUE(leggi_file(pdf_).starts_with("%PDF-"));
  EXPECT_TRUE(leggi_file(pdf_appendice_).starts_with("%PDF-"));
}

TEST_F(FoglioEsempio, SectionsComeInOrder) {
  const QString t = compatto(testo_);
  const QStringList ordine = {"Relazione di calcolo",
                              "Progetto",
                              "Dati di ingresso",
                              "Parametri di progetto",
                              "Metodo",
                              "Diagramma dell'aria umida",
                              "x [g/kg]",
                              "Stati dell'aria",
                              "Risultati",
                              "Dati per la scelta dell'unit\u00E0",
                              "Caso estivo di progetto",
                              "Caso invernale di progetto",
                              "Note",
                              "Luogo",
                              "Data",
                              "Firma"};
  qsizetype da = 0;
  for (const QString& s : ordine) {
    const qsizetype i = t.indexOf(s, da);
    ASSERT_GE(i, 0) << "missing or out of order: " << s.toStdString();
    da = i + s.size();
  }
  // The report goes in only on request.
  EXPECT_FALSE(t.contains("Appendice")) << t.toStdString();
  EXPECT_FALSE(t.contains("portata di ventilazione:"));
  EXPECT_TRUE(compatto(testo_pdf(pdf_appendice_)).contains("Appendice: rapporto di calcolo"));
}

// The method names the pressure, the saturation formula's coefficients, both cycles and the primary energy.
TEST_F(FoglioEsempio, TheMethodSaysHowTheCalculationGoes) {
  const QString t = compatto(pagine(testo_).value(0));
  for (const char* atteso : {"pressione atmosferica di 101325 Pa", "ps = exp(b + a t / (c + t))",
                             "a = 22.376, b = 6.4146, c = 271.68 \u00B0C sotto 0 \u00B0C",
                             "a = 17.438, b = 6.4147, c = 239.78 \u00B0C da 0 \u00B0C",
                             "Ciclo invernale:", "Ciclo estivo:", "Energia primaria:", "0.857092", "0.36"}) {
    EXPECT_TRUE(t.contains(QString::fromUtf8(atteso))) << atteso;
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

// Every parameter by its Italian name, never its key; the fractions as percentages.
TEST_F(FoglioEsempio, EveryDesignParameterByItsNameWithItsUnitNoneMarked) {
  const QString prima = pagine(testo_).value(0);
  for (const quorvex::ParametroProgetto& p : quorvex::parametri_progetto()) {
    // A plant figure the built-in basis does not give; a key it leaves to a year's data shows what the
    // "Calcola" took.
    if (p.tipo == quorvex::TipoParametro::facoltativo) continue;
    const QString chiave = QString::fromUtf8(p.chiave.data(), static_cast<qsizetype>(p.chiave.size()));
    SCOPED_TRACE(chiave.toStdString());
    const quorvex::NomeParametro n = quorvex::nome_parametro(p);
    EXPECT_NE(chiave, n.nome) << "no Italian name";
    EXPECT_FALSE(prima.contains(chiave));
    const double predefinito = p.in_calcolo(quorvex::Progetto{});
    const double v = n.percento ? predefinito * 100 : predefinito;
    atteso_in_riga(prima, n.nome, quorvex::numero_esatto(v, "."), n.unita);
  }
  const struct {
    const char* nome;
    const char* valore;
    const char* unita;
  } righe[] = {
      {"Temperatura esterna di progetto, estate", "32", "\u00B0C"},
      {"Umidit\u00E0 relativa esterna di progetto, estate", "70", "%"},
      {"Umidit\u00E0 relativa ambiente", "50", "%"},
      {"Rendimento del generatore", "0.97", ""},
      {"Aria esterna per occupante", "15", "m3/h"},
      {"Radiazione solare di progetto, estate", "300", "W"},
      {"Altitudine del sito", "0", "m"},
  };
  for (const auto& r : righe) {
    SCOPED_TRACE(r.nome);
    atteso_in_riga(prima, QString::fromUtf8(r.nome), r.valore, QString::fromUtf8(r.unita));
  }
  EXPECT_FALSE(prima.contains(QLatin1Char('*'))) << "a default basis has nothing that differs";
}

// The line of state `nome` whose t, x and h are those of `s` (a --results state), with its four other
// values captured: relative humidity, dew point, wet bulb, specific volume.
QRegularExpressionMatch riga_di_stato(const QString& testo, const char* nome, const QJsonObject& s) {
  const QString modello =
      QStringLiteral("^%1\\s+%2\\s+%3\\s+%4\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)$")
          .arg(QLatin1String(nome), QRegularExpression::escape(fisso(s.value("t_C").toDouble(), 2)),
               QRegularExpression::escape(fisso(s.value("x_kg_kg").toDouble() * 1000, 3)),
               QRegularExpression::escape(fisso(s.value("h_kJ_kg").toDouble(), 2)));
  return QRegularExpression(modello, QRegularExpression::MultilineOption).match(testo);
}

// t, x and h against the results file of the same run, written by another path; the relative humidity of
// E is the one typed, of A the room's, of the saturated coil state 1 full, and a saturated state's dew point
// and wet bulb are its temperature.
TEST_F(FoglioEsempio, TheSixAirStatesAgreeWithTheResultsFile) {
  const QJsonObject stati = risultati_.value("stati").toObject();
  ASSERT_EQ(6, stati.size());
  const struct {
    const char* nome;
    const char* ur;
  } righe[] = {{"E", "60.0"}, {"M", nullptr}, {"1", "100.0"}, {"2", nullptr}, {"I", nullptr}, {"A", "50.0"}};
  for (const auto& r : righe) {
    SCOPED_TRACE(r.nome);
    const QJsonObject s = stati.value(r.nome).toObject();
    const QRegularExpressionMatch m = riga_di_stato(pagine(testo_).value(1), r.nome, s);
    ASSERT_TRUE(m.hasMatch()) << pagine(testo_).value(1).toStdString();
    if (r.ur) {
      EXPECT_EQ(r.ur, m.captured(1).toStdString());
    }
    if (r.ur && QString::fromLatin1(r.ur) == "100.0") {
      EXPECT_EQ(fisso(s.value("t_C").toDouble(), 2), m.captured(2));
      EXPECT_EQ(fisso(s.value("t_C").toDouble(), 2), m.captured(3));
    }
  }
}

// Powers as positive amounts named by what they do, all in kW; the balance named for what it holds, in the
// loads' convention (gains positive), stated once.
TEST_F(FoglioEsempio, ResultsWithTheirUnitsAndPowersAsPositiveAmounts) {
  const QString seconda = pagine(testo_).value(1);
  const struct {
    const char* nome;
    QString valore;
    const char* unita;
    const char* nota;
  } righe[] = {
      {"Potenza termica installata", fisso(valore("pot_inst_pos_kW"), 3), "kW", ""},
      {"Potenza frigorifera installata", fisso(-valore("pot_inst_neg_kW"), 3), "kW", ""},
      {"Regime", "estivo", "", ""},
      {"Ciclo", "estivo", "", ""},
      {"Portata d'aria di mandata", fisso(valore("portata_tot_kg_s"), 4), "kg/s", ""},
      {"Portata d'aria esterna", fisso(valore("portata_ve_kg_s"), 4), "kg/s", ""},
      {"Carico sensibile: trasmissione, apporti interni e solari, aria esterna",
       fisso(-valore("carico_sens_W") / 1000, 3), "kW", ""},
      {"Batteria calda", fisso(valore("pot_BC_W") / 1000, 3), "kW", "forniti"},
      {"Batteria fredda", fisso(-valore("pot_BF_W") / 1000, 3), "kW", "sottratti"},
      {"Potenza primaria per il riscaldamento", fisso(valore("EP_BC_W") / 1000, 3), "kW", ""},
      {"Potenza primaria per il raffrescamento", fisso(valore("EP_BF_W") / 1000, 3), "kW", ""},
      {"Potenza primaria per l'illuminazione", fisso(valore("EPill_W") / 1000, 3), "kW", ""},
  };
  for (const auto& r : righe) {
    SCOPED_TRACE(r.nome);
    atteso_in_riga(seconda, QString::fromUtf8(r.nome), r.valore, QString::fromUtf8(r.unita),
                   QString::fromUtf8(r.nota));
  }
  // The example cools: the figures that were negative show as positive amounts.
  EXPECT_LT(valore("pot_BF_W"), 0);
  EXPECT_LT(valore("carico_sens_W"), 0);
  EXPECT_EQ(1, compatto(testo_).count("Carichi: positivi quando portano calore nell'ambiente"));
  // No power on the whole sheet is negative; of the computed ones (the results and the unit's page; the
  // inputs and the basis keep the units they are given in) none is in W.
  EXPECT_FALSE(testo_.contains(QRegularExpression("(Potenza|Batteria)[^\\n]*\\s-\\d")));
  const QStringList p = pagine(testo_);
  ASSERT_EQ(3, p.size());
  for (const QString& pagina : {p[1], p[2]}) {
    EXPECT_FALSE(pagina.contains(QRegularExpression("\\d\\s+W(\\s|$)", QRegularExpression::MultilineOption)));
  }
}

// The unit's page: both design cases with their flows in kg/s and m3/h, their coil powers as positive
// amounts, the cooling coil's condensate and the humidifier's water, and their states, as --results has them.
TEST_F(FoglioEsempio, TheUnitsPageHoldsBothDesignCases) {
  const QStringList p = pagine(testo_);
  ASSERT_EQ(3, p.size());
  const QString unita = p[2];
  EXPECT_TRUE(unita.contains(QStringLiteral("Dati per la scelta dell'unit\u00E0")));
  const double prog =
      std::max(del_caso("estivo", "portata_tot_m3_h"), del_caso("invernale", "portata_tot_m3_h"));
  atteso_in_riga(unita, "Potenza termica installata (caso invernale)", fisso(valore("pot_inst_pos_kW"), 3),
                 "kW");
  atteso_in_riga(unita, "Potenza frigorifera installata (caso estivo)", fisso(-valore("pot_inst_neg_kW"), 3),
                 "kW");
  atteso_in_riga(unita, "Portata di mandata di progetto, la maggiore dei due casi", fisso(prog, 1), "m3/h");
  // Each case's block runs from its heading to the next one.
  const qsizetype inverno = unita.indexOf("Caso invernale di progetto");
  ASSERT_GT(inverno, 0);
  const struct {
    const char* caso;
    QString testo;
  } casi[] = {{"estivo", unita.left(inverno)}, {"invernale", unita.mid(inverno)}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    const auto v = [&c](const char* k) { return del_caso(c.caso, k); };
    atteso_in_riga(c.testo, "Ciclo", c.caso, "");
    atteso_in_riga(c.testo, "Portata d'aria di mandata", fisso(v("portata_tot_kg_s"), 4), "kg/s");
    atteso_in_riga(c.testo, "Portata d'aria di mandata, in volume allo stato I",
                   fisso(v("portata_tot_m3_h"), 1), "m3/h");
    atteso_in_riga(c.testo, "Portata d'aria esterna, in volume allo stato E", fisso(v("portata_ve_m3_h"), 1),
                   "m3/h");
    atteso_in_riga(c.testo, "Batteria fredda", fisso(-v("pot_BF_kW"), 3), "kW", "sottratti");
    atteso_in_riga(c.testo, "Batteria calda", fisso(v("pot_BC_kW"), 3), "kW", "forniti");
    const QJsonObject stati = risultati_.value("dimensionamento")
                                  .toObject()
                                  .value(QLatin1String(c.caso))
                                  .toObject()
                                  .value("stati")
                                  .toObject();
    for (const char* s : {"E", "M", "1", "2", "I", "A"}) {
      SCOPED_TRACE(s);
      const QJsonObject stato = stati.value(s).toObject();
      const QRegularExpressionMatch m = riga_di_stato(c.testo, s, stato);
      ASSERT_TRUE(m.hasMatch());
      EXPECT_EQ(fisso(stato.value("t_bu_C").toDouble(), 2), m.captured(3));
      EXPECT_EQ(fisso(stato.value("v_m3_kg").toDouble(), 4), m.captured(4));
    }
  }
  atteso_in_riga(casi[0].testo, "Acqua di condensa della batteria fredda",
                 fisso(del_caso("estivo", "portata_condensa_kg_s"), 6), "kg/s", "scaricati");
  atteso_in_riga(casi[0].testo, "Rapporto sensibile della batteria fredda",
                 fisso(del_caso("estivo", "rapporto_sensibile"), 3), "");
  atteso_in_riga(casi[1].testo, "Acqua dell'umidificatore",
                 fisso(del_caso("invernale", "portata_umidificazione_kg_s"), 6), "kg/s", "aggiunti");
  EXPECT_FALSE(casi[1].testo.contains("condensa"));
}

// The appendix holds the report that went to standard output, every line in order, nothing between them
// but the pages' feet. (Blank lines leave no trace in extracted text; the report has none.)
TEST_F(FoglioEsempio, TheAppendixIsTheWholeReportLineForLine) {
  ASSERT_EQ(0, run_appendice_.status);
  ASSERT_TRUE(run_appendice_.out.ends_with("\r\n"));
  const QStringList attese = righe_compatte(QString::fromStdString(run_appendice_.out));
  ASSERT_GT(attese.size(), 200);  // the worked example's report is some 250 lines
  const QStringList lette = righe_appendice(pdf_appendice_);
  ASSERT_EQ(attese.size(), lette.size());
  for (qsizetype i = 0; i < lette.size(); ++i) ASSERT_EQ(attese[i], lette[i]) << "line " << i + 1;
}

// Three pages of sheet; with the appendix the report's 256 lines at 90 or so to a page make three more. The
// foot of every page names the project, the room and the date, and says "n / N".
TEST_F(FoglioEsempio, EveryPageCarriesProjectRoomDateAndItsNumberOfAll) {
  for (const auto& [pdf, attese] : {std::pair{pdf_, 3}, std::pair{pdf_appendice_, 6}}) {
    SCOPED_TRACE(pdf);
    const QString info = QString::fromStdString(comando("pdfinfo '" + pdf + "'"));
    const QRegularExpressionMatch pagine_info = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    ASSERT_TRUE(pagine_info.hasMatch()) << info.toStdString();
    const int N = pagine_info.captured(1).toInt();
    EXPECT_EQ(attese, N);
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    const QStringList p = pagine(testo_pdf(pdf, "-raw"));
    ASSERT_EQ(N, p.size());
    for (int n = 1; n <= N; ++n) {
      SCOPED_TRACE(n);
      const QString pagina = compatto(p[n - 1]);
      EXPECT_TRUE(pagina.contains(
          QStringLiteral("Progetto: Sede di via Roma Stanza: Ufficio 1.02 (nord) Data: 2026-01-01")))
          << pagina.toStdString();
      EXPECT_TRUE(pagina.contains(QStringLiteral("%1 / %2").arg(n).arg(N)));
    }
    // The last page of the sheet proper has the block to sign; the appendix comes after it.
    EXPECT_TRUE(compatto(p[2]).contains("Luogo Data Firma"));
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
  const quorvex::Corsa corsa = quorvex::esegui_corsa(
      {{"2", "30", "60", "0.5", "100", "300", "0"}, {}, base, 748, 761, {}}, scarta, true, telaio);
  const quorvex::IntestazioneFoglio intestazione{QStringLiteral("Sede di via Roma"),
                                                 QStringLiteral("Ufficio 1.02"),
                                                 autore,
                                                 QStringLiteral("1.0.0"),
                                                 {},
                                                 QDate(2026, 1, 1),
                                                 false};
  quorvex::DatiFoglio dati = quorvex::componi_foglio(intestazione, corsa);
  if (!con_ciclo) {
    using T = quorvex::GraficoFoglio::Tratto;
    std::erase_if(dati.grafico.linee,
                  [](const auto& l) { return l.tratto == T::ciclo || l.tratto == T::processo; });
    dati.grafico.stati.clear();
  }
  return dati;
}

// Page `n` at 100 dpi, as poppler renders the file; a null image when it cannot.
QImage pagina(const quorvex::DatiFoglio& dati, int n, const std::string& dir, const std::string& nome) {
  const std::string pdf = dir + "/" + nome + ".pdf";
  QString errore;
  if (!quorvex::salva_foglio(QString::fromStdString(pdf), dati, &errore)) return {};
  comando("pdftoppm -r 100 -singlefile -f " + std::to_string(n) + " -l " + std::to_string(n) + " -png '" +
          pdf + "' '" + dir + "/" + nome + "'");
  return QImage(QString::fromStdString(dir + "/" + nome + ".png")).convertToFormat(QImage::Format_RGB888);
}

QImage riferimento(int n) {
  return QImage(QStringLiteral(QUORVEX_TEST_DATA "/foglio_pagina%1.png").arg(n))
      .convertToFormat(QImage::Format_RGB888);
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

// The references are pages 1 and 2 of foglio_esempio() as made when the layout was last settled, at 100 dpi
// (tests/data/foglio_pagina1.png, foglio_pagina2.png): the title block, the inputs, the basis and the
// method; the chart, the states and the results. After a deliberate change of the layout, make them again
// from the PNGs this test leaves in the temporary folder it names on failure, and look at them before
// committing them.
TEST(FoglioAspetto, PagesOneAndTwoLookLikeTheReferences) {
  const std::string dir = cartella_temporanea();
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    const QImage resa = pagina(foglio_esempio(), n, dir, "pagina" + std::to_string(n));
    ASSERT_FALSE(resa.isNull()) << "pdftoppm did not render page " << n;
    const QImage atteso = riferimento(n);
    ASSERT_FALSE(atteso.isNull()) << "no reference; this rendering is in " << dir;
    EXPECT_LE(scostamento(atteso, resa), tolleranza_pagina) << "rendering kept in " << dir;
  }
  if (!HasFailure()) QDir(QString::fromStdString(dir)).removeRecursively();
}

// The comparison sees the faults it is there for: a value missing from the title block, a design parameter
// marked as changed, the cycle missing from the chart. (A wrong digit is the text tests' to find.)
TEST(FoglioAspetto, TheComparisonSeesASmallChange) {
  const std::string dir = cartella_temporanea();
  quorvex::Progetto cambiato;
  cambiato.rend_gen = 0.9;
  const struct {
    const char* caso;
    int pagina;
    quorvex::DatiFoglio dati;
  } casi[] = {
      {"no author", 1, foglio_esempio(QString())},
      {"a design parameter changed", 1, foglio_esempio(QStringLiteral("Ing. Maria Rossi"), true, cambiato)},
      {"the chart without the cycle", 2, foglio_esempio(QStringLiteral("Ing. Maria Rossi"), false)},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    const QImage atteso = riferimento(c.pagina);
    ASSERT_FALSE(atteso.isNull());
    EXPECT_GT(scostamento(atteso, pagina(c.dati, c.pagina, dir, "variante")), tolleranza_pagina);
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
  // The file by its name: the folder it lay in on the author's disk says nothing to the reader.
  EXPECT_EQ("milano.json", f.base_progetto.toStdString());
  // Every parameter but the plant figures the basis leaves to the design cases.
  std::size_t dati = 0;
  for (const quorvex::ParametroProgetto& p : quorvex::parametri_progetto())
    dati += p.tipo != quorvex::TipoParametro::facoltativo || p.presente(base);
  ASSERT_EQ(dati, f.parametri.size());
  for (const quorvex::VoceFoglio& v : f.parametri) {
    SCOPED_TRACE(v.nome.toStdString());
    if (v.nome == "Temperatura esterna di progetto, estate") {
      EXPECT_EQ("35", v.valore.toStdString());
      EXPECT_EQ("* (32)", v.nota.toStdString());
    } else if (v.nome == "Ora della condizione attuale") {
      EXPECT_EQ("9", v.valore.toStdString());
      EXPECT_EQ("* (11)", v.nota.toStdString());
    } else {
      EXPECT_EQ("", v.nota.toStdString());
    }
  }
  // Without --sheet-appendix the sheet has no report.
  EXPECT_EQ("", f.rapporto);
  // The inputs as converted with the regional symbols given, shown with them.
  EXPECT_EQ("0,5", f.ingressi[3].valore.toStdString());
  EXPECT_EQ("1000", f.ingressi[4].valore.toStdString());
}

// A site above sea level: the parameter names its altitude, marked with the built-in 0 m beside it, and the
// method the pressure the properties were taken at, with the altitude it belongs to; the states are at it.
TEST(FoglioContenuto, TheSitesAltitudeAndItsPressure) {
  quorvex::Progetto base;
  base.altitudine = 1000;
  quorvex::DiscardSink scarta;
  quorvex::Telaio telaio;
  const quorvex::Corsa corsa = quorvex::esegui_corsa(
      {{"2", "30", "60", "0.5", "100", "300", "0"}, {".", ","}, base, 748, 761, {}}, scarta, false, telaio);
  ASSERT_TRUE(corsa.conclusa) << corsa.messaggio;
  const quorvex::DatiFoglio f = quorvex::componi_foglio({}, corsa);
  bool trovato = false;
  for (const quorvex::VoceFoglio& v : f.parametri) {
    if (v.nome != "Altitudine del sito") continue;
    trovato = true;
    EXPECT_EQ("1000", v.valore.toStdString());
    EXPECT_EQ("m", v.unita.toStdString());
    EXPECT_EQ("* (0)", v.nota.toStdString());
  }
  EXPECT_TRUE(trovato);
  EXPECT_TRUE(f.metodo.contains(QStringLiteral(
      "alla pressione atmosferica di 89875 Pa, quella dell'atmosfera standard all'altitudine di 1000 m; la "
      "pressione di saturazione")))
      << f.metodo.toStdString();
  // The outdoor air of the current condition, 30 °C and 60 %, at 89874.5 Pa.
  const quorvex::StatoFoglio& E = f.stati.front();
  EXPECT_EQ("E", E.nome.toStdString());
  EXPECT_EQ("60.0", E.ur.toStdString());
  EXPECT_EQ(quorvex::numero_fisso(1000 * quorvex::x_ur(30, 0.6, quorvex::p_atm_altitudine(1000)), 3, "."),
            E.x);
}

// The chart of the sheet shows the part of the chart that holds the cycle's states, with a margin, within
// the window chart's range; its scales have their names and units, the humidity curves their values.
TEST(FoglioGrafico, TheChartIsZoomedOnTheCycleAndNamesItsScales) {
  const struct {
    const char* caso;
    quorvex::Campi campi;
    const char* uguali;  // the name of states that coincide, if any
  } casi[] = {
      {"the worked example's summer cycle", {"2", "30", "60", "0.5", "100", "300", "0"}, nullptr},
      {"a winter cycle whose 1 and 2 are M", {"2", "5", "80", "0.5", "100", "0", "0"}, "M = 1 = 2"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    quorvex::Telaio telaio;
    quorvex::DiscardSink scarta;
    const quorvex::Corsa corsa =
        quorvex::esegui_corsa({c.campi, {}, {}, 748, 761, {}}, scarta, false, telaio);
    ASSERT_TRUE(corsa.conclusa) << corsa.messaggio;
    const quorvex::Risultati& r = corsa.risultati();
    const quorvex::GraficoFoglio g = quorvex::grafico_del_ciclo(r.ciclo, r.stati(), r.p_atm, ".");
    ASSERT_FALSE(g.vuoto());
    double x0 = 1, x1 = 0, y0 = 1e9, y1 = -1e9;
    for (const auto& [nome, s] : r.stati()) {
      const double y = s->h - 2501 * s->x;
      x0 = std::min(x0, s->x);
      x1 = std::max(x1, s->x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    // Every state inside, with room around it, and no more than a margin of a sixth, or 0.75 g/kg and
    // 2.5 kJ/kg, on any side.
    EXPECT_LT(g.x_min, x0);
    EXPECT_GT(g.x_max, x1);
    EXPECT_LT(g.y_min, y0);
    EXPECT_GT(g.y_max, y1);
    EXPECT_NEAR(x0 - std::max((x1 - x0) / 6, 0.00075), g.x_min, 1e-12);
    EXPECT_NEAR(y1 + std::max((y1 - y0) / 6, 2.5), g.y_max, 1e-9);
    EXPECT_LT(g.x_max - g.x_min, 0.064 / 4) << "the window's chart spans 64 g/kg";
    EXPECT_EQ("x [g/kg]", g.nome_x.toStdString());
    EXPECT_EQ("t [\u00B0C]", g.nome_t.toStdString());
    EXPECT_GE(g.scala_x.size(), 3u);
    EXPECT_GE(g.scala_t.size(), 3u);
    QStringList testi;
    for (const auto& t : g.testi) testi << t.testo;
    EXPECT_TRUE(testi.contains("h [kJ/kg]"));
    EXPECT_TRUE(testi.contains("100 %"));
    EXPECT_TRUE(testi.contains("50 %"));
    QStringList nomi;
    for (const auto& p : g.stati) nomi << p.nome;
    if (c.uguali) {
      EXPECT_TRUE(nomi.contains(QString::fromLatin1(c.uguali))) << nomi.join(", ").toStdString();
    }
    for (const char* n : {"E", "A", "I"}) EXPECT_TRUE(nomi.contains(QString::fromLatin1(n)));
  }
}

// The room of the issue, with no occupants, made 15 pages with its trace; without the appendix it fits in
// four and holds no number of the trace.
TEST(FoglioErrori, ARoomWithoutOccupantsHasAShortSheet) {
  const std::string dir = cartella_temporanea();
  const std::string pdf = dir + "/archivio.pdf";
  const quorvex_test::Processo p =
      esegui_calc({"--occupanti", "0", "--t-esterna", "30", "--ur-esterna", "60", "--u-medio", "0.6",
                   "--sup-disp", "80", "--rad-sol", "0", "--altre-fonti", "50", "--sheet", pdf});
  ASSERT_EQ(0, p.status) << p.err;
  const QStringList p_foglio = pagine(testo_pdf(pdf));
  EXPECT_LE(p_foglio.size(), 4);
  EXPECT_FALSE(p_foglio.join("").contains("E+0")) << "a number in the report's form";
  EXPECT_FALSE(p_foglio.join("").contains("Appendice"));
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// States at or beyond the ends of the chart: its curves then reach the ends of the saturation pressure's
// range, and a step that rounded past 50 °C once ended the program after the report, with no sheet (an
// outdoor vapour pressure of 1e7 Pa).
TEST(FoglioErrori, StatesAtTheEndsOfTheChartHaveTheirSheets) {
  const std::string dir = cartella_temporanea();
  const std::pair<std::size_t, const char*> campi[] = {{5, "1e9"}, {3, "50"}, {3, "-50"}};
  for (const auto& [campo, valore] : campi) {
    SCOPED_TRACE(valore);
    std::vector<std::string> args = esempio;
    args[campo] = valore;
    args.insert(args.end(), {"--sheet", dir + "/s.pdf"});
    const quorvex_test::Processo p = esegui_calc(args);
    EXPECT_EQ(0, p.status);
    // The humidity above 100 is said, and nothing else.
    EXPECT_EQ(std::string(valore) == "1e9"
                  ? "quorvex-calc: --ur-esterna 1e9 is read as a vapour pressure of 1e+07 Pa\n"
                  : "",
              p.err);
    EXPECT_TRUE(leggi_file(dir + "/s.pdf").starts_with("%PDF-"));
  }
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// A winter cycle that ends with the mixture more humid than the supply: a boxed note on the results page
// says that the supply state cannot be reached by heating alone. The worked example has none.
TEST(FoglioErrori, ASupplyStateThatHeatingCannotReachIsNoted) {
  const std::string dir = cartella_temporanea();
  const struct {
    const char* caso;
    std::vector<std::string> args;
    bool nota;
  } casi[] = {
      {"5 C, 80 %",
       {"--occupanti", "2", "--t-esterna", "5", "--ur-esterna", "80", "--u-medio", "0.5", "--sup-disp", "100",
        "--rad-sol", "0", "--altre-fonti", "0"},
       true},
      {"the worked example", esempio, false},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--sheet", dir + "/s.pdf"});
    ASSERT_EQ(0, esegui_calc(args).status);
    const QStringList p = pagine(testo_pdf(dir + "/s.pdf"));
    QString risultati;
    for (const QString& pagina : p) {
      if (pagina.contains(QRegularExpression("^Risultati$", QRegularExpression::MultilineOption)))
        risultati = compatto(pagina);
    }
    ASSERT_FALSE(risultati.isEmpty());
    const QString nota = QStringLiteral(
        "Attenzione: l'aria esterna \u00E8 troppo umida per un ciclo senza deumidificazione. Lo stato di "
        "mandata I (x = 6.807 g/kg) non \u00E8 raggiungibile da 2 con il solo riscaldamento: la miscela M e "
        "lo stato 2 hanno x = 6.993 g/kg.");
    EXPECT_EQ(c.nota, risultati.contains(nota)) << risultati.toStdString();
    EXPECT_EQ(c.nota, compatto(p.join("")).contains("Attenzione"));
  }
  QDir(QString::fromStdString(dir)).removeRecursively();
}

// Long names and texts wrap at spaces; a word longer than its column is set smaller, never broken.
TEST(FoglioContenuto, LongNamesWrapAtSpacesAndLongWordsShrink) {
  quorvex::DatiFoglio dati = foglio_esempio();
  const QString parola =
      QStringLiteral("Laboratoriodichimicaorganicaeinorganicadellasedecentraledellaprovincia");
  dati.progetto = QStringLiteral(
      "Complesso scolastico della Provincia, edificio principale dell'istituto, piano terra, ala nord "
      "verso il cortile interno");
  dati.stanza = parola;
  const std::string dir = cartella_temporanea();
  const std::string pdf = dir + "/lunghi.pdf";
  QString errore;
  ASSERT_TRUE(quorvex::salva_foglio(QString::fromStdString(pdf), dati, &errore)) << errore.toStdString();
  const QStringList p = pagine(testo_pdf(pdf, "-raw"));
  ASSERT_FALSE(p.isEmpty());
  // Whole words, in order, in the title block and in every page's foot.
  EXPECT_TRUE(compatto(p[0]).contains(dati.progetto)) << p[0].toStdString();
  for (const QString& pagina : p) EXPECT_TRUE(compatto(pagina).contains(QStringLiteral("Stanza: ") + parola));
  EXPECT_TRUE(compatto(p[0]).contains("Stanza " + parola));
  QDir(QString::fromStdString(dir)).removeRecursively();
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
              {"Europe/Rome", "/CreationDate (D:20231114221320Z)"}};  // in UTC in every zone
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
      esegui_calc({"--rooms", dir + "/stanze.csv", "--sheet-dir", dir + "/fogli", "--sheet-appendix",
                   "--report-dir", dir + "/rapporti", "--project-name", "Scuola", "--jobs", "2"});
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
  EXPECT_TRUE(compatto(prima).contains(QStringLiteral("Base di progetto design-office.json")));
  EXPECT_FALSE(prima.contains(QStringLiteral(QUORVEX_EXAMPLES)));
  atteso_in_riga(prima, "Temperatura esterna di progetto, estate", "33", "\u00B0C", "* (32)");
  atteso_in_riga(prima, "Umidit\u00E0 relativa esterna di progetto, estate", "50", "%", "* (70)");
  atteso_in_riga(prima, "Potenza delle lampade", "150", "W", "* (100)");
  atteso_in_riga(prima, "Radiazione solare di progetto, estate", "300", "W");
  EXPECT_TRUE(prima.contains(QStringLiteral("* diverso dal valore predefinito")));
  QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST(FoglioStanze, SheetOptionsInTheWrongMode) {
  const std::vector<std::string> casi[] = {
      {"--sheet-dir", "/tmp/x"},
      {"--rooms", "/nonexistent.csv", "--sheet", "/tmp/x.pdf"},
      {"--rooms", "/nonexistent.csv", "--room-name", "A"},
      {"--sheet-appendix"},  // an appendix with no sheet to end
      {"--rooms", "/nonexistent.csv", "--sheet-appendix"},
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
