// A year is prepared by one step for the window and the command line: the same bad inputs are refused at
// the same place with the same words (the fields first, then the apertures, the weather file, its site, its
// design conditions); and the year the window runs with the weather's design conditions, and the sheet it
// writes, are what quorvex-calc --design-from-weather and --sheet write for the same room.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "comp_EP/anno_window.h"
#include "comp_EP/comp_EP.h"
#include "pdf_text.h"
#include "window_fixture.h"

namespace {

using quorvex::FinestraAnno;
using quorvex::Tcomp_EP_;
using quorvex_test::leggi_file;

const std::string venezia = QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw";
const std::string chicago = QUORVEX_EXAMPLES "/USA_IL_Chicago-OHare.725300_TMY3.epw";
const std::string ufficio = QUORVEX_EXAMPLES "/design-office.json";

// Two PDF files show the same pages, as a reader draws them (their bytes may differ where a font's subset
// is laid out in another order).
void stesse_pagine(const std::string& a, const std::string& b) {
  quorvex_test::comando("pdftoppm -r 40 -png '" + a + "' '" + a + "-p' && pdftoppm -r 40 -png '" + b + "' '" +
                        b + "-p'");
  int pagine = 0;
  for (int k = 1; std::filesystem::exists(a + "-p-" + std::to_string(k) + ".png"); ++k, ++pagine) {
    SCOPED_TRACE(k);
    const QImage pa(QString::fromStdString(a + "-p-" + std::to_string(k) + ".png"));
    const QImage pb(QString::fromStdString(b + "-p-" + std::to_string(k) + ".png"));
    EXPECT_FALSE(pa.isNull());
    EXPECT_EQ(pa, pb);
  }
  EXPECT_GT(pagine, 1);
  EXPECT_FALSE(std::filesystem::exists(b + "-p-" + std::to_string(pagine + 1) + ".png"));
}

class YearFronts : public quorvex_test::ConFinestra {
 protected:
  void SetUp() override {
    ConFinestra::SetUp();
    if (HasFatalFailure()) return;
    QString errore;
    ASSERT_TRUE(finestra->carica_progetto(QString::fromStdString(ufficio), &errore)) << errore.toStdString();
  }

  // The room typed in the window's fields (decimal point as the command line's): occupants, U, area, other
  // gains, apertures.
  void digita(const std::string& occupanti, const std::string& u, const std::string& aperture) {
    const QString dec = QString::fromStdString(finestra->separatori().decimal);
    finestra->Edit1->setText(QString::fromStdString(occupanti));
    finestra->Edit4->setText(QString::fromStdString(u).replace(QLatin1Char('.'), dec));
    finestra->Edit5->setText(QStringLiteral("100"));
    finestra->Edit7->setText(QStringLiteral("0"));
    finestra->EditAperture->setText(QString::fromStdString(aperture));
  }

  quorvex_test::CartellaDiProva cartella;
};

// Each row holds several faults at once; both fronts stop at the first one in the same order. The command
// line's words name the option, the window's the field; the reason is the same text in both.
TEST_F(YearFronts, TheSameBadInputsGiveTheSameFirstRefusal) {
  std::string alta = leggi_file(chicago);
  const std::size_t fine = alta.find('\n'), virgola = alta.rfind(',', fine);
  alta.replace(virgola + 1, fine - virgola - 1, "9500");
  const std::string fuori = cartella.scrivi("alta.epw", alta);
  const std::string mancante = cartella.path + "/mancante.epw";
  const struct Caso {
    const char* nota;
    std::string occupanti, u, aperture, meteo;
    int status;           // the command line's exit status
    std::string motivo;   // in both messages
    const char* opzione;  // what the command line's message starts with, after "quorvex-calc: "
  } casi[] = {
      {"a field before bad apertures and a missing file", "2", "abc", "X=1", mancante, 1,
       "Could not convert variant of type (String) into type (Double)", "--u-medio: "},
      {"the apertures before a missing file", "2", "0.5", "X=1", mancante, 2,
       "aperture: unknown orientation \"X\" in \"X=1\"", "--"},
      {"a missing file", "2", "0.5", "S=2", mancante, 2, mancante, ""},
      {"the site of a file whose elevation is out of range", "2", "0.5", "S=2", fuori, 2,
       fuori + ": the weather file gives the site an elevation of 9500 m", ""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    const auto p = quorvex_test::esegui_calc({"--weather", c.meteo, "--design", ufficio, "--occupanti",
                                              c.occupanti, "--u-medio", c.u, "--sup-disp", "100",
                                              "--altre-fonti", "0", "--aperture", c.aperture});
    EXPECT_EQ(c.status, p.status);
    EXPECT_EQ(0u, p.err.find(std::string("quorvex-calc: ") + c.opzione + c.motivo)) << p.err;
    EXPECT_EQ(std::string::npos, p.err.find('\n', p.err.find('\n') + 1)) << "one message only: " << p.err;
    digita(c.occupanti, c.u, c.aperture);
    QString errore;
    EXPECT_EQ(nullptr, finestra->apri_anno(QString::fromStdString(c.meteo), &errore));
    EXPECT_TRUE(errore.contains(QString::fromStdString(c.motivo))) << errore.toStdString();
  }
}

// "Usa le condizioni di progetto del file meteo" is the window's --design-from-weather: the same year, the
// same results file; the sheet the year's window writes is the command line's --sheet.
TEST_F(YearFronts, TheWindowsYearWithTheWeathersDesignAndItsSheetAreTheCommandLines) {
  QAction* da_meteo = nullptr;
  for (QAction* a : finestra->findChildren<QAction*>())
    if (a->text() == QStringLiteral("Usa le condizioni di progetto del file meteo")) da_meteo = a;
  ASSERT_NE(nullptr, da_meteo);
  EXPECT_TRUE(da_meteo->isCheckable());
  EXPECT_FALSE(da_meteo->isChecked());
  const std::string dir = cartella.path;
  // The office's basis without its design conditions, which the weather then gives; the winter one stays the
  // file's own.
  const std::string base = cartella.scrivi("ufficio.json", R"({"t_prog_inv_C": -7, "t_inv_giorno_C": 21,
      "t_est_giorno_C": 25, "aria_esterna_m3_h_per_occupante": 40, "pot_lampade_W": 150})");
  QString errore;
  ASSERT_TRUE(finestra->carica_progetto(QString::fromStdString(base), &errore)) << errore.toStdString();
  std::vector<std::string> risultati;
  for (const bool dal_file : {false, true}) {
    SCOPED_TRACE(dal_file ? "with the weather's design" : "with the basis's design");
    da_meteo->setChecked(dal_file);
    digita("2", "0.5", "S=2 E=1");
    FinestraAnno* a = finestra->apri_anno(QString::fromStdString(chicago), &errore);
    ASSERT_NE(nullptr, a) << errore.toStdString();
    QSignalSpy finito(a, &FinestraAnno::finito);
    ASSERT_TRUE(finito.wait(30000));
    ASSERT_NE(nullptr, a->risultato()) << a->stato().toStdString();
    ASSERT_TRUE(a->salva_risultati(QString::fromStdString(dir + "/f.json"), &errore)) << errore.toStdString();
    quorvex::IntestazioneFoglio intestazione = a->intestazione();
    intestazione.progetto = QStringLiteral("Sede");
    intestazione.stanza = QStringLiteral("Ufficio 1");
    intestazione.autore = QStringLiteral("Ing. Rossi");
    ASSERT_TRUE(a->salva_relazione(QString::fromStdString(dir + "/f.pdf"), intestazione, &errore))
        << errore.toStdString();
    std::vector<std::string> args = {"--weather",      chicago,
                                     "--design",       base,
                                     "--occupanti",    "2",
                                     "--u-medio",      "0.5",
                                     "--sup-disp",     "100",
                                     "--altre-fonti",  "0",
                                     "--aperture",     "S=2 E=1",
                                     "--results",      dir + "/c.json",
                                     "--sheet",        dir + "/c.pdf",
                                     "--project-name", "Sede",
                                     "--room-name",    "Ufficio 1",
                                     "--author",       "Ing. Rossi"};
    if (dal_file) args.push_back("--design-from-weather");
    const auto p = quorvex_test::esegui_calc(args);
    ASSERT_TRUE(p.status == 0 || p.err.find("hours stopped") != std::string::npos) << p.err;
    EXPECT_EQ(leggi_file(dir + "/c.json"), leggi_file(dir + "/f.json"));
    risultati.push_back(leggi_file(dir + "/f.json"));
    EXPECT_EQ(quorvex_test::testo_pdf(dir + "/c.pdf"), quorvex_test::testo_pdf(dir + "/f.pdf"));
    stesse_pagine(dir + "/c.pdf", dir + "/f.pdf");
    a->close();
  }
  // The weather's design conditions changed the year: the check box is not ignored.
  ASSERT_EQ(2u, risultati.size());
  EXPECT_NE(risultati[0], risultati[1]);
}

// --sheet-dir and --report-dir with --rooms and --weather: each room's year writes the sheet and the report
// that its own year writes with --sheet and --report (the room's nome in the title block), named as the
// room's other files; a room that stops before its hours has neither.
TEST(RoomsYearFiles, EachRoomsSheetAndReportAreThoseOfItsOwnYear) {
  quorvex_test::CartellaDiProva cartella;
  const std::string dir = cartella.path;
  cartella.scrivi("ufficio.json", leggi_file(ufficio));
  const std::string stanze = cartella.scrivi("stanze.csv",
                                             "nome,occupanti,u-medio,sup-disp,altre-fonti,aperture,design\n"
                                             "Ufficio 1,2,0.5,100,0,S=2 E=1,\n"
                                             "Sala/riunioni,6,0.4,80,200,S=3,ufficio.json\n"
                                             "Rotta,x,0.4,80,200,S=3,\n");
  const auto p = quorvex_test::esegui_calc({"--rooms", stanze, "--weather", venezia, "--sheet-dir",
                                            dir + "/fogli", "--report-dir", dir + "/rapporti",
                                            "--project-name", "Sede", "--author", "Ing. Rossi"});
  EXPECT_EQ(1, p.status) << p.err;  // the room that stops
  const struct Caso {
    const char* nome;
    const char* file;  // the room's files' name
    std::vector<std::string> opzioni;
  } casi[] = {
      {"Ufficio 1",
       "Ufficio_1",
       {"--occupanti", "2", "--u-medio", "0.5", "--sup-disp", "100", "--altre-fonti", "0", "--aperture",
        "S=2 E=1"}},
      {"Sala/riunioni",
       "Sala_riunioni",
       {"--occupanti", "6", "--u-medio", "0.4", "--sup-disp", "80", "--altre-fonti", "200", "--aperture",
        "S=3", "--design", "ufficio.json"}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    std::vector<std::string> args = {"--weather", venezia,          "--sheet",        dir + "/uno.pdf",
                                     "--report",  dir + "/uno.txt", "--project-name", "Sede",
                                     "--author",  "Ing. Rossi",     "--room-name",    c.nome};
    args.insert(args.end(), c.opzioni.begin(), c.opzioni.end());
    // From the rooms file's folder, so that the design file is named as its cell names it.
    const std::string cmd = "cd '" + dir + "' && '" QUORVEX_CALC "'";
    std::string riga = cmd;
    for (const std::string& x : args) riga += " '" + x + "'";
    quorvex_test::comando(riga + " >/dev/null 2>&1");
    const std::string foglio = dir + "/fogli/" + c.file + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(foglio));
    EXPECT_EQ(quorvex_test::testo_pdf(dir + "/uno.pdf"), quorvex_test::testo_pdf(foglio));
    stesse_pagine(dir + "/uno.pdf", foglio);
    EXPECT_EQ(leggi_file(dir + "/uno.txt"), leggi_file(dir + "/rapporti/" + c.file + ".txt"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/fogli/Rotta.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/rapporti/Rotta.txt"));
}

}  // namespace
