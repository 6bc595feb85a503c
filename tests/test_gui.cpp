// The two windows on the offscreen platform: layout, focus and keyboard, what "Calcola" reports and draws,
// how an error reaches the user, and the opening and closing of the windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comp_EP/comp_EP.h"
#include "core/chart/frame.h"
#include "core/chart/recording_canvas.h"
#include "core/moist_air/moist_air.h"
#include "files/standard_descriptors.h"
#include "modale.h"
#include "paint/picture.h"
#include "pdf_text.h"
#include "quorvex/lingua.h"
#include "quorvex/quorvex1.h"
#include "sheet/sheet.h"
#include "svg_fonts.h"
#include "window_state.h"
#include "write_faults.h"

namespace {

using quorvex::comp_EP_;
using quorvex::Tcomp_EP_;
using quorvex::TQuorvex1;
using quorvex_test::AlModale;
using quorvex_test::dopo_messaggio;
using quorvex_test::Messaggio;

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

bool stessi_ops(const std::vector<quorvex::CanvasOp>& a, const std::vector<quorvex::CanvasOp>& b) {
  auto uguali = [](const quorvex::CanvasOp& x, const quorvex::CanvasOp& y) {
    return x.kind == y.kind && x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.text == y.text;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), uguali);
}

// The region where the results table is drawn (x 470 to about 700, y 580 to 730); nothing else is there.
const QRect area_tabella(465, 575, 280, 175);

class CompEPTest : public ::testing::Test {
 protected:
  void SetUp() override { nuova_finestra(); }
  void TearDown() override { finestra.reset(); }

  // Replaces the field's text as a user would: select it all and type over it.
  static void scrivi(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  // The seven field texts, Edit1 ... Edit7; a "." stands for the regional decimal separator.
  using Testi = std::array<const char*, 7>;

  // A summer case: 2 occupants, 30 °C, 60 %, U 0.5, 100 m2, 300 W sun, no other gains.
  static Testi caso_estivo() { return {"2", "30", "60", "0.5", "100", "300", "0"}; }
  // `campi` with the field of index `i` (0 for Edit1) replaced.
  static Testi con(Testi campi, std::size_t i, const char* testo) {
    campi[i] = testo;
    return campi;
  }

  std::array<QLineEdit*, 7> edit() const {
    return {finestra->Edit1, finestra->Edit2, finestra->Edit3, finestra->Edit4,
            finestra->Edit5, finestra->Edit6, finestra->Edit7};
  }

  void scrivi_campi(const Testi& campi) {
    const QString dec = QString::fromStdString(finestra->separatori().decimal);
    for (std::size_t i = 0; i < campi.size(); ++i) {
      scrivi(edit()[i], QString::fromUtf8(campi[i]).replace(QLatin1Char('.'), dec));
    }
  }

  void scrivi_caso_estivo() { scrivi_campi(caso_estivo()); }

  // Replaces the window with a fresh one, as a new opening does.
  void nuova_finestra() {
    finestra.reset();
    finestra = std::make_unique<Tcomp_EP_>(quorvex_test::stato_processo());
    comp_EP_ = finestra.get();
    finestra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finestra.get()));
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
      {"LabelAperture", 16, 716, 138, 12, "Aperture (orientamento=m²)"},
      {"EditAperture", 160, 710, 188, 20, ""},
  };
  for (const Riga& r : righe) {
    SCOPED_TRACE(r.nome);
    QWidget* w = finestra->findChild<QWidget*>(QString::fromLatin1(r.nome));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(finestra.get(), w->parentWidget());
    QString testo;
    int larghezza = r.width;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      testo = label->text();
      // A label grows to its caption from its left edge, in the font in use, and only then.
      larghezza =
          std::max({r.width, label->fontMetrics().horizontalAdvance(testo), label->sizeHint().width()});
    }
    EXPECT_EQ(QRect(r.left, r.top, larghezza, r.height), w->geometry());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) testo = edit->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) testo = button->text();
    EXPECT_EQ(QString::fromUtf8(r.testo), testo);
  }
  EXPECT_EQ(finestra->Edit4, finestra->findChild<QLineEdit*>("Edit4"));
  EXPECT_EQ(finestra->calcola, finestra->findChild<QPushButton*>("calcola"));
}

TEST_F(CompEPTest, EveryLabelShowsItsWholeCaption) {
  const QList<QLabel*> etichette = finestra->findChildren<QLabel*>();
  ASSERT_FALSE(etichette.isEmpty());
  for (QLabel* label : etichette) {
    SCOPED_TRACE(label->objectName().toStdString());
    const QFontMetrics metriche = label->fontMetrics();
    EXPECT_LE(metriche.horizontalAdvance(label->text()), label->width());
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(metriche.height(), label->height());
    // The label and its field stay apart: the field on its row begins right of the grown label.
    for (QLineEdit* edit : finestra->findChildren<QLineEdit*>()) {
      EXPECT_FALSE(label->geometry().intersects(edit->geometry())) << edit->objectName().toStdString();
    }
  }
  // The caption cut short before: in a font wider than the form's, it needs more than its 139 px.
  const QImage intera = finestra->Label10->grab().toImage();
  const int ultima_colonna = intera.width() - 1;
  bool bordo_vuoto = true;
  for (int y = 0; y < intera.height(); ++y)
    bordo_vuoto = bordo_vuoto && qGray(intera.pixel(ultima_colonna, y)) > 200;
  EXPECT_TRUE(bordo_vuoto) << "the caption runs to the label's right edge";
}

// Tab goes through the controls as they stand on the screen, row by row from the top and left to right within
// a row (controls whose heights overlap share a row: Edit3 stands 3 px above Edit7, to its right). Before,
// it went chiudi, calcola, Edit1 ... Edit7, jumping up and down the band. chiudi holds the focus when the
// window opens.
TEST_F(CompEPTest, FocusStartsOnChiudiAndTabFollowsTheScreenOrder) {
  EXPECT_EQ(finestra->chiudi, finestra->focusWidget());
  finestra->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
  EXPECT_EQ(finestra->chiudi, QApplication::focusWidget());

  // Tab from chiudi round the whole cycle, back to chiudi.
  std::vector<QWidget*> giro;
  for (int i = 0; i < 50; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    giro.push_back(QApplication::focusWidget());
    if (giro.back() == finestra->chiudi) break;
  }
  ASSERT_EQ(finestra->chiudi, giro.back()) << "Tab never came back to chiudi";
  // Each control once, and every control that Tab can reach.
  std::vector<QWidget*> raggiungibili;
  for (QWidget* w : finestra->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->focusPolicy() & Qt::TabFocus) raggiungibili.push_back(w);
  EXPECT_EQ(raggiungibili.size(), giro.size());
  for (QWidget* w : raggiungibili)
    EXPECT_EQ(1, std::count(giro.begin(), giro.end(), w)) << w->objectName().toStdString();
  // Round the cycle each next control is on the same row further right, or on a row below, but once: where
  // Tab wraps from the last control on the screen to the first.
  std::vector<std::string> salti;
  for (std::size_t i = 0; i < giro.size(); ++i) {
    const QWidget* prima = giro[(i + giro.size() - 1) % giro.size()];
    const QRect a = prima->geometry();
    const QRect b = giro[i]->geometry();
    const bool stessa_riga = a.top() <= b.bottom() && b.top() <= a.bottom();
    if (!(stessa_riga ? b.left() > a.right() : b.top() > a.bottom()))
      salti.push_back(prima->objectName().toStdString() + " then " + giro[i]->objectName().toStdString());
  }
  EXPECT_EQ(1u, salti.size()) << ::testing::PrintToString(salti);
  // The form's controls in that order (a control added to the band may come between them).
  const std::vector<QWidget*> attesi = {finestra->Edit4, finestra->Edit5,   finestra->Edit6,
                                        finestra->Edit1, finestra->Edit7,   finestra->Edit3,
                                        finestra->Edit2, finestra->calcola, finestra->chiudi};
  std::vector<QWidget*> noti;
  for (QWidget* w : giro)
    if (std::find(attesi.begin(), attesi.end(), w) != attesi.end()) noti.push_back(w);
  EXPECT_EQ(attesi, noti);
  for (QLabel* label : finestra->findChildren<QLabel*>()) EXPECT_EQ(Qt::NoFocus, label->focusPolicy());
}

// The window does not shrink below the size that shows every control whole, apart from every other one,
// and the results table: at that size, after a Calcola, each control and each text of the table looks
// pixel for pixel as at the form's own size, and the chart above them still draws its grid. Before, the
// window shrank to nothing and the band went off its edge.
TEST_F(CompEPTest, AtItsMinimumSizeNothingOverlapsOrVanishes) {
  scrivi_caso_estivo();
  Messaggio m;
  calcola(&m);
  ASSERT_FALSE(m.visto) << m.testo.toStdString();
  const QImage grande = finestra->grab().toImage();
  // Where the table's texts lie: each text's cell, as wide as its advance.
  std::vector<QRect> tabella;
  const QFontMetrics metriche(finestra->font());
  for (const auto& op : finestra->disegno().ops())
    if (op.kind == quorvex::CanvasOp::Kind::text_out && op.b >= 580)
      tabella.emplace_back(op.a, op.b, metriche.horizontalAdvance(QString::fromStdString(op.text)),
                           metriche.height());
  ASSERT_EQ(14u, tabella.size());

  const QSize minima = finestra->minimumSize();
  EXPECT_LT(minima.width(), 748);
  EXPECT_LT(minima.height(), 761);
  finestra->resize(1, 1);
  QCoreApplication::processEvents();
  ASSERT_EQ(minima, finestra->size());
  calcola(&m);  // the resize dropped the drawing
  ASSERT_FALSE(m.visto) << m.testo.toStdString();
  const QImage piccola = finestra->grab().toImage();
  ASSERT_EQ(minima, piccola.size());

  const QList<QWidget*> controlli = finestra->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_GE(controlli.size(), 16);
  for (QWidget* w : controlli) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(finestra->rect().contains(w->geometry())) << "beyond the client area";
    for (QWidget* altro : controlli) {
      if (altro != w) {
        EXPECT_FALSE(w->geometry().intersects(altro->geometry())) << altro->objectName().toStdString();
      }
    }
    for (const QRect& testo : tabella) EXPECT_FALSE(w->geometry().intersects(testo)) << "over the table";
    EXPECT_TRUE(grande.copy(w->geometry()) == piccola.copy(w->geometry())) << "looks otherwise";
  }
  for (const QRect& testo : tabella) {
    EXPECT_TRUE(finestra->rect().contains(testo)) << testo.x() << "," << testo.y();
    EXPECT_TRUE(grande.copy(testo) == piccola.copy(testo)) << testo.x() << "," << testo.y();
  }
  // The chart keeps the upper part: its grid is there, and nothing of it reaches the band of the controls.
  int alto = piccola.height();
  for (QWidget* w : controlli) alto = std::min(alto, w->y());
  EXPECT_GT(pixel_scuri(piccola.copy(0, 0, piccola.width(), alto)), 1000);
  QImage banda = piccola.copy(0, alto, piccola.width(), piccola.height() - alto);
  QPainter bianco(&banda);
  for (QWidget* w : controlli) bianco.fillRect(w->geometry().translated(0, -alto), Qt::white);
  for (const QRect& testo : tabella) bianco.fillRect(testo.translated(0, -alto), Qt::white);
  bianco.end();
  EXPECT_EQ(0, pixel_scuri(banda)) << "something else is drawn in the band";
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

// Each click replaces what the one before drew: after any sequence the window looks as after its last click
// alone, whether that click ran to its end or stopped (then it keeps what it drew before the stop).
TEST_F(CompEPTest, ANewCalcolaReplacesThePreviousDrawing) {
  struct Sequenza {
    const char* nome;
    Testi prima;   // the earlier click
    Testi ultima;  // the last click, also made alone in a fresh window
    bool si_ferma;
  };
  const Sequenza sequenze[] = {
      {"summer then winter", caso_estivo(), con(caso_estivo(), 1, "10"), false},
      {"the same click twice", caso_estivo(), caso_estivo(), false},
      {"winter then summer", con(caso_estivo(), 1, "10"), caso_estivo(), false},
      // Stops in the cycle of the current condition, after it has drawn part of it.
      {"then a click that stops while drawing", caso_estivo(), con(con(caso_estivo(), 1, "22"), 2, "1e9"),
       true},
      {"then a field that is no number", caso_estivo(), con(caso_estivo(), 3, "abc"), true},
  };
  for (const Sequenza& s : sequenze) {
    SCOPED_TRACE(s.nome);
    nuova_finestra();
    Messaggio m;
    scrivi_campi(s.prima);
    calcola(&m);
    ASSERT_FALSE(m.visto) << m.testo.toStdString();
    const QImage dopo_prima = finestra->grab().toImage();
    scrivi_campi(s.ultima);
    const std::string report_dopo = calcola(&m);
    ASSERT_EQ(s.si_ferma, m.visto) << m.testo.toStdString();
    const QImage dopo_due = finestra->grab().toImage();
    const auto ops_dopo_due = finestra->disegno().ops();

    nuova_finestra();
    scrivi_campi(s.ultima);
    const std::string report_sola = calcola(&m);
    EXPECT_EQ(s.si_ferma, m.visto);
    EXPECT_EQ(report_sola, report_dopo);
    EXPECT_TRUE(stessi_ops(finestra->disegno().ops(), ops_dopo_due));
    EXPECT_TRUE(dopo_due == finestra->grab().toImage()) << "the earlier click still shows";
    if (std::string(s.nome) == "summer then winter") {
      EXPECT_FALSE(dopo_prima == dopo_due) << "the two clicks draw alike: the comparison shows nothing";
    }
  }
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

// A value no room can have stops at its field with the Italian words for it, the field focused and its text
// selected, after the report lines of the fields before it.
TEST_F(CompEPTest, ANegativeValueStopsAtItsFieldInItalian) {
  struct Caso {
    QLineEdit* Tcomp_EP_::*campo;
    const char* testo;
    const char* messaggio;
  };
  const Caso casi[] = {
      {&Tcomp_EP_::Edit1, "-2", "Il numero di occupanti non pu\u00F2 essere negativo (-2)"},
      {&Tcomp_EP_::Edit3, "-60", "L'umidit\u00E0 relativa esterna non pu\u00F2 essere negativa (-60)"},
      {&Tcomp_EP_::Edit4, "-0.5", "La trasmittanza media non pu\u00F2 essere negativa (-0.5)"},
      {&Tcomp_EP_::Edit5, "-100", "La superficie disperdente non pu\u00F2 essere negativa (-100)"},
      {&Tcomp_EP_::Edit6, "-1", "La radiazione solare non pu\u00F2 essere negativa (-1)"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.testo);
    scrivi_caso_estivo();
    QLineEdit* campo = (*finestra).*c.campo;
    scrivi(campo, QString::fromUtf8(c.testo));
    Messaggio m;
    calcola(&m);
    ASSERT_TRUE(m.visto);
    EXPECT_EQ(QString::fromUtf8(c.messaggio), m.testo);
    EXPECT_EQ(campo, finestra->focusWidget());
    EXPECT_EQ(QString::fromUtf8(c.testo), campo->selectedText());
  }
  // Zero is a room without that quantity, and other sources may be a heat sink.
  scrivi_caso_estivo();
  scrivi(finestra->Edit5, QStringLiteral("0"));
  scrivi(finestra->Edit7, QStringLiteral("-50"));
  Messaggio m;
  calcola(&m);
  EXPECT_FALSE(m.visto) << m.testo.toStdString();
}

TEST_F(CompEPTest, AFieldThatIsNoNumberShowsItsMessageAndTheWindowGoesOn) {
  // The initial texts: Edit1 is read first, and fails before anything is reported or drawn.
  Messaggio m;
  EXPECT_EQ("", calcola(&m));
  ASSERT_TRUE(m.visto);
  EXPECT_EQ("Quorvex", m.titolo);
  // The platform's message first, then which field it was and what it held.
  EXPECT_EQ(
      "Could not convert variant of type (String) into type (Boolean)\n"
      "Il campo \u00ABn. occupanti\u00BB non contiene un numero: \u00ABEdit1\u00BB",
      m.testo);
  EXPECT_EQ(QMessageBox::Critical, m.icona);
  EXPECT_TRUE(finestra->disegno().empty());
  EXPECT_TRUE(finestra->isVisible());

  EXPECT_EQ(finestra->Edit1, finestra->focusWidget());

  // A bad temperature stops after the first line, which stays on the console.
  scrivi_caso_estivo();
  scrivi(finestra->Edit2, "trenta");
  EXPECT_EQ("portata di ventilazione:  1.00000000000000E-0002\r\n", calcola(&m));
  ASSERT_TRUE(m.visto);
  EXPECT_EQ(
      "Could not convert variant of type (String) into type (Double)\n"
      "Il campo \u00ABt esterna [\u00B0C]\u00BB non contiene un numero: \u00ABtrenta\u00BB",
      m.testo);
  EXPECT_EQ(finestra->Edit2, finestra->focusWidget());
  EXPECT_EQ("trenta", finestra->Edit2->selectedText());

  // The window is still usable: a valid click runs to its end.
  scrivi(finestra->Edit2, "30");
  const std::string report = calcola(&m);
  EXPECT_FALSE(m.visto) << m.testo.toStdString();
  EXPECT_NE(std::string::npos, report.find("Regime Estivo"));
  EXPECT_FALSE(finestra->disegno().empty());
}

// When the box of a refused field closes, that field has the focus with its whole text selected, ready to
// be typed over; a stop that is no field's leaves the focus where it was.
TEST_F(CompEPTest, TheRefusedFieldHasTheFocusWithItsTextSelected) {
  finestra->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
  struct Caso {
    std::size_t campo;
    const char* testo;
  };
  const Caso casi[] = {{0, "due"},   {1, "trenta"}, {2, ""}, {3, "0.5 W"},
                       {4, "1e400"}, {5, "Edit6"},  {6, "x"}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.campo);
    scrivi_campi(con(caso_estivo(), c.campo, c.testo));
    Messaggio m;
    calcola(&m);
    ASSERT_TRUE(m.visto);
    QLineEdit* const campo = edit()[c.campo];
    EXPECT_EQ(campo, finestra->focusWidget());
    // The window active again, as when the box has gone, the field holds the keyboard.
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    EXPECT_EQ(campo, QApplication::focusWidget());
    EXPECT_EQ(campo->text(), campo->selectedText());
    // Typing replaces the refused text.
    QTest::keyClicks(campo, "7");
    EXPECT_EQ("7", campo->text());
  }
  // A stop beyond the fields (a temperature the properties cannot take) leaves the focus on the button.
  scrivi_campi(con(caso_estivo(), 1, "55"));
  Messaggio m;
  calcola(&m);
  ASSERT_TRUE(m.visto);
  EXPECT_EQ(finestra->calcola, finestra->focusWidget());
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
    // The fields' and buttons' texts too name a font this machine has, with a generic one after it.
    if (std::string(f.suffisso) == "svg") {
      EXPECT_EQ("", quorvex_test::svg_font_faults(contenuto));
    }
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
  const pid_t pid = quorvex_test::avvia(QUORVEX_GUI, {}, quorvex_test::uscita_chiusa, "/dev/null");
  ASSERT_GT(pid, 0);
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

// The calculation sheet is that of the last click, when it ended with the basis in use: none before the
// first, whose absence the menu entries explain, and none after a click that stops or a change of basis,
// rather than an earlier click's passed off as the last one. The printer gets the same document as the file.
TEST_F(CompEPTest, TheSheetIsThatOfTheLastCalcolaWhenItEnded) {
  const QString dir = QDir::tempPath() + QStringLiteral("/quorvex-relazione-") + QString::number(::getpid());
  ASSERT_TRUE(QDir().mkpath(dir));
  const std::string pdf = (dir + QStringLiteral("/relazione.pdf")).toStdString();
  quorvex::IntestazioneFoglio intestazione;
  intestazione.stanza = QStringLiteral("Aula 3");
  intestazione.versione = QStringLiteral("1.0.0");
  intestazione.data = QDate(2026, 1, 1);
  intestazione.appendice = true;

  QString errore;
  EXPECT_FALSE(finestra->esporta_relazione(QString::fromStdString(pdf), intestazione, &errore));
  EXPECT_TRUE(errore.startsWith(QStringLiteral("Nessun calcolo concluso"))) << errore.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
  for (const auto& [voce, azione] : {std::pair{"Esporta relazione PDF...", &Tcomp_EP_::esportaRelazioneClick},
                                     std::pair{"Stampa...", &Tcomp_EP_::stampaClick}}) {
    SCOPED_TRACE(voce);
    const Messaggio m = dopo_messaggio([&, clic = azione] { (finestra.get()->*clic)(); });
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
  ASSERT_TRUE(finestra->esporta_relazione(QString::fromStdString(pdf), intestazione, &errore))
      << errore.toStdString();
  EXPECT_EQ(quorvex_test::righe_compatte(QString::fromStdString(report)), quorvex_test::righe_appendice(pdf));
  const QString testo = quorvex_test::testo_pdf(pdf);
  EXPECT_TRUE(testo.contains(QStringLiteral("Stanza: Aula 3")));
  EXPECT_TRUE(testo.simplified().contains(QStringLiteral("Base di progetto design-office.json")));
  EXPECT_TRUE(testo.contains(QRegularExpression(
      QStringLiteral("Temperatura esterna di progetto, estate\\s+33\\s+\u00B0C\\s+\\* \\(32\\)"))));
  EXPECT_TRUE(testo.contains(QRegularExpression(QStringLiteral("t esterna\\s+30\\s"))));

  QPrinter stampante(QPrinter::HighResolution);
  stampante.setOutputFormat(QPrinter::PdfFormat);
  const std::string stampato = (dir + QStringLiteral("/stampa.pdf")).toStdString();
  stampante.setOutputFileName(QString::fromStdString(stampato));
  ASSERT_TRUE(finestra->ultima_corsa());
  quorvex::prepara_stampante(stampante, quorvex::DatiFoglio{});
  ASSERT_TRUE(finestra->stampa_relazione(stampante, intestazione, &errore)) << errore.toStdString();
  EXPECT_EQ(testo, quorvex_test::testo_pdf(stampato));

  // Another basis: what the click drew and its sheet belong to the basis before, and go.
  QFile::remove(QString::fromStdString(pdf));
  ASSERT_TRUE(finestra->carica_progetto(QStringLiteral(QUORVEX_EXAMPLES "/design-default.json"), &errore));
  EXPECT_TRUE(finestra->disegno().empty());
  EXPECT_FALSE(finestra->esporta_relazione(QString::fromStdString(pdf), intestazione, &errore));
  EXPECT_TRUE(errore.startsWith(QStringLiteral("Nessun calcolo concluso"))) << errore.toStdString();
  EXPECT_FALSE(finestra->stampa_relazione(stampante, intestazione, &errore));

  // A click that ends, then one that stops: the sheet would show the earlier one, so there is none.
  scrivi_caso_estivo();
  calcola();
  ASSERT_TRUE(finestra->ultima_corsa());
  scrivi(finestra->Edit2, QStringLiteral("trenta"));
  Messaggio m;
  calcola(&m);
  ASSERT_TRUE(m.visto);
  EXPECT_FALSE(finestra->esporta_relazione(QString::fromStdString(pdf), intestazione, &errore));
  EXPECT_TRUE(errore.startsWith(QStringLiteral("Nessun calcolo concluso"))) << errore.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));
  QDir(dir).removeRecursively();
}

// The form for the title block starts from what was last confirmed, also when the export that followed
// was cancelled, its appendix box included (off the first time); cancelling the form itself goes no further.
TEST_F(CompEPTest, TheSheetFormStartsFromTheLastValues) {
  QSettings(QStringLiteral("Quorvex"), QStringLiteral("quorvex")).remove(QStringLiteral("relazione"));
  scrivi_caso_estivo();
  calcola();
  const QStringList valori = {QStringLiteral("Sede di via Roma"), QStringLiteral("Ufficio 1.02"),
                              QStringLiteral("Ing. Rossi")};
  {
    QStringList iniziali;
    QString casella;
    bool spuntata = true;
    AlModale<QDialog> form([&](QDialog* d) {
      const QList<QLineEdit*> campi = d->findChildren<QLineEdit*>();
      for (qsizetype i = 0; i < campi.size(); ++i) {
        iniziali << campi[i]->text();
        campi[i]->setText(valori.value(i));
      }
      // The appendix is off until asked for.
      if (auto* appendice = d->findChild<QCheckBox*>()) {
        casella = appendice->text();
        spuntata = appendice->isChecked();
        appendice->setChecked(true);
      }
      d->accept();
    });
    AlModale<QFileDialog> file([](QFileDialog* d) { d->reject(); });
    finestra->esportaRelazioneClick();
    ASSERT_TRUE(form.visto());
    EXPECT_TRUE(file.visto());
    EXPECT_EQ(QStringList({"", "", ""}), iniziali);
    EXPECT_EQ("Appendice: rapporto completo", casella.toStdString());
    EXPECT_FALSE(spuntata);
  }
  QStringList iniziali;
  bool spuntata = false;
  AlModale<QDialog> form([&](QDialog* d) {
    for (const QLineEdit* c : d->findChildren<QLineEdit*>()) iniziali << c->text();
    if (const auto* appendice = d->findChild<QCheckBox*>()) spuntata = appendice->isChecked();
    d->reject();
  });
  finestra->stampaClick();
  ASSERT_TRUE(form.visto());
  EXPECT_EQ(valori, iniziali);
  EXPECT_TRUE(spuntata);
  EXPECT_TRUE(finestra->intestazione_predefinita().appendice);
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

// Over the chart frame a tooltip reads the air state under the mouse; outside it, nothing.
TEST_F(CompEPTest, TheChartReadsTheAirStateUnderTheMouse) {
  const QString d = QString::fromStdString(finestra->separatori().decimal);
  auto atteso = [&d](const char* testo) { return QString::fromUtf8(testo).replace(QLatin1Char('.'), d); };
  struct Caso {
    const char* dove;
    QPoint punto;
    const char* testo;  // "" for no readout
  };
  const Caso casi[] = {
      // Room air at 20 °C and 50 % lies on this pixel.
      {"room air",
       {114, 248},
       "t [\xC2\xB0"
       "C]: 20.0\nx [g/kg]: 7.28\nh [kJ/kg]: 38.6\nUR [%]: 50"},
      // Just inside the top-left corner of the frame (37.4, 28.05).
      {"dry air, top-left corner",
       {38, 29},
       "t [\xC2\xB0"
       "C]: 49.6\nx [g/kg]: 0.06\nh [kJ/kg]: 50.0\nUR [%]: 0"},
      // Far right of the saturation curve, at -6 °C: fog, not an air state.
      {"beyond saturation",
       {600, 450},
       "t [\xC2\xB0"
       "C]: -6.2\nx [g/kg]: 53.49\nh [kJ/kg]: 126.9\nUR: oltre la saturazione"},
      {"temperature scale", {12, 300}, ""},
      {"enthalpy labels above the chart", {400, 10}, ""},
      {"the fields' band", {400, 600}, ""},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.dove);
    EXPECT_EQ(atteso(c.testo).toStdString(), finestra->lettura(c.punto).toStdString());
    QTest::mouseMove(finestra.get(), c.punto);
    if (*c.testo) {
      // On a real X server the move reaches the window a little later; the earlier tip shows till then.
      const bool mostrata =
          QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == atteso(c.testo); }, 2000);
      EXPECT_TRUE(mostrata) << QToolTip::text().toStdString();
    } else {
      EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }
  }
}

// The chart's grid and its readout are at the pressure of the basis in use: at 1000 m (89874.5 Pa) the
// window paints the grid of that pressure, not the standard atmosphere's, and the same point of the chart
// (the same t, x and h) reads the relative humidity of air at that pressure. Back on the built-in basis both
// are the sea level's again.
TEST_F(CompEPTest, TheChartAndItsReadoutTakeThePressureOfTheBasis) {
  const QString dir = QDir::tempPath() + QStringLiteral("/quorvex-quota-") + QString::number(::getpid());
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString montagna = dir + QStringLiteral("/montagna.json");
  {
    std::ofstream f(montagna.toStdString());
    f << R"({"altitudine_m": 1000})";
  }
  const std::string& d = finestra->separatori().decimal;
  // The chart area alone, above the fields' band: what the paint draws there is the grid.
  const QRect grafico(0, 0, finestra->width(), 560);
  const auto griglia_a = [&](double p_atm) {
    quorvex::Telaio telaio;
    return quorvex::render_client_area(telaio, finestra->width(), finestra->height(), d, p_atm,
                                       quorvex::RecordingCanvas{})
        .copy(grafico);
  };
  const auto dipinta = [&] {
    finestra->repaint();
    return finestra->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(grafico);
  };
  const QImage al_mare = griglia_a(quorvex::p_atm_standard);
  const QImage in_quota = griglia_a(quorvex::p_atm_altitudine(1000));
  ASSERT_NE(al_mare, in_quota) << "the humidity curves do not move with the pressure";
  EXPECT_EQ(al_mare, dipinta());
  // Room air at 20 °C and 50 % at sea level: at 1000 m the same humidity ratio holds a vapour pressure
  // lower by the pressures' ratio, 89874.5 / 101325, so 44.5 % (50.19 % shown as 50 at sea level).
  const QPoint aria_ambiente(114, 248);
  const auto atteso = [&d](const char* testo) {
    return QString::fromUtf8(testo).replace(QLatin1Char('.'), QString::fromStdString(d)).toStdString();
  };
  const char* lettura_al_mare =
      "t [\xC2\xB0"
      "C]: 20.0\nx [g/kg]: 7.28\nh [kJ/kg]: 38.6\nUR [%]: 50";
  EXPECT_EQ(atteso(lettura_al_mare), finestra->lettura(aria_ambiente).toStdString());
  // Just beyond the saturation curve of sea level at 13 °C, below the one of 1000 m, where saturated air
  // holds more vapour per kg of dry air.
  const QPoint nebbia(142, 300);
  const char* nebbia_al_mare =
      "t [\xC2\xB0"
      "C]: 13.1\nx [g/kg]: 9.94\nh [kJ/kg]: 38.2\nUR: oltre la saturazione";
  EXPECT_EQ(atteso(nebbia_al_mare), finestra->lettura(nebbia).toStdString());

  QString errore;
  ASSERT_TRUE(finestra->carica_progetto(montagna, &errore)) << errore.toStdString();
  EXPECT_EQ(in_quota, dipinta());
  EXPECT_EQ(atteso("t [\xC2\xB0"
                   "C]: 20.0\nx [g/kg]: 7.28\nh [kJ/kg]: 38.6\nUR [%]: 45"),
            finestra->lettura(aria_ambiente).toStdString());
  EXPECT_EQ(atteso("t [\xC2\xB0"
                   "C]: 13.1\nx [g/kg]: 9.94\nh [kJ/kg]: 38.2\nUR [%]: 94"),
            finestra->lettura(nebbia).toStdString());

  ASSERT_TRUE(finestra->carica_progetto(QStringLiteral(QUORVEX_EXAMPLES "/design-default.json"), &errore))
      << errore.toStdString();
  EXPECT_EQ(al_mare, dipinta());
  EXPECT_EQ(atteso(lettura_al_mare), finestra->lettura(aria_ambiente).toStdString());
  EXPECT_EQ(atteso(nebbia_al_mare), finestra->lettura(nebbia).toStdString());
  QDir(dir).removeRecursively();
}

// With Qt's Italian translations, the dialog of "Salva grafico..." speaks the window's language.
TEST_F(CompEPTest, TheSaveDialogSpeaksItalian) {
  QTranslator* traduzioni = quorvex::installa_traduzioni_qt();
  ASSERT_NE(nullptr, traduzioni) << "Qt's Italian translations (qt6-translations-l10n) are missing";
  QStringList testi;
  AlModale<QFileDialog> chiude([&testi](QFileDialog* dialogo) {
    for (QPushButton* b : dialogo->findChildren<QPushButton*>()) testi << b->text();
    for (QLabel* l : dialogo->findChildren<QLabel*>()) testi << l->text();
    dialogo->reject();
  });
  finestra->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
  QTest::keySequence(finestra.get(), QKeySequence::Save);
  QCoreApplication::removeTranslator(traduzioni);
  delete traduzioni;
  ASSERT_TRUE(chiude.visto());
  const std::string tutti = testi.join(" | ").toStdString();
  EXPECT_TRUE(testi.contains("Annulla")) << tutti;
  EXPECT_TRUE(testi.contains("&Salva") || testi.contains("Salva")) << tutti;
  for (const char* inglese : {"Cancel", "&Save", "Save", "File &name:", "Files of type:", "Look in:"}) {
    EXPECT_FALSE(testi.contains(inglese)) << inglese << " in " << tutti;
  }
}

TEST_F(CompEPTest, ChiudiClosesTheWindowThroughTheModuleReference) {
  finestra->hide();
  AlModale<Tcomp_EP_> chiude([](Tcomp_EP_* w) { QTest::mouseClick(w->chiudi, Qt::LeftButton); });
  EXPECT_EQ(QDialog::Rejected, finestra->exec());
  EXPECT_TRUE(chiude.visto());
  EXPECT_FALSE(finestra->isVisible());
}

TEST(Quorvex1Test, MainWindowOpensTheCalculationWindowOnceAndButton1EndsTheProgram) {
  TQuorvex1 principale(quorvex_test::stato_processo());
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
  // Settings the windows keep go to a folder of the tests', never to the user's, and one of this process's
  // own: CTest runs the tests side by side, each in a process of its own, and two of them writing the sheet's
  // title block into one file read each other's values.
  QStandardPaths::setTestModeEnabled(true);
  const QTemporaryDir impostazioni;
  if (impostazioni.isValid()) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, impostazioni.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, impostazioni.path());
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
