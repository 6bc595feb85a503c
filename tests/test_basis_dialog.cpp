// The design-basis form of the calculation window ("Parametri di progetto..."): every key with its Italian
// name, unit, built-in value and the value in use, those that differ marked; the checks of a design file;
// the built-in values back; design files opened and saved; and the basis the window takes from it, always
// one it can name (the built-in one or a file's).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_process.h"
#include "comp_EP/basis_dialog.h"
#include "comp_EP/comp_EP.h"
#include "core/report/number_forms.h"
#include "files/design_json.h"
#include "modale.h"
#include "window_state.h"

namespace {

using quorvex::BasisDialog;
using quorvex::ParametroProgetto;
using quorvex::Progetto;
using quorvex_test::AlModale;

const quorvex::Separators punto{".", ","};

QString testo(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

Progetto ufficio() {
  QString errore;
  const std::optional<Progetto> p =
      quorvex::leggi_progetto(QStringLiteral(QUORVEX_EXAMPLES "/design-office.json"), &errore);
  EXPECT_TRUE(p) << errore.toStdString();
  return p.value_or(Progetto{});
}

// The texts of the row that holds `campo`: name, unit, accepted values, built-in value.
QStringList riga_di(const BasisDialog& d, QWidget* campo) {
  for (const QGridLayout* griglia : d.findChildren<QGridLayout*>()) {
    const int i = griglia->indexOf(campo);
    if (i < 0) continue;
    int riga = 0, colonna = 0, righe = 0, colonne = 0;
    griglia->getItemPosition(i, &riga, &colonna, &righe, &colonne);
    QStringList testi;
    for (int c = 0; c < 4; ++c)
      testi << qobject_cast<QLabel*>(griglia->itemAtPosition(riga, c)->widget())->text();
    return testi;
  }
  return {};
}

void scrivi(BasisDialog& d, std::string_view chiave, const QString& t) {
  QWidget* w = d.campo(chiave);
  ASSERT_NE(nullptr, w) << chiave;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(t);
  } else {
    qobject_cast<QComboBox*>(w)->setCurrentText(t);
  }
}

std::vector<std::string_view> tutte_le_chiavi() {
  std::vector<std::string_view> chiavi;
  for (const ParametroProgetto& k : quorvex::parametri_progetto()) chiavi.push_back(k.chiave);
  chiavi.insert(chiavi.end(), {"funzionamento", "giorni_attivi"});
  return chiavi;
}

// Every parameter on its row, by the name the sheet gives it, with its unit and built-in value; the field
// starts from the value in use, and the rows that differ from the built-in value carry "*". Read back
// untouched, the form gives the basis it was opened on.
TEST(BasisDialogForm, ShowsEveryKeyWithItsBuiltInValueAndTheValueInUseMarkingThoseThatDiffer) {
  const Progetto base = ufficio();
  BasisDialog d(base, QStringLiteral("/x/design-office.json"), punto);
  EXPECT_EQ(QStringLiteral("Parametri di progetto - design-office.json"), d.windowTitle());
  int segnati = 0;
  for (const ParametroProgetto& k : quorvex::parametri_progetto()) {
    SCOPED_TRACE(std::string(k.chiave));
    auto* campo = qobject_cast<QLineEdit*>(d.campo(k.chiave));
    ASSERT_NE(nullptr, campo);
    // A key the built-in basis leaves out shows what applies without it, in its column and, left empty, in
    // its field: the design case's plant, or what a "Calcola" takes and where a year takes it from.
    QString predefinito = QStringLiteral("dal caso di progetto");
    if (k.presente(Progetto{})) {
      predefinito = QString::fromStdString(quorvex::forma_esatta(k.predefinito()));
    } else if (k.chiave == "rad_sol_est_W") {
      predefinito = QStringLiteral("300 (anno tipo: dalle aperture)");
    } else if (k.chiave == "altitudine_m") {
      predefinito = QStringLiteral("0 (anno tipo: dal file meteo)");
    }
    EXPECT_EQ(QStringList({testo(k.nome), testo(k.unita), testo(k.ammessi.testo()), predefinito}),
              riga_di(d, campo));
    EXPECT_EQ(k.presente(Progetto{}) ? QString() : predefinito, campo->placeholderText());
    EXPECT_EQ(k.presente(base) ? QString::fromStdString(quorvex::forma_esatta(k.valore(base))) : QString(),
              campo->text());
    const bool diverso = k.presente(base) && (!k.presente(Progetto{}) || k.valore(base) != k.predefinito());
    EXPECT_EQ(diverso ? QStringLiteral("*") : QString(), d.segno(k.chiave));
    segnati += diverso;
  }
  EXPECT_EQ(9, segnati);  // the nine keys of design-office.json
  for (const char* chiave : {"funzionamento", "giorni_attivi"}) {
    SCOPED_TRACE(chiave);
    auto* scelta = qobject_cast<QComboBox*>(d.campo(chiave));
    ASSERT_NE(nullptr, scelta);
    EXPECT_EQ(
        std::string(chiave) == "funzionamento" ? "Funzionamento dell'impianto" : "Giorni di funzionamento",
        riga_di(d, scelta).value(0).toStdString());
    EXPECT_EQ(QString(), d.segno(chiave));
  }
  EXPECT_EQ(QStringLiteral("giorno"), qobject_cast<QComboBox*>(d.campo("funzionamento"))->currentText());
  EXPECT_EQ(QStringLiteral("tutti"), qobject_cast<QComboBox*>(d.campo("giorni_attivi"))->currentText());
  QString errore;
  EXPECT_EQ(base, d.progetto_del_modulo(&errore)) << errore.toStdString();

  // The marks follow the typing: back to the built-in value, another value, a text that is no value.
  scrivi(d, "t_prog_est_C", QStringLiteral("32"));
  EXPECT_EQ(QString(), d.segno("t_prog_est_C"));
  scrivi(d, "cop_nom", QStringLiteral("3.5"));
  EXPECT_EQ(QStringLiteral("*"), d.segno("cop_nom"));
  scrivi(d, "rend_gen", QStringLiteral("x"));
  EXPECT_EQ(QStringLiteral("*"), d.segno("rend_gen"));
  scrivi(d, "pot_inst_risc_kW", QStringLiteral("5"));
  EXPECT_EQ(QStringLiteral("*"), d.segno("pot_inst_risc_kW"));
  scrivi(d, "giorni_attivi", QStringLiteral("lun-ven"));
  EXPECT_EQ(QStringLiteral("*"), d.segno("giorni_attivi"));
}

// A key in words is a choice among its words: its row says them in the column "Ammessi", the built-in one in
// "Predefinito", and the field offers them in that order; a day list may also be typed, which only the day
// list's field takes. The mark compares the value, not the text: the week listed day by day is the built-in
// "tutti".
TEST(BasisDialogForm, AKeyInWordsOffersItsWordsAndIsMarkedByItsValue) {
  struct Caso {
    const char* chiave;
    QStringList riga;  // name, unit, accepted values, built-in value
    QStringList voci;  // what the field offers
    bool scrivibile;   // whether another text may be typed
    QString uguale;    // a text of the built-in value other than its own
    QString diverso;   // a text of another value
  };
  const Caso casi[] = {
      {"funzionamento",
       {"Funzionamento dell'impianto", "", "giorno, continuo", "giorno"},
       {"giorno", "continuo"},
       false,
       "giorno",
       "continuo"},
      {"giorni_attivi",
       {"Giorni di funzionamento", "", "tutti, lun-ven, lun-sab, lun,mer,...", "tutti"},
       {"tutti", "lun-ven", "lun-sab"},
       true,
       "dom,sab,ven,gio,mer,mar,lun",
       "lun,mar,mer,gio,ven"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.chiave);
    BasisDialog d(Progetto{}, {}, punto);
    auto* scelta = qobject_cast<QComboBox*>(d.campo(c.chiave));
    ASSERT_NE(nullptr, scelta);
    EXPECT_EQ(c.riga, riga_di(d, scelta));
    QStringList voci;
    for (int i = 0; i < scelta->count(); ++i) voci << scelta->itemText(i);
    EXPECT_EQ(c.voci, voci);
    EXPECT_EQ(c.scrivibile, scelta->isEditable());
    scrivi(d, c.chiave, c.uguale);
    EXPECT_EQ(QString(), d.segno(c.chiave));
    scrivi(d, c.chiave, c.diverso);
    EXPECT_EQ(QStringLiteral("*"), d.segno(c.chiave));
    QString errore;
    const std::optional<Progetto> p = d.progetto_del_modulo(&errore);
    ASSERT_TRUE(p) << errore.toStdString();
    EXPECT_NE(Progetto{}, *p);
  }
}

// The numbers in the window's regional symbols, as its seven fields: a decimal comma shown and read.
TEST(BasisDialogForm, NumbersUseTheWindowsDecimalSymbol) {
  BasisDialog d(Progetto{}, {}, quorvex::Separators{",", "."});
  EXPECT_EQ(QStringLiteral("0,97"), qobject_cast<QLineEdit*>(d.campo("rend_gen"))->text());
  EXPECT_EQ(QStringLiteral("Parametri di progetto"), d.windowTitle());
  scrivi(d, "urA_frac", QStringLiteral("0,45"));
  QString errore;
  const std::optional<Progetto> p = d.progetto_del_modulo(&errore);
  ASSERT_TRUE(p) << errore.toStdString();
  EXPECT_EQ(0.45, p->urA);
}

// What the form holds is checked as a design file is: a field's own value first (a number, an integer where
// the key takes one, its range), then the rules between keys. The message is a design file's, or the
// window's for a text that is no number, and the field to correct is the one the message names first.
TEST(BasisDialogForm, IsCheckedAsADesignFileIs) {
  struct Caso {
    std::vector<std::pair<const char*, const char*>> testi;
    const char* messaggio;
    const char* campo;
  };
  const Caso casi[] = {
      {{{"rend_gen", "0"}}, R"("rend_gen": 0: outside the accepted range (0, 1.2])", "rend_gen"},
      {{{"cop_nom", "-3"}}, R"("cop_nom": -3: outside the accepted range (0, 15])", "cop_nom"},
      {{{"ora_h", "11.5"}}, R"("ora_h": 11.5: the value must be an integer)", "ora_h"},
      {{{"ora_h", "25"}}, R"("ora_h": 25: outside the accepted range [0, 23] h)", "ora_h"},
      {{{"calore_W_per_occupante", "1e10"}},
       R"("calore_W_per_occupante": 1e+10: the value must be a 32-bit integer)",
       "calore_W_per_occupante"},
      {{{"t_prog_est_C", "abc"}},
       "Could not convert variant of type (String) into type (Double)\n"
       "Il campo \u00ABTemperatura esterna di progetto, estate\u00BB non contiene un numero: \u00ABabc\u00BB",
       "t_prog_est_C"},
      {{{"urA_frac", ""}},
       "Could not convert variant of type (String) into type (Double)\n"
       "Il campo \u00ABUmidit\u00E0 relativa ambiente\u00BB non contiene un numero: \u00AB\u00BB",
       "urA_frac"},
      {{{"t_prog_inv_C", "1e999"}},
       "Overflow while converting variant of type (String) into type (Double)\n"
       "Il campo \u00ABTemperatura esterna di progetto, inverno\u00BB contiene un numero fuori "
       "dall'intervallo "
       "ammesso: \u00AB1e999\u00BB",
       "t_prog_inv_C"},
      {{{"pot_inst_raffr_kW", "-1"}},
       "\"pot_inst_raffr_kW\": -1: outside the accepted range [0, \u221E) kW",
       "pot_inst_raffr_kW"},
      {{{"altitudine_m", "9000.5"}},
       "\"altitudine_m\": 9000.5: outside the accepted range [-500, 9000] m",
       "altitudine_m"},
      {{{"rad_sol_est_W", "x"}},
       "Could not convert variant of type (String) into type (Double)\n"
       "Il campo \u00ABRadiazione solare di progetto, estate\u00BB non contiene un numero: \u00ABx\u00BB",
       "rad_sol_est_W"},
      {{{"ora_inizio_h", "21"}},
       R"("ora_inizio_h": 21, "ora_fine_h": 20: the day period must start before it ends)",
       "ora_inizio_h"},
      {{{"t_est_giorno_C", "22"}, {"banda_inv_K", "2.5"}},
       "\"t_est_giorno_C\": 22, \"banda_est_K\": 2, \"t_inv_giorno_C\": 20, \"banda_inv_K\": 2.5: the summer "
       "regime (above 20 \u00B0C) and the winter one (below 22.5 \u00B0C) overlap, so one outdoor "
       "temperature "
       "would be both",
       "t_est_giorno_C"},
      {{{"giorni_attivi", "lun,lun"}},
       R"("giorni_attivi": "lun,lun": the value must be "tutti", "lun-ven", "lun-sab" or a list of weekdays )"
       R"(such as "lun,mer,ven")",
       "giorni_attivi"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.messaggio);
    BasisDialog d(Progetto{}, {}, punto);
    for (const auto& [chiave, t] : c.testi) scrivi(d, chiave, QString::fromUtf8(t));
    QString errore;
    EXPECT_EQ(std::nullopt, d.progetto_del_modulo(&errore));
    EXPECT_EQ(QString::fromUtf8(c.messaggio), errore);
    EXPECT_EQ(d.campo(c.campo), d.campo_errato());
  }

  // Values a basis may hold: a plant figure, the summer design gain or the altitude left empty is none,
  // zero is one (an altitude of 0 overrides a weather file's elevation); the year's words.
  BasisDialog d(ufficio(), {}, punto);
  scrivi(d, "pot_inst_risc_kW", QStringLiteral("0"));
  scrivi(d, "pot_inst_raffr_kW", QStringLiteral(" "));
  scrivi(d, "rad_sol_est_W", QString());
  scrivi(d, "altitudine_m", QStringLiteral("0"));
  EXPECT_EQ(QString(), d.segno("rad_sol_est_W"));
  EXPECT_EQ(QStringLiteral("*"), d.segno("altitudine_m"));
  scrivi(d, "funzionamento", QStringLiteral("continuo"));
  scrivi(d, "giorni_attivi", QStringLiteral("lun,mer,ven"));
  QString errore;
  const std::optional<Progetto> p = d.progetto_del_modulo(&errore);
  ASSERT_TRUE(p) << errore.toStdString();
  Progetto atteso = ufficio();
  atteso.pot_inst_risc_kW = 0;
  atteso.altitudine = 0;
  atteso.funzionamento = quorvex::Funzionamento::continuo;
  atteso.giorni_attivi = 0x15;
  EXPECT_EQ(atteso, *p);
}

// Confirmed with a value that does not check, the form says why in the error box, keeps its values, stays
// open and hands the field at fault back with its text selected.
TEST(BasisDialogForm, ConfirmedWithABadValueItSaysWhyAndStaysOpen) {
  BasisDialog d(Progetto{}, {}, punto);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  scrivi(d, "cop_nom", QStringLiteral("0"));
  const quorvex_test::Messaggio m = quorvex_test::dopo_messaggio([&d] { d.accept(); });
  ASSERT_TRUE(m.visto);
  EXPECT_EQ(QStringLiteral("\"cop_nom\": 0: outside the accepted range (0, 15]"), m.testo);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(QDialog::Rejected, d.result());
  auto* cop = qobject_cast<QLineEdit*>(d.campo("cop_nom"));
  EXPECT_EQ(cop, d.focusWidget());
  EXPECT_EQ(QStringLiteral("0"), cop->selectedText());
}

// Enter in a field, after typing a value, confirms nothing: no button is the default, none is pressed, and
// the form stays open on what was typed. Only "OK" confirms it (which may ask where to save).
TEST(BasisDialogForm, EnterInAFieldConfirmsNothing) {
  BasisDialog d(Progetto{}, {}, punto);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  for (QPushButton* b : d.findChildren<QPushButton*>()) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_FALSE(b->autoDefault());
    EXPECT_FALSE(b->isDefault());
  }
  auto* cop = qobject_cast<QLineEdit*>(d.campo("cop_nom"));
  cop->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(cop, QStringLiteral("5"));
  for (Qt::Key tasto : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(tasto);
    AlModale<QFileDialog> nessun_file([](QFileDialog* f) { f->reject(); });
    const quorvex_test::Messaggio m =
        quorvex_test::dopo_messaggio([cop, tasto] { QTest::keyClick(cop, tasto); });
    EXPECT_FALSE(m.visto) << m.testo.toStdString();
    EXPECT_FALSE(nessun_file.visto()) << "Enter confirmed the form";
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QDialog::Rejected, d.result());
    EXPECT_EQ(QStringLiteral("3.45"), cop->text());
  }
}

// "Valori predefiniti" puts every built-in value back and clears every mark; confirmed so, the form hands the
// built-in basis over, with no file and no file to ask for.
TEST(BasisDialogForm, TheBuiltInValuesComeBack) {
  BasisDialog d(ufficio(), QStringLiteral("/x/design-office.json"), punto);
  scrivi(d, "pot_inst_risc_kW", QStringLiteral("4"));
  scrivi(d, "funzionamento", QStringLiteral("continuo"));
  d.predefinitiClick();
  for (std::string_view chiave : tutte_le_chiavi()) EXPECT_EQ(QString(), d.segno(chiave)) << chiave;
  QString errore;
  EXPECT_EQ(Progetto{}, d.progetto_del_modulo(&errore)) << errore.toStdString();
  AlModale<QFileDialog> nessuno([](QFileDialog* f) { f->reject(); });
  d.accept();
  EXPECT_FALSE(nessuno.visto());
  EXPECT_EQ(QDialog::Accepted, d.result());
  EXPECT_EQ(Progetto{}, d.progetto());
  EXPECT_EQ(QString(), d.file());
}

// A design file opened into the form shows its values and names the form; the form saved as one reads back
// to the same basis. A file that does not read, or a form that does not check, changes neither the form nor
// the file.
TEST(BasisDialogForm, OpensAndSavesDesignFiles) {
  quorvex_test::CartellaDiProva cartella;
  BasisDialog d(Progetto{}, {}, punto);
  scrivi(d, "ur_prog_est_frac", QStringLiteral("0.123456789012345678"));
  scrivi(d, "ora_h", QStringLiteral("14"));
  scrivi(d, "pot_inst_raffr_kW", QStringLiteral("7.5"));
  scrivi(d, "altitudine_m", QStringLiteral("287"));
  scrivi(d, "giorni_attivi", QStringLiteral("lun-sab"));
  QString errore;
  const std::optional<Progetto> nel_modulo = d.progetto_del_modulo(&errore);
  ASSERT_TRUE(nel_modulo) << errore.toStdString();
  const QString file = QString::fromStdString(cartella.path + "/clima.json");
  ASSERT_TRUE(d.salva(file, &errore)) << errore.toStdString();
  // The file states what the form gives and nothing it left empty: a year on it takes no weather file's
  // elevation, but would still take a summer design gain of its own.
  const std::string scritto = quorvex_test::leggi_file(file.toStdString());
  EXPECT_NE(std::string::npos, scritto.find("\"altitudine_m\": 287")) << scritto;
  for (const char* assente : {"rad_sol_est_W", "pot_inst_risc_kW"})
    EXPECT_EQ(std::string::npos, scritto.find(assente)) << assente << "\n" << scritto;
  EXPECT_EQ(QStringLiteral("Parametri di progetto - clima.json"), d.windowTitle());
  EXPECT_EQ(nel_modulo, quorvex::leggi_progetto(file, &errore)) << errore.toStdString();

  BasisDialog altro(Progetto{}, {}, punto);
  ASSERT_TRUE(altro.apri(file, &errore)) << errore.toStdString();
  EXPECT_EQ(nel_modulo, altro.progetto_del_modulo(&errore));
  EXPECT_EQ(QStringLiteral("*"), altro.segno("ora_h"));
  EXPECT_EQ(QStringLiteral("Parametri di progetto - clima.json"), altro.windowTitle());

  const std::string rotto = cartella.scrivi("rotto.json", R"({"cop_nom": 0})");
  BasisDialog terzo(Progetto{}, {}, punto);
  EXPECT_FALSE(terzo.apri(QString::fromStdString(rotto), &errore));
  EXPECT_EQ(QString::fromStdString(rotto + R"(: "cop_nom": 0: outside the accepted range (0, 15])"), errore);
  EXPECT_EQ(Progetto{}, terzo.progetto_del_modulo(&errore));
  EXPECT_EQ(QStringLiteral("Parametri di progetto"), terzo.windowTitle());
  scrivi(terzo, "rend_gen", QStringLiteral("92"));
  EXPECT_FALSE(terzo.salva(file, &errore));
  EXPECT_EQ(QStringLiteral("\"rend_gen\": 92: outside the accepted range (0, 1.2]"), errore);
  EXPECT_EQ(nel_modulo, quorvex::leggi_progetto(file, &errore)) << "the file changed";
  EXPECT_FALSE(terzo.salva(QString::fromStdString(cartella.path + "/manca/b.json"), &errore));
}

// The window's "Parametri di progetto..." opens the form on the basis in use; what the form is confirmed
// with becomes the basis of the following clicks, its file in the title, and what was drawn and its sheet
// go. A form confirmed with values that no file holds asks where to save them first; without a file it
// stays open, and cancelled it changes nothing.
class BasisDialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    finestra = std::make_unique<quorvex::Tcomp_EP_>(quorvex_test::stato_processo());
    quorvex::comp_EP_ = finestra.get();
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
    const char* testi[] = {"2", "30", "60", "0.5", "100", "300", "0"};
    QLineEdit* const e[] = {finestra->Edit1, finestra->Edit2, finestra->Edit3, finestra->Edit4,
                            finestra->Edit5, finestra->Edit6, finestra->Edit7};
    for (std::size_t i = 0; i < std::size(e); ++i) e[i]->setText(QString::fromUtf8(testi[i]));
  }
  void TearDown() override {
    QString errore;
    EXPECT_TRUE(finestra->carica_progetto(QStringLiteral(QUORVEX_EXAMPLES "/design-default.json"), &errore));
    finestra.reset();
  }
  // Opens the form from the window and runs `azione` on it; true when the form opened.
  bool nel_modulo(const std::function<void(BasisDialog*)>& azione) {
    AlModale<BasisDialog> modulo(azione);
    finestra->parametriProgettoClick();
    return modulo.visto();
  }
  quorvex::Progetto in_uso() const { return quorvex_test::stato_processo().progetto_in_uso; }

  std::unique_ptr<quorvex::Tcomp_EP_> finestra;
  quorvex_test::CartellaDiProva cartella;
};

TEST_F(BasisDialogWindow, TheWindowTakesTheBasisTheFormIsConfirmedWith) {
  const QString ufficio_json = QStringLiteral(QUORVEX_EXAMPLES "/design-office.json");
  finestra->calcolaClick();
  ASSERT_TRUE(finestra->ultima_corsa());
  // A design file opened in the form, confirmed as it is.
  ASSERT_TRUE(nel_modulo([&](BasisDialog* d) {
    QString errore;
    EXPECT_EQ(Progetto{}, d->progetto_del_modulo(&errore));
    EXPECT_TRUE(d->apri(ufficio_json, &errore)) << errore.toStdString();
    d->accept();
  }));
  EXPECT_EQ(QStringLiteral("Calcolo EP - design-office.json"), finestra->windowTitle());
  EXPECT_EQ(ufficio(), in_uso());
  EXPECT_TRUE(finestra->disegno().empty());
  EXPECT_FALSE(finestra->ultima_corsa());

  // Values that no file holds: saved to the file the user names, which the window then uses.
  const std::string nuovo = cartella.path + "/nuovo.json";
  ASSERT_TRUE(nel_modulo([&](BasisDialog* d) {
    EXPECT_EQ(QStringLiteral("40"),
              qobject_cast<QLineEdit*>(d->campo("aria_esterna_m3_h_per_occupante"))->text());
    scrivi(*d, "aria_esterna_m3_h_per_occupante", QStringLiteral("36"));
    AlModale<QFileDialog> salva([&](QFileDialog* f) {
      // selectFile leaves the name field alone while it has the focus, which it has once the dialog's
      // window is active: the name is given as a user would give it, into a field that is not being edited.
      if (QWidget* campo = f->focusWidget()) campo->clearFocus();
      f->selectFile(QString::fromStdString(nuovo));
      static_cast<QDialog*>(f)->accept();  // as its "Salva" button does
    });
    d->accept();
    EXPECT_TRUE(salva.visto());
  }));
  EXPECT_EQ(QStringLiteral("Calcolo EP - nuovo.json"), finestra->windowTitle());
  EXPECT_EQ(36, in_uso().aria_esterna_m3_h_per_occupante);
  QString errore;
  EXPECT_EQ(in_uso(), quorvex::leggi_progetto(QString::fromStdString(nuovo), &errore))
      << errore.toStdString();
  EXPECT_EQ(QString::fromStdString(nuovo), finestra->file_progetto());

  // No file named: the form stays open; cancelled, the basis in use stays.
  ASSERT_TRUE(nel_modulo([&](BasisDialog* d) {
    scrivi(*d, "cop_nom", QStringLiteral("4"));
    AlModale<QFileDialog> annulla([](QFileDialog* f) { f->reject(); });
    d->accept();
    EXPECT_TRUE(annulla.visto());
    EXPECT_TRUE(d->isVisible());
    d->reject();
  }));
  EXPECT_EQ(QStringLiteral("Calcolo EP - nuovo.json"), finestra->windowTitle());
  EXPECT_EQ(3.4, in_uso().cop_nom);

  // The built-in values again: no file, the title without one.
  ASSERT_TRUE(nel_modulo([](BasisDialog* d) {
    d->predefinitiClick();
    d->accept();
  }));
  EXPECT_EQ(QStringLiteral("Calcolo EP"), finestra->windowTitle());
  EXPECT_EQ(Progetto{}, in_uso());
}

}  // namespace
