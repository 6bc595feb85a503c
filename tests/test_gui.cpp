// The two windows on the offscreen platform: layout, focus and keyboard, what "Calcola" reports and draws,
// how an error reaches the user, and the opening and closing of the windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comp_EP/comp_EP.h"
#include "files/standard_descriptors.h"
#include "pdf_text.h"
#include "quorvex/quorvex1.h"
#include "sheet/sheet.h"
#include "write_faults.h"

extern char** environ;

namespace {

using quorvex::comp_EP_;
using quorvex::Tcomp_EP_;
using quorvex::TQuorvex1;

// Sends standard output (fd 1, where the report goes) to a temporary file while it lives.
class CatturaStdout {
 public:
  CatturaStdout() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = ::dup(1);
    ::dup2(::fileno(file_), 1);
  }
  ~CatturaStdout() {
    ripristina();
    std::fclose(file_);
  }
  // Ends the capture and returns what was written.
  std::string testo() {
    ripristina();
    std::string out;
    std::rewind(file_);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  void ripristina() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// Runs `azione` once the first modal window of the given class appears, from a polling timer, so that a
// test can act on a window whose modal loop blocks the call that opened it.
template <class Finestra>
class AlModale {
 public:
  explicit AlModale(std::function<void(Finestra*)> azione) : azione_(std::move(azione)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* w = qobject_cast<Finestra*>(QApplication::activeModalWidget())) {
        timer_.stop();
        visto_ = true;
        azione_(w);
      }
    });
    timer_.start(10);
  }
  bool visto() const { return visto_; }

 private:
  std::function<void(Finestra*)> azione_;
  QTimer timer_;
  bool visto_ = false;
};

// The message box an action showed, closed as soon as it appeared.
struct Messaggio {
  bool visto = false;
  QString titolo;
  QString testo;
  QMessageBox::Icon icona = QMessageBox::NoIcon;
};

Messaggio dopo_messaggio(const std::function<void()>& azione) {
  Messaggio m;
  AlModale<QMessageBox> chiude([&m](QMessageBox* box) {
    m.titolo = box->windowTitle();
    m.testo = box->text();
    m.icona = box->icon();
    box->accept();
  });
  azione();
  m.visto = chiude.visto();
  return m;
}

int pixel_rossi(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) ++n;
    }
  return n;
}

int pixel_scuri(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++n;
  return n;
}

// The region where the results table is drawn (x 470 to about 700, y 580 to 730); nothing else is there.
const QRect area_tabella(465, 575, 280, 175);

class CompEPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    finestra = std::make_unique<Tcomp_EP_>();
    comp_EP_ = finestra.get();
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
  }
  void TearDown() override { finestra.reset(); }

  // Replaces the field's text as a user would: select it all and type over it.
  static void scrivi(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // A summer case: 2 occupants, 30 °C, 60 %, U 0.5, 100 m2, 300 W sun, no other gains. Decimal values use
  // the regional separator the window reads.
  void scrivi_caso_estivo() {
    const QString dec = QString::fromStdString(finestra->separatori().decimal);
    scrivi(finestra->Edit1, "2");
    scrivi(finestra->Edit2, "30");
    scrivi(finestra->Edit3, "60");
    scrivi(finestra->Edit4, "0" + dec + "5");
    scrivi(finestra->Edit5, "100");
    scrivi(finestra->Edit6, "300");
    scrivi(finestra->Edit7, "0");
  }

  // Clicks "Calcola" and returns the report it wrote; a message box it shows is recorded in `messaggio`.
  std::string calcola(Messaggio* messaggio = nullptr) {
    CatturaStdout cattura;
    const Messaggio m = dopo_messaggio([this] { QTest::mouseClick(finestra->calcola, Qt::LeftButton); });
    if (messaggio) *messaggio = m;
    return cattura.testo();
  }

  std::unique_ptr<Tcomp_EP_> finestra;
};

TEST_F(CompEPTest, WindowHasItsCaptionSizeAndColours) {
  EXPECT_EQ("comp_EP_", finestra->objectName());
  EXPECT_EQ("Calcolo EP", finestra->windowTitle());
  EXPECT_EQ(QSize(748, 761), finestra->size());
  EXPECT_EQ(QPoint(0, 0), finestra->pos());
  EXPECT_EQ(10, finestra->font().pixelSize());
  // A fresh window shows the chart grid on white; the band of the results table is empty.
  const QImage image = finestra->grab().toImage();
  EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(740, 750));
  EXPECT_EQ(0, pixel_scuri(image.copy(area_tabella)));
  EXPECT_GT(pixel_scuri(image.copy(0, 0, 748, 561)), 1000) << "no chart grid painted";
}

TEST_F(CompEPTest, ControlsSitWhereTheFormPlacesThem) {
  struct Riga {
    const char* nome;
    int left, top, width, height;
    const char* testo;
  };
  // The form's table: position, size and caption or initial text of every control.
  const Riga righe[] = {
      {"Label8", 16, 584, 138, 12, "U medio involucro [W/(m2 K)]"},
      {"Edit4", 160, 578, 49, 20, "Edit4"},
      {"Label9", 230, 584, 69, 12, "Sup. disp. [m2]"},
      {"Edit5", 305, 578, 43, 20, "Edit5"},
      {"Label10", 14, 616, 139, 12, "Radiazione Solare entrante [W]"},
      {"Edit6", 162, 610, 49, 20, "Edit6"},
      {"Label1", 230, 613, 56, 12, "n. occupanti"},
      {"Edit1", 305, 610, 43, 20, "Edit1"},
      {"Label3", 15, 648, 139, 12, "potenza altre fonti interne [W]:"},
      {"Edit7", 160, 648, 49, 20, "Edit7"},
      {"Label7", 230, 648, 69, 12, "UR esterna [%]"},
      {"Edit3", 311, 645, 37, 20, "Edit3"},
      {"Label2", 16, 684, 61, 12, "t esterna [°C]"},
      {"Edit2", 88, 678, 43, 20, "Edit2"},
      {"calcola", 200, 679, 56, 19, "Calcola"},
      {"chiudi", 286, 679, 56, 19, "chiudi"},
  };
  for (const Riga& r : righe) {
    SCOPED_TRACE(r.nome);
    QWidget* w = finestra->findChild<QWidget*>(QString::fromLatin1(r.nome));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(finestra.get(), w->parentWidget());
    EXPECT_EQ(QRect(r.left, r.top, r.width, r.height), w->geometry());
    QString testo;
    if (auto* label = qobject_cast<QLabel*>(w)) testo = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) testo = edit->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) testo = button->text();
    EXPECT_EQ(QString::fromUtf8(r.testo), testo);
  }
  EXPECT_EQ(finestra->Edit4, finestra->findChild<QLineEdit*>("Edit4"));
  EXPECT_EQ(finestra->calcola, finestra->findChild<QPushButton*>("calcola"));
}

TEST_F(CompEPTest, FocusStartsOnChiudiAndTabFollowsTheFormOrder) {
  EXPECT_EQ(finestra->chiudi, finestra->focusWidget());
  finestra->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
  EXPECT_EQ(finestra->chiudi, QApplication::focusWidget());

  const std::vector<QWidget*> atteso = {finestra->chiudi, finestra->calcola, finestra->Edit1,
                                        finestra->Edit2,  finestra->Edit3,   finestra->Edit4,
                                        finestra->Edit5,  finestra->Edit6,   finestra->Edit7};
  // Tab runs through the order and wraps round to chiudi.
  for (std::size_t i = 1; i <= atteso.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(atteso[i % atteso.size()], QApplication::focusWidget()) << "after " << i << " tabs";
  }
  for (QLabel* label : finestra->findChildren<QLabel*>()) EXPECT_EQ(Qt::NoFocus, label->focusPolicy());
}

TEST_F(CompEPTest, EnterAndEscapeInTheWindowPressNoButton) {
  for (QPushButton* b : {finestra->calcola, finestra->chiudi}) {
    EXPECT_FALSE(b->autoDefault());
    EXPECT_FALSE(b->isDefault());
  }
  CatturaStdout cattura;
  const Messaggio m = dopo_messaggio([this] {
    QTest::keyClick(finestra->Edit1, Qt::Key_Return);
    QTest::keyClick(finestra->Edit4, Qt::Key_Enter);
    QTest::keyClick(finestra->Edit4, Qt::Key_Escape);
  });
  EXPECT_EQ("", cattura.testo()) << "Enter ran a calculation";
  EXPECT_FALSE(m.visto);
  EXPECT_TRUE(finestra->isVisible()) << "Enter or Escape closed the window";
}

TEST_F(CompEPTest, CalcolaReportsDrawsAndKeepsTheDrawingOverRepaints) {
  const int rossi_griglia = pixel_rossi(finestra->grab().toImage());
  scrivi_caso_estivo();
  Messaggio m;
  const std::string report = calcola(&m);
  ASSERT_FALSE(m.visto) << m.testo.toStdString();

  // The first lines in the console's real form, and the lines of the later steps.
  EXPECT_EQ(0u, report.find("portata di ventilazione:  1.00000000000000E-0002\r\n"
                            "taex:  3.00000000000000E+0001\r\n"
                            "calcolo pot_inst_neg con t_prog_est  3.20000000000000E+0001\r\n"))
      << report.substr(0, 300);
  EXPECT_NE(std::string::npos, report.find("0 0 11  Regime Estivo. taex =  3.00000000000000E+0001\r\n"));
  EXPECT_NE(std::string::npos, report.find("pot_inst_pos = "));

  // The results table of the current condition, label then value, in the kept drawing.
  const auto& ops = finestra->disegno().ops();
  auto testo_a = [&ops](int x, int y) -> std::string {
    std::string found = "<none>";
    for (const auto& op : ops)
      if (op.kind == quorvex::CanvasOp::Kind::text_out && op.a == x && op.b == y) found = op.text;
    return found;
  };
  EXPECT_EQ("portata di ventilazione [g/s]: ", testo_a(470, 580));
  EXPECT_EQ("10", testo_a(610, 580));
  EXPECT_EQ("EP per BF [W]: ", testo_a(470, 730));

  // What the click drew is painted over the grid at every repaint, not only right after the click.
  for (int volta = 0; volta < 2; ++volta) {
    SCOPED_TRACE(volta);
    finestra->repaint();
    const QImage image = finestra->grab().toImage();
    EXPECT_GT(pixel_rossi(image), rossi_griglia + 20) << "the red cycle is not on the window";
    EXPECT_GT(pixel_scuri(image.copy(area_tabella)), 100) << "the results table is not on the window";
  }
}

TEST_F(CompEPTest, ClicksAccumulateTheirDrawingAndRepeatTheirReport) {
  scrivi_caso_estivo();
  const std::string primo = calcola();
  const std::size_t operazioni = finestra->disegno().ops().size();
  ASSERT_GT(operazioni, 0u);
  const std::string secondo = calcola();
  EXPECT_EQ(primo, secondo);
  // The second click draws over the first, which stays.
  EXPECT_EQ(2 * operazioni, finestra->disegno().ops().size());
}

TEST_F(CompEPTest, ResizeDropsTheKeptDrawing) {
  scrivi_caso_estivo();
  calcola();
  ASSERT_FALSE(finestra->disegno().empty());

  finestra->resize(700, 720);
  QCoreApplication::processEvents();
  EXPECT_TRUE(finestra->disegno().empty());
  // Back at the size of the click, the dropped drawing does not come back.
  finestra->resize(748, 761);
  QCoreApplication::processEvents();
  EXPECT_TRUE(finestra->disegno().empty());
  EXPECT_EQ(0, pixel_scuri(finestra->grab().toImage().copy(area_tabella)));

  // A click at the new size is kept again.
  calcola();
  EXPECT_FALSE(finestra->disegno().empty());
}

TEST_F(CompEPTest, AFieldThatIsNoNumberShowsItsMessageAndTheWindowGoesOn) {
  // The initial texts: Edit1 is read first, and fails before anything is reported or drawn.
  Messaggio m;
  EXPECT_EQ("", calcola(&m));
  ASSERT_TRUE(m.visto);
  EXPECT_EQ("Quorvex", m.titolo);
  EXPECT_EQ("Could not convert variant of type (String) into type (Boolean)", m.testo);
  EXPECT_EQ(QMessageBox::Critical, m.icona);
  EXPECT_TRUE(finestra->disegno().empty());
  EXPECT_TRUE(finestra->isVisible());

  // A bad temperature stops after the first line, which stays on the console.
  scrivi_caso_estivo();
  scrivi(finestra->Edit2, "trenta");
  EXPECT_EQ("portata di ventilazione:  1.00000000000000E-0002\r\n", calcola(&m));
  ASSERT_TRUE(m.visto);
  EXPECT_EQ("Could not convert variant of type (String) into type (Double)", m.testo);

  // The window is still usable: a valid click runs to its end.
  scrivi(finestra->Edit2, "30");
  const std::string report = calcola(&m);
  EXPECT_FALSE(m.visto) << m.testo.toStdString();
  EXPECT_NE(std::string::npos, report.find("Regime Estivo"));
  EXPECT_FALSE(finestra->disegno().empty());
}

TEST_F(CompEPTest, SavesTheChartAsItLooksNow) {
  scrivi_caso_estivo();
  calcola();
  const QList<QAction*> azioni = finestra->actions();
  ASSERT_EQ(1, azioni.size());
  EXPECT_EQ("Salva grafico...", azioni[0]->text());
  EXPECT_EQ(QKeySequence(QKeySequence::Save), azioni[0]->shortcut());

  struct Formato {
    const char* suffisso;
    std::string inizio;  // the file's magic bytes
  };
  const Formato formati[] = {{"png", "\x89PNG"}, {"svg", "<?xml"}, {"pdf", "%PDF"}};
  const QString dir = QDir::tempPath() + QStringLiteral("/quorvex-salva-") + QString::number(::getpid());
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const Formato& f : formati) {
    SCOPED_TRACE(f.suffisso);
    const QString file = dir + QStringLiteral("/grafico.") + QString::fromLatin1(f.suffisso);
    QString errore;
    ASSERT_TRUE(finestra->salva_grafico(file, &errore)) << errore.toStdString();
    QFile letto(file);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    const QByteArray contenuto = letto.readAll();
    EXPECT_TRUE(contenuto.startsWith(QByteArray::fromStdString(f.inizio)));
    EXPECT_GT(contenuto.size(), 1000);
  }
  // The PNG shows the red cycle of the click and has the window's size.
  const QImage png(dir + QStringLiteral("/grafico.png"));
  EXPECT_EQ(finestra->size(), png.size());
  EXPECT_GT(pixel_rossi(png), 20);

  QString errore;
  EXPECT_FALSE(finestra->salva_grafico(dir + QStringLiteral("/grafico.bmp"), &errore));
  EXPECT_TRUE(errore.contains(QStringLiteral(".png, .svg or .pdf")));
  EXPECT_FALSE(finestra->salva_grafico(QStringLiteral("/nonexistent-dir/grafico.png"), &errore));
  EXPECT_TRUE(errore.contains(QStringLiteral("/nonexistent-dir/grafico.png")));
  QDir(dir).removeRecursively();
}

TEST_F(CompEPTest, AFailedSaveLeavesTheEarlierPictureAndSaysWhy) {
  // Before: a save that ran out of space left an empty or short picture in place of the earlier one and
  // reported success.
  scrivi_caso_estivo();
  calcola();
  const std::string prima = "an earlier picture";
  const auto salva = [&](const std::string& file, QString* errore) {
    std::ofstream(file, std::ios::binary) << prima;
    return finestra->salva_grafico(QString::fromStdString(file), errore);
  };
  const auto fallito = [&](bool salvato, const QString& errore, const std::string& file, const char* motivo) {
    EXPECT_FALSE(salvato);
    EXPECT_EQ("Cannot save " + file + ": " + motivo, errore.toStdString());
    EXPECT_EQ(prima, quorvex_test::leggi_file(file));
  };
  for (const char* suffisso : {"png", "svg", "pdf"}) {
    SCOPED_TRACE(suffisso);
    const std::string cartella = quorvex_test::cartella_temporanea();
    const std::string nome = std::string("grafico.") + suffisso;
    const std::string file = cartella + "/" + nome;
    QString errore;
    bool salvato;
    {
      const quorvex_test::LimiteFile limite(512);
      salvato = salva(file, &errore);
    }
    fallito(salvato, errore, file, "File too large");
    EXPECT_EQ(std::vector<std::string>{nome}, quorvex_test::nomi_in(cartella));
    ::unlink(file.c_str());
    ::rmdir(cartella.c_str());
  }
  const quorvex_test::DiscoPieno disco;
  if (!disco.valido()) GTEST_SKIP() << "no full file system here (" << disco.perche << ")";
  const std::string file = disco.cartella + "/grafico.png";
  std::ofstream(file, std::ios::binary) << prima;
  ASSERT_TRUE(disco.riempi());
  QString errore;
  const bool salvato = finestra->salva_grafico(QString::fromStdString(file), &errore);
  fallito(salvato, errore, file, "No space left on device");
  EXPECT_EQ(std::vector<std::string>{"grafico.png"}, disco.contenuto());
}

TEST_F(CompEPTest, AReportToAClosedStandardOutputFailsAndTheWindowGoesOn) {
  // The program started without a standard output: descriptor 1 closed when the start-up runs.
  std::fflush(stdout);
  const int salvato = ::dup(1);
  ASSERT_GE(salvato, 0);
  ::close(1);
  const bool sicuri = quorvex::secure_standard_descriptors();
  const int dopo = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);  // a file opened after the start-up
  const bool chiusa = quorvex::standard_output_closed();
  ::close(dopo);

  scrivi_caso_estivo();
  Messaggio primo;
  Messaggio secondo;
  const std::string report_primo = calcola(&primo);
  const std::string report_secondo = calcola(&secondo);
  // Back to the test's own standard output, as a program started with one.
  ::dup2(salvato, 1);
  ::close(salvato);
  quorvex::secure_standard_descriptors();

  EXPECT_TRUE(sicuri);
  EXPECT_NE(1, dopo) << "a file took the number of standard output";
  EXPECT_TRUE(chiusa);
  EXPECT_FALSE(quorvex::standard_output_closed());
  EXPECT_EQ("", report_primo);
  ASSERT_TRUE(primo.visto);
  EXPECT_EQ("I/O error 9", primo.testo);
  EXPECT_EQ("", report_secondo);
  EXPECT_TRUE(secondo.visto);
  EXPECT_EQ("I/O error 9", secondo.testo);
  EXPECT_TRUE(finestra->isVisible());

  // The window is still usable: with a standard output the same click reports to its end.
  Messaggio m;
  const std::string report = calcola(&m);
  EXPECT_FALSE(m.visto) << m.testo.toStdString();
  EXPECT_NE(std::string::npos, report.find("EPill: "));
}

TEST(Avvio, TheProgramStartedWithoutStandardOutputKeepsItsNumberFree) {
  // Before: the first descriptor Qt opened became descriptor 1 (the display connection, an event
  // descriptor), and the report was written into it.
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&azioni, 1);
  posix_spawn_file_actions_addopen(&azioni, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(QUORVEX_GUI), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(0, posix_spawn(&pid, QUORVEX_GUI, &azioni, nullptr, argv, environ));
  posix_spawn_file_actions_destroy(&azioni);
  // Libraries open and close files before main() runs (descriptor 1 is the lowest free one then); once Qt
  // has opened descriptors of its own, descriptor 1 must be the null device, for good. With the fault it is
  // what Qt opened first, and the loop runs to its bound.
  const std::string fd = "/proc/" + std::to_string(pid) + "/fd/";
  std::string uno;
  for (int i = 0; i < 500; ++i) {
    char buf[256];
    const ssize_t n = ::readlink((fd + "1").c_str(), buf, sizeof buf);
    uno = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    if (::access((fd + "3").c_str(), F_OK) == 0 && uno == "/dev/null") break;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ("/dev/null", uno);
}

// The calculation sheet is that of the last click that ended: none before the first, whose absence the
// menu entries explain; after a click that stops, still the one before it. The printer gets the same
// document as the file.
TEST_F(CompEPTest, TheSheetIsThatOfTheLastCalcolaThatEnded) {
  const QString dir = QDir::tempPath() + QStringLiteral("/quorvex-relazione-") + QString::number(::getpid());
  ASSERT_TRUE(QDir().mkpath(dir));
  const std::string pdf = (dir + QStringLiteral("/relazione.pdf")).toStdString();
  quorvex::IntestazioneFoglio intestazione;
  intestazione.stanza = QStringLiteral("Aula 3");
  intestazione.versione = QStringLiteral("1.0.0");
  intestazione.data = QDate(2026, 1, 1);

  QString errore;
  EXPECT_FALSE(finestra->esporta_relazione(QString::fromStdString(pdf), intestazione, &errore));
  EXPECT_TRUE(errore.startsWith(QStringLiteral("Nessun calcolo concluso"))) << errore.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
  for (const auto& [voce, azione] : {std::pair{"Esporta relazione PDF...", &Tcomp_EP_::esportaRelazioneClick},
                                     std::pair{"Stampa...", &Tcomp_EP_::stampaClick}}) {
    SCOPED_TRACE(voce);
    const Messaggio m = dopo_messaggio([&] { (finestra.get()->*azione)(); });
    ASSERT_TRUE(m.visto);
    EXPECT_EQ(QMessageBox::Information, m.icona);
    EXPECT_TRUE(m.testo.startsWith(QStringLiteral("Nessun calcolo concluso")));
  }
  QStringList voci;
  for (const QAction* a : finestra->findChildren<QAction*>()) voci << a->text();
  EXPECT_TRUE(voci.contains(QStringLiteral("Esporta relazione PDF...")));
  EXPECT_TRUE(voci.contains(QStringLiteral("Stampa...")));

  const QString design = QStringLiteral(QUORVEX_EXAMPLES "/design-office.json");
  ASSERT_TRUE(finestra->carica_progetto(design, &errore)) << errore.toStdString();
  scrivi_caso_estivo();
  const std::string report = calcola();
  // Another basis after the click: the sheet names the one the click used.
  ASSERT_TRUE(finestra->carica_progetto(QStringLiteral(QUORVEX_EXAMPLES "/design-default.json"), &errore));
  scrivi(finestra->Edit2, QStringLiteral("trenta"));
  Messaggio m;
  calcola(&m);
  ASSERT_TRUE(m.visto);

  ASSERT_TRUE(finestra->esporta_relazione(QString::fromStdString(pdf), intestazione, &errore))
      << errore.toStdString();
  EXPECT_EQ(quorvex_test::righe_compatte(QString::fromStdString(report)), quorvex_test::righe_appendice(pdf));
  const QString testo = quorvex_test::testo_pdf(pdf);
  EXPECT_TRUE(testo.contains(QStringLiteral("Stanza: Aula 3")));
  EXPECT_TRUE(testo.simplified().contains(QStringLiteral("Base di progetto ") +
                                          QFileInfo(design).absoluteFilePath()));
  EXPECT_TRUE(
      testo.contains(QRegularExpression(QStringLiteral("t_prog_est_C\\s+33\\s+\u00B0C\\s+\\* \\(32\\)"))));
  EXPECT_TRUE(testo.contains(QRegularExpression(QStringLiteral("t esterna\\s+30\\s"))));

  QPrinter stampante(QPrinter::HighResolution);
  stampante.setOutputFormat(QPrinter::PdfFormat);
  const std::string stampato = (dir + QStringLiteral("/stampa.pdf")).toStdString();
  stampante.setOutputFileName(QString::fromStdString(stampato));
  ASSERT_TRUE(finestra->ultima_corsa());
  quorvex::prepara_stampante(stampante, quorvex::DatiFoglio{});
  ASSERT_TRUE(finestra->stampa_relazione(stampante, intestazione, &errore)) << errore.toStdString();
  EXPECT_EQ(testo, quorvex_test::testo_pdf(stampato));
  QDir(dir).removeRecursively();
}

// The form for the title block starts from what was last confirmed, also when the export that followed
// was cancelled; cancelling the form itself goes no further.
TEST_F(CompEPTest, TheSheetFormStartsFromTheLastValues) {
  QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex")).remove(QStringLiteral("relazione"));
  scrivi_caso_estivo();
  calcola();
  const QStringList valori = {QStringLiteral("Sede di via Roma"), QStringLiteral("Ufficio 1.02"),
                              QStringLiteral("Ing. Rossi")};
  {
    QStringList iniziali;
    AlModale<QDialog> form([&](QDialog* d) {
      const QList<QLineEdit*> campi = d->findChildren<QLineEdit*>();
      for (qsizetype i = 0; i < campi.size(); ++i) {
        iniziali << campi[i]->text();
        campi[i]->setText(valori.value(i));
      }
      d->accept();
    });
    AlModale<QFileDialog> file([](QFileDialog* d) { d->reject(); });
    finestra->esportaRelazioneClick();
    ASSERT_TRUE(form.visto());
    EXPECT_TRUE(file.visto());
    EXPECT_EQ(QStringList({"", "", ""}), iniziali);
  }
  QStringList iniziali;
  AlModale<QDialog> form([&](QDialog* d) {
    for (const QLineEdit* c : d->findChildren<QLineEdit*>()) iniziali << c->text();
    d->reject();
  });
  finestra->stampaClick();
  ASSERT_TRUE(form.visto());
  EXPECT_EQ(valori, iniziali);
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

TEST_F(CompEPTest, ChiudiClosesTheWindowThroughTheModuleReference) {
  finestra->hide();
  AlModale<Tcomp_EP_> chiude([](Tcomp_EP_* w) { QTest::mouseClick(w->chiudi, Qt::LeftButton); });
  EXPECT_EQ(QDialog::Rejected, finestra->exec());
  EXPECT_TRUE(chiude.visto());
  EXPECT_FALSE(finestra->isVisible());
}

TEST(Quorvex1Test, MainWindowOpensTheCalculationWindowOnceAndButton1EndsTheProgram) {
  TQuorvex1 principale;
  EXPECT_EQ("Quorvex1", principale.objectName());
  EXPECT_EQ("Quorvex1", principale.windowTitle());
  EXPECT_EQ(QSize(418, 281), principale.size());
  EXPECT_EQ(QPoint(0, 0), principale.pos());
  EXPECT_EQ(11, principale.font().pixelSize());
  EXPECT_EQ(QRect(312, 240, 75, 25), principale.Button1->geometry());
  EXPECT_EQ("Button1", principale.Button1->text());

  // Showing the main window opens the calculation window modally, owned by it and in the module's
  // reference; chiudi ends the modal loop and the window is freed.
  QPointer<Tcomp_EP_> aperta;
  bool riferimento = false;
  bool campi_iniziali = false;
  AlModale<Tcomp_EP_> chiude([&](Tcomp_EP_* w) {
    aperta = w;
    riferimento = comp_EP_ == w;
    campi_iniziali = w->Edit1->text() == "Edit1" && w->Edit7->text() == "Edit7";
    EXPECT_EQ(&principale, w->parentWidget());
    EXPECT_EQ("Calcolo EP", w->windowTitle());
    EXPECT_FALSE(principale.isEnabled() && principale.isActiveWindow());
    QTest::mouseClick(w->chiudi, Qt::LeftButton);
  });
  principale.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return chiude.visto() && !aperta; }, 5000));
  EXPECT_TRUE(riferimento);
  EXPECT_TRUE(campi_iniziali);
  EXPECT_TRUE(comp_EP_.isNull());
  EXPECT_TRUE(principale.isVisible());

  // A later activation does not open it again.
  QEvent attivazione(QEvent::WindowActivate);
  QApplication::sendEvent(&principale, &attivazione);
  principale.activateWindow();
  QTest::qWait(50);
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
  EXPECT_TRUE(principale.findChildren<Tcomp_EP_*>().isEmpty());

  // Button1 closes the main window, the last one, and that ends the program's message loop.
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  QTimer::singleShot(0, principale.Button1, [&] { QTest::mouseClick(principale.Button1, Qt::LeftButton); });
  QTimer scadenza;
  scadenza.setSingleShot(true);
  QObject::connect(&scadenza, &QTimer::timeout, [] { QApplication::exit(1); });
  scadenza.start(5000);
  EXPECT_EQ(0, QApplication::exec()) << "the message loop did not end";
  EXPECT_FALSE(principale.isVisible());
}

}  // namespace

// Qt tests share one application object, on the offscreen platform unless another one is asked for.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Settings the windows keep go to a folder of the tests', never to the user's.
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
