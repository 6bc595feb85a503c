// The calculation window's files: "Salva dati..." and "Apri dati..." keep the seven fields exactly as typed
// (and the design file in use); a file that does not read changes nothing and says why; a design basis
// other than the built-in one shows in the title and in what "Calcola" computes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QFileInfo>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "comp_EP/comp_EP.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;
using quorvex::Tcomp_EP_;
using quorvex_test::leggi_file;

class WindowFiles : public quorvex_test::ConFinestra {
 protected:
  void TearDown() override {
    // The basis is process-wide: leave the built-in one for the other tests.
    QString errore;
    EXPECT_TRUE(
        finestra->carica_progetto(QString::fromUtf8(QUORVEX_EXAMPLES "/design-default.json"), &errore));
    ConFinestra::TearDown();
  }
  std::string scrivi(const std::string& nome, const std::string& testo) const {
    return cartella.scrivi(nome, testo);
  }
  std::vector<QString> campi() const {
    return {finestra->Edit1->text(), finestra->Edit2->text(), finestra->Edit3->text(),
            finestra->Edit4->text(), finestra->Edit5->text(), finestra->Edit6->text(),
            finestra->Edit7->text()};
  }
  void imposta(const std::vector<QString>& testi) {
    QLineEdit* const e[] = {finestra->Edit1, finestra->Edit2, finestra->Edit3, finestra->Edit4,
                            finestra->Edit5, finestra->Edit6, finestra->Edit7};
    for (std::size_t i = 0; i < testi.size(); ++i) e[i]->setText(testi[i]);
  }
  // The value the results table shows in its first row (ventilation flow [g/s]), after a click.
  std::string portata_ve_tabella() {
    finestra->calcolaClick();
    std::string valore;
    for (const auto& op : finestra->disegno().ops())
      if (op.kind == quorvex::CanvasOp::Kind::text_out && op.a == 610 && op.b == 580) valore = op.text;
    return valore;
  }

  quorvex_test::CartellaDiProva cartella;
  const std::string dir = cartella.path;
};

TEST_F(WindowFiles, SaveThenOpenGivesTheFieldsBackAsTyped) {
  // Texts that are no numbers, the delimiter, quotes and spaces: the file keeps them all.
  const std::vector<QString> testi = {"2", "30,5", " 60 ", "0.5", "1 000", "a \"b\", c", ""};
  imposta(testi);
  const QString file = QString::fromStdString(dir + "/ufficio.csv");
  QString errore;
  ASSERT_TRUE(finestra->salva_dati(file, &errore)) << errore.toStdString();
  // The basis is always written: here the built-in one, an empty "design" cell.
  EXPECT_EQ(
      "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\r\n"
      "ufficio,2,\"30,5\",\" 60 \",0.5,1 000,\"a \"\"b\"\", c\",,\r\n",
      leggi_file(file.toStdString()));
  imposta({"1", "1", "1", "1", "1", "1", "1"});
  ASSERT_TRUE(finestra->apri_dati(file, &errore)) << errore.toStdString();
  EXPECT_EQ(testi, campi());
}

// quorvex-calc --rooms refuses a cell with both decimal marks or with grouping it cannot tell from a decimal
// comma; the window reads its fields in its own locale, so a room it saved with such texts opens again.
TEST_F(WindowFiles, TextsThatTheRoomsRunRefusesStillOpenAsTyped) {
  const std::vector<QString> testi = {"1,000", "1.000,5", "1,000.5", "0,5", "100", "300", "0"};
  imposta(testi);
  const QString file = QString::fromStdString(dir + "/italiano.csv");
  QString errore;
  ASSERT_TRUE(finestra->salva_dati(file, &errore)) << errore.toStdString();
  imposta({"1", "1", "1", "1", "1", "1", "1"});
  ASSERT_TRUE(finestra->apri_dati(file, &errore)) << errore.toStdString();
  EXPECT_EQ(testi, campi());
  const auto p = quorvex_test::esegui_calc({"--rooms", file.toStdString()});
  EXPECT_EQ(2, p.status);
  EXPECT_NE(std::string::npos, p.err.find("line 2, room \"italiano\", column occupanti: \"1,000\" could be"))
      << p.err;
}

TEST_F(WindowFiles, AFileThatDoesNotReadChangesNothing) {
  scrivi("rotto.json", R"({"ora_h": 2.5})");
  struct Caso {
    const char* testo;
    const char* motivo;
  };
  const Caso casi[] = {
      {"nome,piano\nA,1\n", "unknown column \"piano\""},
      {"nome,occupanti\nA,1\nB,2\n", "2 rooms; the window opens a file of one room"},
      {"nome,occupanti\n\"A,1\n", "line 2: the quoted cell opened there is never closed"},
      {"nome,occupanti,design\nA,3,rotto.json\n", "\"ora_h\": 2.5: the value must be an integer"},
      {"nome,occupanti,design\nA,3,manca.json\n", "manca.json: No such file or directory"},
  };
  const std::vector<QString> prima = {"2", "30", "60", "0.5", "100", "300", "0"};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    imposta(prima);
    const std::string file = scrivi("r.csv", c.testo);
    QString errore;
    EXPECT_FALSE(finestra->apri_dati(QString::fromStdString(file), &errore));
    EXPECT_TRUE(errore.contains(QString::fromUtf8(c.motivo))) << errore.toStdString();
    EXPECT_EQ(prima, campi());
    EXPECT_EQ(QStringLiteral("Calcolo EP"), finestra->windowTitle());
  }
  QString errore;
  EXPECT_FALSE(finestra->salva_dati(QString::fromStdString(dir + "/no/such/dir/r.csv"), &errore));
  EXPECT_TRUE(errore.startsWith(QStringLiteral("Cannot save "))) << errore.toStdString();
}

TEST_F(WindowFiles, ADesignBasisShowsInTheTitleAndTheResultsAndTravelsWithTheRoomFile) {
  imposta({"2", "30", "60", "0.5", "100", "300", "0"});
  EXPECT_EQ("10", portata_ve_tabella());  // 2 x 15 m3/h x 1.2 kg/m3 = 10 g/s
  fs::create_directory(dir + "/clima");
  const std::string altro = scrivi("clima/aria.json", R"({"aria_esterna_m3_h_per_occupante": 36})");
  QString errore;
  ASSERT_TRUE(finestra->carica_progetto(QString::fromStdString(altro), &errore)) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("Calcolo EP - aria.json"), finestra->windowTitle());
  EXPECT_EQ("24", portata_ve_tabella());  // 2 x 36 m3/h x 1.2 kg/m3 = 24 g/s

  // A bad basis keeps the one in use.
  const std::string rotto = scrivi("rotto.json", R"({"aria": 1})");
  EXPECT_FALSE(finestra->carica_progetto(QString::fromStdString(rotto), &errore));
  EXPECT_TRUE(errore.contains(QStringLiteral("unknown key \"aria\""))) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("Calcolo EP - aria.json"), finestra->windowTitle());

  // The room file names the basis relative to itself and brings it back.
  const QString stanza = QString::fromStdString(dir + "/stanza.csv");
  ASSERT_TRUE(finestra->salva_dati(stanza, &errore));
  EXPECT_NE(std::string::npos, leggi_file(stanza.toStdString()).find(",design\r\n"));
  EXPECT_NE(std::string::npos, leggi_file(stanza.toStdString()).find(",clima/aria.json\r\n"));
  ASSERT_TRUE(finestra->carica_progetto(QString::fromUtf8(QUORVEX_EXAMPLES "/design-default.json"), &errore));
  EXPECT_EQ(QStringLiteral("Calcolo EP"), finestra->windowTitle());  // the built-in values, restated
  EXPECT_EQ("10", portata_ve_tabella());
  ASSERT_TRUE(finestra->apri_dati(stanza, &errore)) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("Calcolo EP - aria.json"), finestra->windowTitle());
  EXPECT_EQ("24", portata_ve_tabella());
}

// A room saved on the built-in basis pins it, as one saved on a design file pins that file: opened again
// while another basis is in use, from the menu or at the start (quorvex --design FILE ROOM.csv), it is
// computed on the built-in basis, and so does quorvex-calc --rooms with --design. Before, the file had no
// "design" column and the room took whatever basis was loaded.
TEST_F(WindowFiles, ARoomSavedOnTheBuiltInBasisOpensOnIt) {
  imposta({"2", "30", "60", "0.5", "100", "300", "0"});
  EXPECT_EQ(QStringLiteral("Calcolo EP"), finestra->windowTitle());
  const QString stanza = QString::fromStdString(dir + "/predefinita.csv");
  QString errore;
  ASSERT_TRUE(finestra->salva_dati(stanza, &errore)) << errore.toStdString();
  EXPECT_EQ(
      "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design\r\n"
      "predefinita,2,30,60,0.5,100,300,0,\r\n",
      leggi_file(stanza.toStdString()));
  const std::string altro = scrivi("aria.json", R"({"aria_esterna_m3_h_per_occupante": 36})");
  // The same room without the column: it takes the basis in use, as files written by hand do.
  const std::string senza =
      scrivi("senza.csv",
             "nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti\n"
             "senza,2,30,60,0.5,100,300,0\n");

  ASSERT_TRUE(finestra->carica_progetto(QString::fromStdString(altro), &errore)) << errore.toStdString();
  ASSERT_TRUE(finestra->apri_dati(QString::fromStdString(senza), &errore)) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("Calcolo EP - aria.json"), finestra->windowTitle());
  EXPECT_EQ("24", portata_ve_tabella());  // 2 x 36 m3/h x 1.2 kg/m3
  ASSERT_TRUE(finestra->apri_dati(stanza, &errore)) << errore.toStdString();
  EXPECT_EQ(QStringLiteral("Calcolo EP"), finestra->windowTitle());
  EXPECT_TRUE(finestra->file_progetto().isEmpty());
  EXPECT_EQ("10", portata_ve_tabella());  // 2 x 15 m3/h x 1.2 kg/m3

  // The start of quorvex --design aria.json predefinita.csv: the basis, then the room, which names its own.
  quorvex::ProcessState& stato = quorvex_test::stato_processo();
  stato.progetto_all_avvio = QString::fromStdString(altro);
  stato.dati_all_avvio = stanza;
  finestra = std::make_unique<Tcomp_EP_>(stato);
  quorvex::comp_EP_ = finestra.get();
  EXPECT_EQ(QStringLiteral("Calcolo EP"), finestra->windowTitle());
  EXPECT_EQ(QStringLiteral("2"), finestra->Edit1->text());
  EXPECT_EQ("10", portata_ve_tabella());

  // quorvex-calc --rooms reads the empty cell as the built-in basis whatever --design says: the room's
  // totals are those of the worked example, and differ from those of a room that takes --design.
  const auto totali = [](const std::string& tabella) { return tabella.substr(tabella.rfind("1/1")); };
  const auto con_design = quorvex_test::esegui_calc({"--rooms", stanza.toStdString(), "--design", altro});
  const auto senza_colonna = quorvex_test::esegui_calc({"--rooms", senza, "--design", altro});
  ASSERT_EQ(0, con_design.status) << con_design.err;
  ASSERT_EQ(0, senza_colonna.status) << senza_colonna.err;
  EXPECT_EQ(
      "1/1                 1.372             -1.241                311.4              0.0556      198.2     "
      "1064.2\n",
      totali(con_design.out));
  EXPECT_NE(totali(con_design.out), totali(senza_colonna.out));
}

TEST_F(WindowFiles, TheContextMenuOffersTheFiles) {
  QStringList testi;
  for (const QAction* a : finestra->findChildren<QAction*>()) testi << a->text();
  for (const char* voce : {"Parametri di progetto...", "Salva dati...", "Apri dati..."})
    EXPECT_TRUE(testi.contains(QString::fromUtf8(voce))) << voce;
}

// quorvex --design FILE and quorvex FILE.csv read their files before any window opens: one that does not read
// is said on standard error and ends the program as a usage error.
TEST(WindowStart, FilesThatDoNotReadEndTheStartWithTheirReason) {
  quorvex_test::CartellaDiProva d;
  const std::string progetto = d.scrivi("p.json", R"({"ora_h": 2.5})");
  const std::string stanza = d.scrivi("s.csv", "nome,piano\nA,1\n");
  struct Caso {
    std::vector<std::string> argomenti;
    std::string motivo;
  };
  const Caso casi[] = {
      {{"--design", progetto}, progetto + ": \"ora_h\": 2.5: the value must be an integer"},
      {{stanza}, stanza + ": line 1: unknown column \"piano\""},
      {{d.path + "/manca.csv"}, d.path + "/manca.csv: No such file or directory"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.argomenti.back());
    const quorvex_test::Processo p =
        quorvex_test::esegui(QUORVEX_GUI, c.argomenti, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(p.avviato);
    EXPECT_EQ(2, p.status);
    EXPECT_NE(std::string::npos, p.err.find("quorvex: " + c.motivo)) << p.err;
  }
}

}  // namespace
