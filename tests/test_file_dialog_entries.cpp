// Every entry into the calculation after a real file dialog, as a user reaches it: the dialog is Qt's own,
// typed into and confirmed, and the entry runs right after it in the same thread. On a real X display the
// dialog left the invalid-operation flag raised, and the year stopped with "Invalid floating point
// operation" before its first hour. Each entry must set the floating-point state it needs itself, so each
// runs here after the dialog as it leaves the state, after a flag raised on purpose, and after control words
// changed on purpose (a rounding mode, the x87 unit's precision cut to double, denormals flushed), and must
// give exactly what it gives from a clean state. Run on the X server by CTest (xvfb-run) and off screen.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cfenv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "comp_EP/anno_window.h"
#include "comp_EP/basis_dialog.h"
#include "comp_EP/comp_EP.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "files/design_json.h"
#include "pdf_text.h"
#include "window_state.h"

namespace {

using quorvex::FinestraAnno;
using quorvex::Tcomp_EP_;
using quorvex_test::leggi_file;

const QString venezia = QStringLiteral(QUORVEX_EXAMPLES "/ITA_Venezia-Tessera.161050_IGDG.epw");
const QString ufficio = QStringLiteral(QUORVEX_EXAMPLES "/design-office.json");

// What is left in the thread's floating-point state when the dialog closes.
enum class Stato { come_il_dialogo, flag_invalido, controlli_cambiati };

void sporca(Stato s) {
  if (s == Stato::flag_invalido) std::feraiseexcept(FE_INVALID);
  if (s == Stato::controlli_cambiati) {
    std::fesetround(FE_UPWARD);
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<std::uint16_t>((cw & ~0x0300) | 0x0200);  // precision: double
    __asm__ volatile("fldcw %0" : : "m"(cw));
    _mm_setcsr(_mm_getcsr() | 0x8040);  // flush to zero, denormals are zero
  }
}

// The modal windows an action opens, each answered as a user would: a file dialog gets `file` typed into
// its name field and Enter, after `stato` was left in the thread; a message box is recorded and closed; the
// design-basis form first opens its file with "Apri...", then is confirmed; any other form is confirmed.
class Utente {
 public:
  Utente(QString file, Stato stato) : file_(std::move(file)), stato_(stato) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { guarda(); });
    timer_.start(20);
  }
  int dialoghi = 0;             // file dialogs answered
  std::vector<QString> errori;  // message boxes seen
  // What the last other form held when it was confirmed: its fields' texts and its check box.
  std::vector<QString> testi_confermati;
  bool spunta_confermata = false;

 private:
  void guarda() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == visto_) return;
    if (auto* dialogo = qobject_cast<QFileDialog*>(w)) {
      auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* pulsanti = dialogo->findChild<QDialogButtonBox*>();
      QPushButton* conferma = !pulsanti ? nullptr
                              : pulsanti->button(QDialogButtonBox::Open)
                                  ? pulsanti->button(QDialogButtonBox::Open)
                                  : pulsanti->button(QDialogButtonBox::Save);
      if (!nome || !conferma) {
        visto_ = w;
        ADD_FAILURE() << "a file dialog without its name field or its button: a native one?";
        dialogo->reject();  // the test goes on, failed, instead of waiting for ever
        return;
      }
      // The name pasted whole, as a user pastes a path: typed key by key, its first "/" sends the dialog to
      // the root folder and its completer takes the keys after it whenever the dialog runs slowly (under
      // the sanitizers, on a loaded machine). A folder the dialog finishes reading after the name is in can
      // select one of its files, which then stands for the name, as a click in the list would: the
      // selection is cleared and the name given again until the dialog takes it, as a user would do, then
      // the dialog's own button confirms it (Enter would go to the completion list).
      if (!conferma->isEnabled() || nome->text() != file_) {
        // Given again at most once a second: each time the dialog starts reading its folder anew, and
        // given at every look it would never finish.
        if (attese_++ % 50 == 0) {
          for (QAbstractItemView* v : dialogo->findChildren<QAbstractItemView*>()) v->clearSelection();
          nome->clear();
          nome->setText(file_);
        }
        if (!conferma->isEnabled() || nome->text() != file_) return;  // looked at again at the next tick
      }
      attese_ = 0;
      visto_ = w;
      ++dialoghi;
      sporca(stato_);
      conferma->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
      visto_ = w;
      errori.push_back(box->text());
      box->accept();
    } else if (auto* base = qobject_cast<quorvex::BasisDialog*>(w)) {
      if (!base_aperta_) {
        base_aperta_ = true;
        // Its file dialog opens once this look is over: a timer's slot is not entered again while it runs.
        QTimer::singleShot(0, base->findChild<QPushButton*>(QStringLiteral("apri")), &QPushButton::click);
      } else {
        visto_ = w;
        base->accept();
      }
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      visto_ = w;
      for (const QLineEdit* e : d->findChildren<QLineEdit*>()) testi_confermati.push_back(e->text());
      for (const QCheckBox* c : d->findChildren<QCheckBox*>()) spunta_confermata = c->isChecked();
      d->accept();
    }
  }

  QString file_;
  Stato stato_;
  QTimer timer_;
  // The window last answered, cleared when it is freed: the next one may be made at the same address.
  QPointer<QWidget> visto_;
  int attese_ = 0;  // looks at a file dialog that has not taken the name yet
  bool base_aperta_ = false;
};

class AfterFileDialog : public ::testing::TestWithParam<Stato> {
 protected:
  void SetUp() override {
    finestra = std::make_unique<Tcomp_EP_>(quorvex_test::stato_processo());
    quorvex::comp_EP_ = finestra.get();
    QString errore;
    ASSERT_TRUE(finestra->carica_progetto(ufficio, &errore)) << errore.toStdString();
    ASSERT_TRUE(quorvex_test::stato_processo().progetto_in_uso == *quorvex::leggi_progetto(ufficio, &errore));
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
    const QString dec = QString::fromStdString(finestra->separatori().decimal);
    const auto numero = [&](const char* t) { return QString::fromLatin1(t).replace(QLatin1Char('.'), dec); };
    finestra->Edit1->setText(QStringLiteral("2"));
    finestra->Edit2->setText(QStringLiteral("30"));
    finestra->Edit3->setText(QStringLiteral("60"));
    finestra->Edit4->setText(numero("0.5"));
    finestra->Edit5->setText(QStringLiteral("100"));
    finestra->Edit6->setText(QStringLiteral("200"));
    finestra->Edit7->setText(QStringLiteral("0"));
    finestra->EditAperture->setText(QStringLiteral("S=2 E=1"));
    // The reference: the same Calcola from the clean state.
    std::fesetenv(FE_DFL_ENV);
    finestra->calcolaClick();
    ASSERT_TRUE(finestra->ultima_corsa());
    rapporto_pulito = finestra->ultima_corsa()->corsa.rapporto;
  }
  void TearDown() override {
    finestra.reset();
    std::fesetenv(FE_DFL_ENV);  // what the entries gave back to this thread is the test's own doing
  }

  std::unique_ptr<Tcomp_EP_> finestra;
  std::string rapporto_pulito;
  quorvex_test::CartellaDiProva cartella;
};

// "Apri dati..." picks a room file, then "Calcola": the report is the clean one, digit for digit.
TEST_P(AfterFileDialog, CalcolaAfterOpeningARoomFile) {
  const QString stanza = QString::fromStdString(cartella.path + "/stanza.csv");
  QString errore;
  ASSERT_TRUE(finestra->salva_dati(stanza, &errore)) << errore.toStdString();
  {
    Utente u(stanza, GetParam());
    finestra->apriDatiClick();
    EXPECT_EQ(1, u.dialoghi);
    finestra->calcolaClick();
    EXPECT_TRUE(u.errori.empty()) << u.errori.front().toStdString();
  }
  ASSERT_TRUE(finestra->ultima_corsa());
  EXPECT_EQ(rapporto_pulito, finestra->ultima_corsa()->corsa.rapporto);
}

// "Anno tipo da file meteo..." picks the shipped weather file: the year runs in its window and gives what
// quorvex-calc gives for the same room.
TEST_P(AfterFileDialog, TheYearFromTheWeatherFileDialog) {
  FinestraAnno* a = nullptr;
  {
    Utente u(venezia, GetParam());
    finestra->annoTipoClick();
    EXPECT_EQ(1, u.dialoghi);
    ASSERT_TRUE(u.errori.empty()) << u.errori.front().toStdString();
    a = finestra->findChild<FinestraAnno*>();
    ASSERT_NE(nullptr, a);
    QSignalSpy finito(a, &FinestraAnno::finito);
    ASSERT_TRUE(finito.wait(30000));
    EXPECT_TRUE(u.errori.empty()) << u.errori.front().toStdString();
  }
  ASSERT_NE(nullptr, a->risultato()) << a->stato().toStdString();
  std::fesetenv(FE_DFL_ENV);
  const std::string dir = cartella.path;
  QString errore;
  ASSERT_TRUE(a->salva_risultati(QString::fromStdString(dir + "/f.json"), &errore)) << errore.toStdString();
  const auto p =
      quorvex_test::esegui_calc({"--weather", venezia.toStdString(), "--design", ufficio.toStdString(),
                                 "--occupanti", "2", "--u-medio", "0.5", "--sup-disp", "100", "--altre-fonti",
                                 "0", "--aperture", "S=2 E=1", "--results", dir + "/c.json"});
  // On this basis one hour of the year stops (its results name it), which the command line says with 1.
  ASSERT_EQ(1, p.status) << p.err;
  ASSERT_NE(std::string::npos, p.err.find("1 of 8760 hours stopped")) << p.err;
  EXPECT_EQ(leggi_file(dir + "/c.json"), leggi_file(dir + "/f.json"));
  // The monthly table was written in the timer's slot, after the dialog too.
  auto* tabella = a->findChild<QTableWidget*>(QStringLiteral("mesi"));
  ASSERT_NE(nullptr, tabella);
  const quorvex::SommeAnno& y = a->risultato()->anno;
  int colonna = -1;
  for (int c = 0; c < tabella->columnCount(); ++c)
    if (tabella->horizontalHeaderItem(c)->text() == QStringLiteral("EP [kWh]")) colonna = c;
  ASSERT_GE(colonna, 0);
  EXPECT_EQ(QString::fromStdString(quorvex::forma_fissa(y.EP_kWh, 1, finestra->separatori().decimal)),
            tabella->item(12, colonna)->text());
  a->close();
}

// "Esporta relazione PDF..." after its title-block form and its save dialog: the sheet is the one written
// from the clean state.
TEST_P(AfterFileDialog, TheSheetFromItsSaveDialog) {
  // Both sheets carry the same date, whatever second each is written in.
  struct DataFissa {
    DataFissa() { qputenv("SOURCE_DATE_EPOCH", "1700000000"); }
    ~DataFissa() { qunsetenv("SOURCE_DATE_EPOCH"); }
  } data_fissa;
  const std::string dir = cartella.path;
  quorvex::IntestazioneFoglio intestazione = finestra->intestazione_predefinita();
  {
    Utente u(QString::fromStdString(dir + "/dopo.pdf"), GetParam());
    finestra->esportaRelazioneClick();
    EXPECT_EQ(1, u.dialoghi);
    EXPECT_TRUE(u.errori.empty()) << u.errori.front().toStdString();
    ASSERT_EQ(3u, u.testi_confermati.size());
    // The title block as the form was confirmed (other tests may change the kept one meanwhile).
    intestazione.progetto = u.testi_confermati[0];
    intestazione.stanza = u.testi_confermati[1];
    intestazione.autore = u.testi_confermati[2];
    intestazione.appendice = u.spunta_confermata;
  }
  std::fesetenv(FE_DFL_ENV);
  QString errore;
  ASSERT_TRUE(finestra->esporta_relazione(QString::fromStdString(dir + "/pulito.pdf"), intestazione, &errore))
      << errore.toStdString();
  // The same text (every digit) and the same pages as a reader draws them; the bytes may differ where a
  // font's subset is laid out in another order.
  EXPECT_EQ(quorvex_test::testo_pdf(dir + "/pulito.pdf").toStdString(),
            quorvex_test::testo_pdf(dir + "/dopo.pdf").toStdString());
  quorvex_test::comando("pdftoppm -r 30 -png '" + dir + "/pulito.pdf' '" + dir +
                        "/a' && pdftoppm -r 30 -png '" + dir + "/dopo.pdf' '" + dir + "/b'");
  int pagine = 0;
  for (int k = 1; std::filesystem::exists(dir + "/a-" + std::to_string(k) + ".png"); ++k, ++pagine) {
    EXPECT_EQ(QImage(QString::fromStdString(dir + "/a-" + std::to_string(k) + ".png")),
              QImage(QString::fromStdString(dir + "/b-" + std::to_string(k) + ".png")))
        << "page " << k;
  }
  EXPECT_GT(pagine, 1);
}

// "Parametri di progetto...": the form opens a design file through its own dialog and is confirmed; the
// basis in use is that file's, and a Calcola on it gives the clean report.
TEST_P(AfterFileDialog, TheBasisFormOpensAFileAndIsConfirmed) {
  QString errore;
  {
    Utente u(ufficio, GetParam());
    finestra->parametriProgettoClick();
    EXPECT_EQ(1, u.dialoghi);
    EXPECT_TRUE(u.errori.empty()) << u.errori.front().toStdString();
    finestra->calcolaClick();
    EXPECT_TRUE(u.errori.empty()) << u.errori.front().toStdString();
  }
  std::fesetenv(FE_DFL_ENV);  // the file is read again here as the test's own reference
  EXPECT_TRUE(quorvex_test::stato_processo().progetto_in_uso == *quorvex::leggi_progetto(ufficio, &errore));
  ASSERT_TRUE(finestra->ultima_corsa());
  EXPECT_EQ(rapporto_pulito, finestra->ultima_corsa()->corsa.rapporto);
}

INSTANTIATE_TEST_SUITE_P(Stati, AfterFileDialog,
                         ::testing::Values(Stato::come_il_dialogo, Stato::flag_invalido,
                                           Stato::controlli_cambiati),
                         [](const ::testing::TestParamInfo<Stato>& i) {
                           switch (i.param) {
                             case Stato::come_il_dialogo:
                               return "AsTheDialogLeavesIt";
                             case Stato::flag_invalido:
                               return "InvalidFlagRaised";
                             case Stato::controlli_cambiati:
                               return "ControlWordsChanged";
                           }
                           return "";
                         });

// The state an entry sets, whatever it found, and what it gives back: the caller's control words, and the
// flags as the calculation left them.
TEST(CalculationEntry, SetsItsStateAndGivesTheCallersControlsBack) {
  std::fesetenv(FE_DFL_ENV);
  sporca(Stato::flag_invalido);
  sporca(Stato::controlli_cambiati);
  std::uint16_t cw_prima, cw_dentro, cw_dopo;
  __asm__ volatile("fnstcw %0" : "=m"(cw_prima));
  const std::uint32_t sse_prima = _mm_getcsr() & ~0x3Fu;
  {
    const quorvex::FloatingPointScope ambiente;
    __asm__ volatile("fnstcw %0" : "=m"(cw_dentro));
    EXPECT_EQ(quorvex::x87_control_calcolo, cw_dentro);
    EXPECT_EQ(quorvex::sse_control_calcolo, _mm_getcsr());
    EXPECT_EQ(0, std::fetestexcept(FE_ALL_EXCEPT));
    EXPECT_NO_THROW(quorvex::fp_check());
    // 1/3 rounds to nearest inside: upward it would be the next double.
    volatile double tre = 3;
    EXPECT_EQ(0x1.5555555555555p-2, 1 / tre);
    quorvex::fp_raise_invalid();
  }
  __asm__ volatile("fnstcw %0" : "=m"(cw_dopo));
  EXPECT_EQ(cw_prima, cw_dopo);
  EXPECT_EQ(sse_prima, _mm_getcsr() & ~0x3Fu);
  EXPECT_TRUE(quorvex::fp_faults_raised());  // the calculation's own flag stays for its checks
  std::fesetenv(FE_DFL_ENV);
}

}  // namespace
