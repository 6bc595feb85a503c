#include "comp_EP/comp_EP.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QSettings>
#include <QToolTip>
#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "comp_EP/anno_window.h"
#include "comp_EP/basis_dialog.h"
#include "comp_EP/file_dialogs.h"
#include "comp_EP/massa_dialog.h"
#include "core/calculation/sequenza.h"
#include "core/chart/frame.h"
#include "core/chart/lettura.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"
#include "core/report/visible_text.h"
#include "error_box/error_box.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/regional.h"
#include "files/results_out.h"
#include "files/rooms_csv.h"
#include "files/standard_descriptors.h"
#include "paint/client_area.h"
#include "paint/picture.h"
#include "paint/qpainter_canvas.h"
#include "sheet/sheet.h"

namespace quorvex {

QPointer<Tcomp_EP_> comp_EP_;

namespace {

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

QLineEdit* casella(QWidget* parent, const char* name, int left, int top, int width, int height) {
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

// The message box's words for a refused field: a negative value in Italian, with the value; a text that is no
// number with the conversion's own message first, then which field it was and what it held.
QString messaggio_campo(const Corsa& corsa, const QString& testo) {
  const DescrizioneCampo& c = campi_descritti[static_cast<std::size_t>(corsa.campo)];
  if (corsa.motivo == ErroreCampo::Motivo::negativo)
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(c.negativo_it),
                                         QString::fromStdString(corsa.valore_campo));
  return messaggio_non_numero(corsa.messaggio, QString::fromUtf8(c.etichetta), testo);
}

// The controls of `finestra` that Tab reaches, in the order they stand on the screen: row by row from the
// top, left to right within a row. Controls whose heights overlap share a row, so that a field set a few
// pixels above its neighbour still follows it.
std::vector<QWidget*> in_ordine_sullo_schermo(const QWidget& finestra) {
  std::vector<QWidget*> controlli;
  for (QWidget* c : finestra.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!c->isHidden() && (c->focusPolicy() & Qt::TabFocus)) controlli.push_back(c);
  const auto in_alto = [](const QWidget* a, const QWidget* b) {
    return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
  };
  std::stable_sort(controlli.begin(), controlli.end(), in_alto);
  auto inizio_riga = controlli.begin();
  while (inizio_riga != controlli.end()) {
    auto fine_riga = std::next(inizio_riga);
    int fondo = (*inizio_riga)->geometry().bottom();
    for (; fine_riga != controlli.end() && (*fine_riga)->y() <= fondo; ++fine_riga)
      fondo = std::max(fondo, (*fine_riga)->geometry().bottom());
    std::stable_sort(inizio_riga, fine_riga,
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    inizio_riga = fine_riga;
  }
  return controlli;
}

// The smallest client size that shows every control of `finestra` whole and the results table the
// calculation writes in the band (a value of up to nine characters), with the margin the form leaves left
// of its controls on the right and below as well. The chart takes what is above the band at any size.
QSize dimensione_minima(const QWidget& finestra) {
  QRect occupato(
      QPoint(tabella_x_etichette, tabella_y_prima_riga),
      QPoint(tabella_x_valori + finestra.fontMetrics().horizontalAdvance(QStringLiteral("-99999999")),
             tabella_y_prima_riga + tabella_passo_righe * (tabella_righe - 1) +
                 finestra.fontMetrics().height()));
  int margine = occupato.left();
  for (const QWidget* c : finestra.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (c->isHidden()) continue;
    occupato |= c->geometry();
    margine = std::min(margine, c->x());
  }
  return {occupato.right() + 1 + margine, occupato.bottom() + 1 + margine};
}

}  // namespace

Tcomp_EP_::Tcomp_EP_(ProcessState& stato, QWidget* owner)
    : QDialog(owner), stato_(stato), separatori_(separatori_regionali()) {
  setObjectName(QStringLiteral("comp_EP_"));
  setWindowTitle(QStringLiteral("Calcolo EP"));
  setFont(quorvex_font(10));
  QPalette colori = palette();
  colori.setColor(QPalette::Window, Qt::white);
  setPalette(colori);
  setAutoFillBackground(true);

  crea_controlli();
  crea_azioni();
  usa_progetto(stato_.progetto_in_uso, stato_.file_progetto_in_uso);
  apri_file_di_avvio();

  // The readout follows the mouse over the chart without a button held.
  setMouseTracking(true);

  // Once every control is made: Tab follows them as they stand on the screen, and the window cannot shrink
  // below the size that shows them all. chiudi holds the focus when the window opens.
  const std::vector<QWidget*> ordine = in_ordine_sullo_schermo(*this);
  for (std::size_t i = 1; i < ordine.size(); ++i) setTabOrder(ordine[i - 1], ordine[i]);
  chiudi->setFocus();
  setMinimumSize(dimensione_minima(*this));

  move(0, 0);
  resize(748, 761);
}

void Tcomp_EP_::crea_controlli() {
  chiudi = pulsante(this, "chiudi", "chiudi", 286, 679, 56, 19);
  calcola = pulsante(this, "calcola", "Calcola", 200, 679, 56, 19);

  Label8 = etichetta(this, "Label8", campi_descritti[3].etichetta, 16, 584, 138, 12);
  Edit4 = casella(this, "Edit4", 160, 578, 49, 20);
  Label9 = etichetta(this, "Label9", campi_descritti[4].etichetta, 230, 584, 69, 12);
  Edit5 = casella(this, "Edit5", 305, 578, 43, 20);
  Label10 = etichetta(this, "Label10", campi_descritti[5].etichetta, 14, 616, 139, 12);
  Edit6 = casella(this, "Edit6", 162, 610, 49, 20);
  Label1 = etichetta(this, "Label1", campi_descritti[0].etichetta, 230, 613, 56, 12);
  Edit1 = casella(this, "Edit1", 305, 610, 43, 20);
  Label3 = etichetta(this, "Label3", campi_descritti[6].etichetta, 15, 648, 139, 12);
  Edit7 = casella(this, "Edit7", 160, 648, 49, 20);
  Label7 = etichetta(this, "Label7", campi_descritti[2].etichetta, 230, 648, 69, 12);
  Edit3 = casella(this, "Edit3", 311, 645, 37, 20);
  Label2 = etichetta(this, "Label2", campi_descritti[1].etichetta, 16, 684, 61, 12);
  Edit2 = casella(this, "Edit2", 88, 678, 43, 20);

  LabelAperture = etichetta(this, "LabelAperture", "Aperture (orientamento=m\u00B2)", 16, 716, 138, 12);
  EditAperture = casella(this, "EditAperture", 160, 710, 188, 20);
  EditAperture->clear();

  connect(calcola, &QPushButton::clicked, this, &Tcomp_EP_::calcolaClick);
  connect(chiudi, &QPushButton::clicked, this, &Tcomp_EP_::chiudiClick);
}

void Tcomp_EP_::crea_azioni() {
  salva_grafico_ = new QAction(QStringLiteral("Salva grafico..."), this);
  salva_grafico_->setShortcut(QKeySequence::Save);
  salva_grafico_->setShortcutContext(Qt::WindowShortcut);
  addAction(salva_grafico_);
  connect(salva_grafico_, &QAction::triggered, this, &Tcomp_EP_::salvaGraficoClick);
  esporta_relazione_ = new QAction(QStringLiteral("Esporta relazione PDF..."), this);
  connect(esporta_relazione_, &QAction::triggered, this, &Tcomp_EP_::esportaRelazioneClick);
  stampa_ = new QAction(QStringLiteral("Stampa..."), this);
  connect(stampa_, &QAction::triggered, this, &Tcomp_EP_::stampaClick);

  parametri_progetto_ = new QAction(QStringLiteral("Parametri di progetto..."), this);
  connect(parametri_progetto_, &QAction::triggered, this, &Tcomp_EP_::parametriProgettoClick);
  salva_dati_ = new QAction(QStringLiteral("Salva dati..."), this);
  connect(salva_dati_, &QAction::triggered, this, &Tcomp_EP_::salvaDatiClick);
  apri_dati_ = new QAction(QStringLiteral("Apri dati..."), this);
  connect(apri_dati_, &QAction::triggered, this, &Tcomp_EP_::apriDatiClick);
  anno_tipo_ = new QAction(QStringLiteral("Anno tipo da file meteo..."), this);
  connect(anno_tipo_, &QAction::triggered, this, &Tcomp_EP_::annoTipoClick);
  massa_termica_ = new QAction(QStringLiteral("Massa termica..."), this);
  connect(massa_termica_, &QAction::triggered, this, &Tcomp_EP_::massaClick);
  progetto_da_meteo_ = new QAction(QStringLiteral("Usa le condizioni di progetto del file meteo"), this);
  progetto_da_meteo_->setCheckable(true);
}

void Tcomp_EP_::apri_file_di_avvio() {
  QString errore;
  if (!stato_.progetto_all_avvio.isEmpty() && !carica_progetto(stato_.progetto_all_avvio, &errore))
    show_error(this, errore);
  if (!stato_.dati_all_avvio.isEmpty() && !apri_dati(stato_.dati_all_avvio, &errore))
    show_error(this, errore);
  stato_.progetto_all_avvio.clear();
  stato_.dati_all_avvio.clear();
}

std::array<QLineEdit*, 7> Tcomp_EP_::campi_finestra() const {
  return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
}

Campi Tcomp_EP_::testi_campi() const {
  Campi campi;
  const std::array<QLineEdit*, 7> edit = campi_finestra();
  for (std::size_t i = 0; i < edit.size(); ++i)
    campi.*campi_descritti[i].membro = edit[i]->text().toStdString();
  campi.aperture = EditAperture->text().toStdString();
  campi.massa = massa_;
  return campi;
}

void Tcomp_EP_::calcolaClick() {
  QLineEdit* campo_errato = nullptr;
  handle_errors(this, [this, &campo_errato] {
    // Each entry into the calculation sets the floating-point state it needs: a file dialog, a style or a
    // plugin run in this thread before may have left a flag raised or a control word changed.
    const FloatingPointScope ambiente;
    // The kept drawing is the last click's alone: a new result never stands beside a stale one, and a click
    // that stops keeps exactly what it drew before the stop. The report is kept too, for the sheet.
    disegno_.clear();
    dimensione_disegno_ = size();
    RichiestaCorsa richiesta{testi_campi(), separatori_, stato_.progetto_in_uso, width(), height(), {}};
    richiesta.mostra = tabella_risultati;
    Corsa corsa = esegui_corsa(std::move(richiesta), stato_.stdout_sink, true, stato_.telaio);
    corsa.disegno.replay(disegno_);
    update();
    // A sheet is the last click's: after one that stopped there is none until a click ends again.
    ultima_corsa_.reset();
    if (!corsa.conclusa) {
      const std::array<QLineEdit*, 7> edit = campi_finestra();
      if (corsa.campo < 0 || corsa.campo >= static_cast<int>(edit.size())) throw CalcError(corsa.messaggio);
      campo_errato = edit[static_cast<std::size_t>(corsa.campo)];
      throw CalcError(messaggio_campo(corsa, campo_errato->text()).toStdString());
    }
    ultima_corsa_ = CorsaConclusa{std::move(corsa), stato_.file_progetto_in_uso};
  });
  // Once the message box is closed, the refused field is ready to be typed over.
  if (campo_errato) {
    campo_errato->setFocus(Qt::OtherFocusReason);
    campo_errato->selectAll();
  }
}

void Tcomp_EP_::chiudiClick() {
  handle_errors(this, [this] {
    Tcomp_EP_* finestra = comp_EP_ ? comp_EP_.data() : this;
    finestra->close();
  });
}

void Tcomp_EP_::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(salva_grafico_);
  menu.addAction(esporta_relazione_);
  menu.addAction(stampa_);
  menu.addSeparator();
  menu.addAction(parametri_progetto_);
  menu.addAction(salva_dati_);
  menu.addAction(apri_dati_);
  menu.addSeparator();
  menu.addAction(anno_tipo_);
  menu.addAction(massa_termica_);
  menu.addAction(progetto_da_meteo_);
  menu.exec(event->globalPos());
}

QString Tcomp_EP_::lettura(QPointF pos) const {
  // The frame of the current client size, apart from the one the paint and the calculation share.
  Telaio qui;
  imposta_graf(qui, width(), height());
  const std::optional<StatoLetto> s =
      stato_sotto(qui, pos.x(), pos.y(), p_atm_progetto(stato_.progetto_in_uso));
  if (!s) return {};
  auto numero = [this](double v, int decimali) {
    return QString::fromStdString(forma_fissa(v, decimali, separatori_.decimal));
  };
  const QString umidita = s->oltre_saturazione ? QStringLiteral("UR: oltre la saturazione")
                                               : QStringLiteral("UR [%]: ") + numero(100 * s->ur, 0);
  return QStringLiteral("t [\u00B0C]: %1\nx [g/kg]: %2\nh [kJ/kg]: %3\n%4")
      .arg(numero(s->t, 1), numero(1000 * s->x, 2), numero(s->h, 1), umidita);
}

void Tcomp_EP_::mouseMoveEvent(QMouseEvent* event) {
  // A convenience: should the readout fail, it shows nothing rather than a message box at every move.
  QString testo;
  if (message_of([&] { testo = lettura(event->position()); })) testo.clear();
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
  handle_errors(this, [this] {
    const QString file =
        picture_file_dialog(this, QStringLiteral("Salva grafico"), QStringLiteral("grafico.png"));
    if (file.isEmpty()) return;
    QString errore;
    if (!salva_grafico(file, &errore)) show_error(this, errore);
  });
}

bool Tcomp_EP_::salva_grafico(const QString& file, QString* error) {
  const std::optional<std::string> formato = picture_format(file, error);
  if (!formato) return false;
  const QByteArray dati = encode_picture(*formato, size(), [this](QPainter& painter) { render(&painter); });
  QString motivo = QStringLiteral("the picture cannot be drawn");
  if (!dati.isEmpty() && write_whole_file(file, dati, &motivo)) return true;
  *error = QStringLiteral("Cannot save %1: %2").arg(file, motivo);
  return false;
}

namespace {

const QString kNessunaCorsa = QStringLiteral(
    "Nessun calcolo concluso: la relazione riporta l'ultimo \"Calcola\", che deve essere giunto alla fine "
    "con la base di progetto in uso. Premere \"Calcola\" con dati validi, poi ripetere.");

}  // namespace

IntestazioneFoglio Tcomp_EP_::intestazione_predefinita() const {
  return intestazione_salvata();
}

bool Tcomp_EP_::chiedi_intestazione(IntestazioneFoglio& intestazione) {
  QDialog form(this);
  form.setWindowTitle(QStringLiteral("Relazione di calcolo"));
  form.setMinimumWidth(420);  // room for a project's full name
  auto* progetto = new QLineEdit(intestazione.progetto, &form);
  auto* stanza = new QLineEdit(intestazione.stanza, &form);
  auto* autore = new QLineEdit(intestazione.autore, &form);
  auto* appendice = new QCheckBox(QStringLiteral("Appendice: rapporto completo"), &form);
  appendice->setChecked(intestazione.appendice);
  auto* layout = new QFormLayout(&form);
  layout->addRow(QStringLiteral("Progetto:"), progetto);
  layout->addRow(QStringLiteral("Stanza:"), stanza);
  layout->addRow(QStringLiteral("Autore:"), autore);
  layout->addRow(appendice);
  auto* pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
  layout->addRow(pulsanti);
  connect(pulsanti, &QDialogButtonBox::accepted, &form, &QDialog::accept);
  connect(pulsanti, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  if (form.exec() != QDialog::Accepted) return false;
  intestazione.progetto = progetto->text();
  intestazione.stanza = stanza->text();
  intestazione.autore = autore->text();
  intestazione.appendice = appendice->isChecked();
  QSettings s(QStringLiteral("Quorvex"), QStringLiteral("quorvex"));
  s.setValue(QStringLiteral("relazione/progetto"), intestazione.progetto);
  s.setValue(QStringLiteral("relazione/stanza"), intestazione.stanza);
  s.setValue(QStringLiteral("relazione/autore"), intestazione.autore);
  s.setValue(QStringLiteral("relazione/appendice"), intestazione.appendice);
  return true;
}

std::optional<DatiFoglio> Tcomp_EP_::foglio(const IntestazioneFoglio& intestazione, QString* error) const {
  if (!ultima_corsa_) {
    if (error) *error = kNessunaCorsa;
    return std::nullopt;
  }
  IntestazioneFoglio i = intestazione;
  i.file_progetto = ultima_corsa_->file_progetto;
  return componi_foglio(i, ultima_corsa_->corsa);
}

bool Tcomp_EP_::esporta_relazione(const QString& file, const IntestazioneFoglio& intestazione,
                                  QString* error) {
  const FloatingPointScope ambiente;
  const std::optional<DatiFoglio> dati = foglio(intestazione, error);
  return dati && salva_foglio(file, *dati, error);
}

bool Tcomp_EP_::stampa_relazione(QPrinter& printer, const IntestazioneFoglio& intestazione, QString* error) {
  const FloatingPointScope ambiente;
  const std::optional<DatiFoglio> dati = foglio(intestazione, error);
  if (!dati) return false;
  QString motivo;
  if (disegna_foglio(printer, *dati, &motivo)) return true;
  if (error) *error = QStringLiteral("Cannot print the sheet: %1").arg(motivo);
  return false;
}

std::optional<IntestazioneFoglio> Tcomp_EP_::intestazione_per(const QString& titolo) {
  if (!ultima_corsa_) {
    QMessageBox::information(this, titolo, kNessunaCorsa);
    return std::nullopt;
  }
  IntestazioneFoglio intestazione = intestazione_predefinita();
  if (!chiedi_intestazione(intestazione)) return std::nullopt;
  return intestazione;
}

void Tcomp_EP_::esportaRelazioneClick() {
  handle_errors(this, [this] {
    const std::optional<IntestazioneFoglio> intestazione =
        intestazione_per(QStringLiteral("Esporta relazione PDF"));
    if (!intestazione) return;
    // A room's name may hold characters that a file name cannot; with the words around it, it must fit one.
    const QString nome =
        intestazione->stanza.isEmpty()
            ? QStringLiteral("relazione.pdf")
            : QStringLiteral("relazione-%1.pdf")
                  .arg(safe_file_names({intestazione->stanza.toStdString()}, sizeof "relazione-.pdf" - 1)[0]);
    const QString file =
        with_suffix(QFileDialog::getSaveFileName(this, QStringLiteral("Esporta relazione PDF"), nome,
                                                 QStringLiteral("PDF (*.pdf)")),
                    QStringLiteral(".pdf"));
    if (file.isEmpty()) return;
    QString errore;
    if (!esporta_relazione(file, *intestazione, &errore)) show_error(this, errore);
  });
}

void Tcomp_EP_::stampaClick() {
  handle_errors(this, [this] {
    const std::optional<IntestazioneFoglio> intestazione = intestazione_per(QStringLiteral("Stampa"));
    if (!intestazione) return;
    QString errore;
    const std::optional<DatiFoglio> dati = foglio(*intestazione, &errore);
    QPrinter printer(QPrinter::HighResolution);
    prepara_stampante(printer, *dati);
    QPrintDialog dialogo(&printer, this);
    if (dialogo.exec() != QDialog::Accepted) return;
    if (!stampa_relazione(printer, *intestazione, &errore)) show_error(this, errore);
  });
}

void Tcomp_EP_::FormPaint() {
  const FloatingPointScope ambiente;
  QPainter painter(this);
  paint_client_area(painter, stato_.telaio, width(), height(), separatori_.decimal,
                    p_atm_progetto(stato_.progetto_in_uso), disegno_);
}

void Tcomp_EP_::paintEvent(QPaintEvent*) {
  // A message box must not open inside a paint event; it waits for the event loop.
  handle_errors_later(this, [this] { FormPaint(); });
}

void Tcomp_EP_::resizeEvent(QResizeEvent* event) {
  // The kept drawing was mapped in the chart frame of its own client size; on another grid it would lie.
  if (!disegno_.empty() && event->size() != dimensione_disegno_) disegno_.clear();
  QDialog::resizeEvent(event);
}

void Tcomp_EP_::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) {
    handle_errors(this, [this] {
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

void Tcomp_EP_::usa_progetto(const Progetto& base, const QString& file) {
  // A drawing, a table and a sheet of another basis would be read against this one: they go.
  if (!(base == stato_.progetto_in_uso) || file != stato_.file_progetto_in_uso) {
    disegno_.clear();
    ultima_corsa_.reset();
    update();
  }
  stato_.progetto_in_uso = base;
  stato_.file_progetto_in_uso = file;
  // The title names a basis other than the built-in one, so that no result is read against the wrong one.
  const QString nome = file_progetto();
  setWindowTitle(nome.isEmpty() ? QStringLiteral("Calcolo EP")
                                : QStringLiteral("Calcolo EP - %1").arg(QFileInfo(nome).fileName()));
}

QString Tcomp_EP_::file_progetto() const {
  return stato_.progetto_in_uso == Progetto{} ? QString() : stato_.file_progetto_in_uso;
}

bool Tcomp_EP_::carica_progetto(const QString& file, QString* error) {
  const std::optional<Progetto> base = leggi_progetto(file, error);
  if (!base) return false;
  usa_progetto(*base, QFileInfo(file).absoluteFilePath());
  return true;
}

bool Tcomp_EP_::salva_dati(const QString& file, QString* error) {
  Stanza s;
  s.nome = QFileInfo(file).completeBaseName().toStdString();
  s.campi = testi_campi();
  // The basis in use, always, so that the room opens again on it whatever basis is loaded then: the design
  // file relative to the room file's folder (so that the two can move together), or an empty cell for the
  // built-in basis.
  const QString base = file_progetto();
  s.design =
      base.isEmpty() ? std::string() : QFileInfo(file).absoluteDir().relativeFilePath(base).toStdString();
  QString motivo;
  if (write_whole_file(file, stanza_in_csv(s), &motivo)) return true;
  *error = QStringLiteral("Cannot save %1: %2").arg(file, motivo);
  return false;
}

bool Tcomp_EP_::apri_dati(const QString& file, QString* error) {
  // The cells are the fields' texts as typed, which this window's locale reads.
  const std::optional<std::vector<Stanza>> stanze = leggi_stanze(file, Campi{}, error, CelleCampi::testi);
  if (!stanze) return false;
  if (stanze->size() != 1) {
    *error =
        QStringLiteral("%1: %2 rooms; the window opens a file of one room (quorvex-calc --rooms runs many)")
            .arg(file)
            .arg(stanze->size());
    return false;
  }
  const Stanza& s = stanze->front();
  // The basis first: a design file that does not read leaves every field as it was.
  std::optional<Progetto> base;
  QString file_base;
  if (s.design && !s.design->empty()) {
    file_base = QFileInfo(file).absoluteDir().absoluteFilePath(QString::fromStdString(*s.design));
    base = leggi_progetto(file_base, error);
    if (!base) return false;
  } else if (s.design) {
    base = Progetto{};
  }
  const std::array<QLineEdit*, 7> edit = campi_finestra();
  for (std::size_t i = 0; i < edit.size(); ++i)
    edit[i]->setText(QString::fromStdString(s.campi.*campi_descritti[i].membro));
  EditAperture->setText(QString::fromStdString(s.campi.aperture));
  massa_ = s.campi.massa;
  if (base) usa_progetto(*base, file_base);
  return true;
}

void Tcomp_EP_::parametriProgettoClick() {
  handle_errors(this, [this] {
    BasisDialog modulo(stato_.progetto_in_uso, file_progetto(), separatori_, this);
    if (modulo.exec() == QDialog::Accepted) usa_progetto(modulo.progetto(), modulo.file());
  });
}

void Tcomp_EP_::salvaDatiClick() {
  handle_errors(this, [this] {
    const QString file =
        with_suffix(QFileDialog::getSaveFileName(this, QStringLiteral("Salva dati"),
                                                 QStringLiteral("stanza.csv"), QStringLiteral("CSV (*.csv)")),
                    QStringLiteral(".csv"));
    if (file.isEmpty()) return;
    QString errore;
    if (!salva_dati(file, &errore)) show_error(this, errore);
  });
}

void Tcomp_EP_::apriDatiClick() {
  handle_errors(this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Apri dati"), QString(),
                                                      QStringLiteral("CSV (*.csv);;Tutti i file (*)"));
    if (file.isEmpty()) return;
    QString errore;
    if (!apri_dati(file, &errore)) show_error(this, errore);
  });
}

FinestraAnno* Tcomp_EP_::apri_anno(const QString& file_meteo, QString* error) {
  const FloatingPointScope ambiente;
  RifiutoAnno rifiuto;
  std::optional<DomandaAnno> domanda =
      prepara_anno(file_meteo, testi_campi(), separatori_, stato_.progetto_in_uso, file_progetto(), &rifiuto,
                   progetto_da_meteo_->isChecked());
  if (domanda) {
    auto* finestra = new FinestraAnno(std::move(*domanda), separatori_, this);
    finestra->show();
    return finestra;
  }
  *error = rifiuto.messaggio;
  QLineEdit* campo = nullptr;
  const std::array<QLineEdit*, 7> edit = campi_finestra();
  if (rifiuto.campo == campo_aperture) {
    campo = EditAperture;
    *error += QStringLiteral("\nIl campo \u00AB%1\u00BB non \u00E8 valido: \u00AB%2\u00BB")
                  .arg(LabelAperture->text(),
                       QString::fromStdString(visible_text(EditAperture->text().toStdString())));
  } else if (rifiuto.campo >= 0 && rifiuto.campo < static_cast<int>(edit.size())) {
    campo = edit[static_cast<std::size_t>(rifiuto.campo)];
    // The words of a "Calcola" that stops on the same field.
    Corsa come_calcola;
    come_calcola.campo = rifiuto.campo;
    come_calcola.messaggio = rifiuto.messaggio.toStdString();
    come_calcola.motivo = rifiuto.motivo;
    come_calcola.valore_campo = rifiuto.valore;
    *error = messaggio_campo(come_calcola, campo->text());
  }
  if (campo) {
    campo->setFocus(Qt::OtherFocusReason);
    campo->selectAll();
  }
  return nullptr;
}

void Tcomp_EP_::massaClick() {
  MassaDialog modulo(massa_, this);
  if (modulo.exec() == QDialog::Accepted) massa_ = modulo.testi();
}

void Tcomp_EP_::annoTipoClick() {
  handle_errors(this, [this] {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Anno tipo da file meteo"), QString(),
                                     QStringLiteral("EnergyPlus weather (*.epw);;Tutti i file (*)"));
    if (file.isEmpty()) return;
    QString errore;
    if (apri_anno(file, &errore)) return;
    // As after "Calcola": the box first, then the refused field is ready to be typed over.
    QWidget* campo = focusWidget();
    show_error(this, errore);
    if (campo) campo->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace quorvex
