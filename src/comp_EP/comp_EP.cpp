#include "comp_EP/comp_EP.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "comp_EP/calculation/calcolo.h"
#include "comp_EP/chart/frame.h"
#include "comp_EP/chart/lettura.h"
#include "comp_EP/picture.h"
#include "comp_EP/qpainter_canvas.h"
#include "comp_EP/regional.h"
#include "quorvex/error_box.h"
#include "report/calc_error.h"
#include "report/output.h"

namespace quorvex {

QPointer<Tcomp_EP_> comp_EP_;

namespace {

// Process-wide: the console channel on standard output, the chart frame shared by the paint and the
// calculation, and the calculation context whose process-wide variables carry over between windows.
FdSink stdout_sink(1);
Output output(stdout_sink);
Telaio telaio;
Calcolo calcolo(telaio, output);

QLabel* etichetta(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                  int height) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  // A label sizes itself to its caption from its left edge, so a font a little wider than the form's does
  // not cut the caption short.
  const int needed =
      std::max(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(label->text()));
  label->setGeometry(left, top, std::max(width, needed), height);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QLineEdit* campo(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* edit = new QLineEdit(QString::fromLatin1(name), parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top, width, height);
  return edit;
}

QPushButton* pulsante(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                      int height) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, top, width, height);
  // Enter in a field must not press a button: a value is typed, then "Calcola" is clicked.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

Tcomp_EP_::Tcomp_EP_(QWidget* owner) : QDialog(owner), separatori_(separatori_regionali()) {
  setObjectName(QStringLiteral("comp_EP_"));
  setWindowTitle(QStringLiteral("Calcolo EP"));
  setFont(quorvex_font(10));
  QPalette colori = palette();
  colori.setColor(QPalette::Window, Qt::white);
  setPalette(colori);
  setAutoFillBackground(true);

  // The buttons first: chiudi heads the tab order and so holds the focus when the window opens.
  chiudi = pulsante(this, "chiudi", "chiudi", 286, 679, 56, 19);
  calcola = pulsante(this, "calcola", "Calcola", 200, 679, 56, 19);

  Label8 = etichetta(this, "Label8", "U medio involucro [W/(m2 K)]", 16, 584, 138, 12);
  Edit4 = campo(this, "Edit4", 160, 578, 49, 20);
  Label9 = etichetta(this, "Label9", "Sup. disp. [m2]", 230, 584, 69, 12);
  Edit5 = campo(this, "Edit5", 305, 578, 43, 20);
  Label10 = etichetta(this, "Label10", "Radiazione Solare entrante [W]", 14, 616, 139, 12);
  Edit6 = campo(this, "Edit6", 162, 610, 49, 20);
  Label1 = etichetta(this, "Label1", "n. occupanti", 230, 613, 56, 12);
  Edit1 = campo(this, "Edit1", 305, 610, 43, 20);
  Label3 = etichetta(this, "Label3", "potenza altre fonti interne [W]:", 15, 648, 139, 12);
  Edit7 = campo(this, "Edit7", 160, 648, 49, 20);
  Label7 = etichetta(this, "Label7", "UR esterna [%]", 230, 648, 69, 12);
  Edit3 = campo(this, "Edit3", 311, 645, 37, 20);
  Label2 = etichetta(this, "Label2", "t esterna [°C]", 16, 684, 61, 12);
  Edit2 = campo(this, "Edit2", 88, 678, 43, 20);

  QWidget* ordine[] = {chiudi, calcola, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
  for (std::size_t i = 1; i < std::size(ordine); ++i) setTabOrder(ordine[i - 1], ordine[i]);
  chiudi->setFocus();

  salva_grafico_ = new QAction(QStringLiteral("Salva grafico..."), this);
  salva_grafico_->setShortcut(QKeySequence::Save);
  salva_grafico_->setShortcutContext(Qt::WindowShortcut);
  addAction(salva_grafico_);
  connect(salva_grafico_, &QAction::triggered, this, &Tcomp_EP_::salvaGraficoClick);

  // The readout follows the mouse over the chart without a button held.
  setMouseTracking(true);

  connect(calcola, &QPushButton::clicked, this, &Tcomp_EP_::calcolaClick);
  connect(chiudi, &QPushButton::clicked, this, &Tcomp_EP_::chiudiClick);

  move(0, 0);
  resize(748, 761);
}

void Tcomp_EP_::calcolaClick() {
  QLineEdit* campo_errato = nullptr;
  gestisci(this, [this, &campo_errato] {
    // Schedules the repaint also when the calculation stops, so that what it drew so far shows.
    struct Ridisegna {
      Tcomp_EP_* w;
      ~Ridisegna() { w->update(); }
    } ridisegna{this};

    const Campi campi{Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString(),
                      Edit4->text().toStdString(), Edit5->text().toStdString(), Edit6->text().toStdString(),
                      Edit7->text().toStdString()};
    // The kept drawing is the last click's alone: a new result never stands beside a stale one, and a click
    // that stops keeps exactly what it drew before the stop.
    disegno_.clear();
    dimensione_disegno_ = size();
    try {
      calcolo.calcolaClick(campi, width(), height(), separatori_, disegno_);
    } catch (const ErroreCampo& e) {
      QLineEdit* const edit[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
      if (e.campo() >= 0 && e.campo() < static_cast<int>(std::size(edit))) campo_errato = edit[e.campo()];
      throw;
    }
  });
  // Once the message box is closed, the refused field is ready to be typed over.
  if (campo_errato) {
    campo_errato->setFocus(Qt::OtherFocusReason);
    campo_errato->selectAll();
  }
}

void Tcomp_EP_::chiudiClick() {
  gestisci(this, [this] {
    Tcomp_EP_* finestra = comp_EP_ ? comp_EP_.data() : this;
    finestra->close();
  });
}

void Tcomp_EP_::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(salva_grafico_);
  menu.exec(event->globalPos());
}

QString Tcomp_EP_::lettura(QPointF pos) const {
  // The frame of the current client size, apart from the one the paint and the calculation share.
  Telaio qui;
  imposta_graf(qui, width(), height());
  const std::optional<StatoLetto> s = stato_sotto(qui, pos.x(), pos.y());
  if (!s) return {};
  const QString decimale = QString::fromStdString(separatori_.decimal);
  auto numero = [&decimale](double v, int decimali) {
    // No "-0,0" for a value that rounds to zero from below.
    if (std::abs(v) * std::pow(10.0, decimali) < 0.5) v = 0;
    return QString::number(v, 'f', decimali).replace(QLatin1Char('.'), decimale);
  };
  const QString umidita = s->oltre_saturazione ? QStringLiteral("UR: oltre la saturazione")
                                               : QStringLiteral("UR [%]: ") + numero(100 * s->ur, 0);
  return QStringLiteral("t [\u00B0C]: %1\nx [g/kg]: %2\nh [kJ/kg]: %3\n%4")
      .arg(numero(s->t, 1), numero(1000 * s->x, 2), numero(s->h, 1), umidita);
}

void Tcomp_EP_::mouseMoveEvent(QMouseEvent* event) {
  // A convenience: should the readout fail, it shows nothing rather than a message box at every move.
  QString testo;
  if (messaggio_di([&] { testo = lettura(event->position()); })) testo.clear();
  if (testo.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPosition().toPoint(), testo, this);
  }
  QDialog::mouseMoveEvent(event);
}

void Tcomp_EP_::leaveEvent(QEvent* event) {
  QToolTip::hideText();
  QDialog::leaveEvent(event);
}

void Tcomp_EP_::salvaGraficoClick() {
  gestisci(this, [this] {
    QString filtro;
    QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Salva grafico"), QStringLiteral("grafico.png"),
                                     QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"), &filtro);
    if (file.isEmpty()) return;
    // A name typed without a suffix takes the one of the chosen filter.
    if (QFileInfo(file).suffix().isEmpty()) {
      file += filtro.startsWith(QStringLiteral("SVG"))   ? QStringLiteral(".svg")
              : filtro.startsWith(QStringLiteral("PDF")) ? QStringLiteral(".pdf")
                                                         : QStringLiteral(".png");
    }
    QString errore;
    if (!salva_grafico(file, &errore)) mostra_errore(this, errore);
  });
}

bool Tcomp_EP_::salva_grafico(const QString& file, QString* error) {
  const std::string suffisso = QFileInfo(file).suffix().toLower().toStdString();
  if (suffisso != "png" && suffisso != "svg" && suffisso != "pdf") {
    *error = QStringLiteral("Cannot save %1: use a .png, .svg or .pdf file").arg(file);
    return false;
  }
  const QByteArray dati = encode_picture(suffisso, size(), [this](QPainter& painter) { render(&painter); });
  QString motivo = QStringLiteral("the picture cannot be drawn");
  if (!dati.isEmpty() && write_whole_file(file, dati, &motivo)) return true;
  *error = QStringLiteral("Cannot save %1: %2").arg(file, motivo);
  return false;
}

void Tcomp_EP_::FormPaint() {
  QPainter painter(this);
  paint_client_area(painter, telaio, width(), height(), separatori_.decimal, disegno_);
}

void Tcomp_EP_::paintEvent(QPaintEvent*) {
  // A message box must not open inside a paint event; it waits for the event loop.
  gestisci_differito(this, [this] { FormPaint(); });
}

void Tcomp_EP_::resizeEvent(QResizeEvent* event) {
  // The kept drawing was mapped in the chart frame of its own client size; on another grid it would lie.
  if (!disegno_.empty() && event->size() != dimensione_disegno_) disegno_.clear();
  QDialog::resizeEvent(event);
}

void Tcomp_EP_::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) {
    gestisci(this, [this] {
      separatori_ = separatori_regionali();
      update();
    });
  }
  QDialog::changeEvent(event);
}

void Tcomp_EP_::keyPressEvent(QKeyEvent* event) {
  // Escape does not close the window: only "chiudi" and the title bar do.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace quorvex
