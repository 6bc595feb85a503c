/*
 * Shows a design basis as a form with one row for each entry of tabella_progetto, and turns the
 * form back into a checked Progetto. The constructor builds the rows, connects their marks and
 * then fills them; progetto_del_modulo does the reverse and remembers the field at fault, which
 * segnala then focuses. Two pairs of members must be kept apart: file_modulo_ and contenuto_file_
 * follow the file last opened or saved in the form, while progetto_ and file_ are the confirmed
 * outcome, updated in accept. Opening, saving or resetting therefore changes nothing confirmed
 * until the form is accepted.
 */
#include "comp_EP/basis_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/report/calc_error.h"
#include "core/report/conversions.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/report/visible_text.h"
#include "error_box/error_box.h"
#include "files/design_json.h"

namespace quorvex {

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString testo(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const QString kDalCaso = QStringLiteral("dal caso di progetto");

}  // namespace

// Gives two lines: the conversion's own message, then an Italian sentence with the field's label
// and the typed text. A message that begins with "Overflow" selects the out-of-range sentence, any
// other the not-a-number one, so the choice depends on the wording of the conversion's messages.
QString messaggio_non_numero(const std::string& messaggio, const QString& etichetta, const QString& testo) {
  const QString forma =
      messaggio.starts_with("Overflow")
          ? QStringLiteral(
                "Il campo \u00AB%1\u00BB contiene un numero fuori dall'intervallo ammesso: \u00AB%2\u00BB")
          : QStringLiteral("Il campo \u00AB%1\u00BB non contiene un numero: \u00AB%2\u00BB");
  return QString::fromStdString(messaggio) + u'\n' +
         forma.arg(etichetta, QString::fromStdString(visible_text(testo.toStdString())));
}

// The built-in basis has no file, so contenuto_file_ stays empty and cannot match any form
// contents in accept. The rows must all exist before collega_segni, which keeps references to
// them, and the marks are connected before mostra fills the fields.
BasisDialog::BasisDialog(const Progetto& base, const QString& file, const Separators& separatori,
                         QWidget* parent)
    : QDialog(parent),
      separatori_(separatori),
      file_modulo_(file),
      contenuto_file_(file.isEmpty() ? std::nullopt : std::optional<Progetto>(base)),
      progetto_(base),
      file_(file) {
  setObjectName(QStringLiteral("parametri_progetto"));
  QGridLayout* griglia = griglia_delle_righe();
  auto* interno = new QWidget;
  interno->setLayout(griglia);
  QScrollArea* scorrimento = area_scorrevole(interno);
  QDialogButtonBox* pulsanti = pulsanti_del_modulo();
  auto* nota = new QLabel(QStringLiteral(
      "* il valore differisce da quello predefinito. Un campo lasciato vuoto vale quanto dice la colonna "
      "\u00ABPredefinito\u00BB: le potenze installate sono allora quelle dei casi di progetto."));
  nota->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scorrimento, 1);
  layout->addWidget(nota);
  layout->addWidget(pulsanti);

  collega_segni();
  mostra(base);
  aggiorna_titolo();
  // Every row at once where the screen has room for it; else the rows scroll.
  const int intera = interno->sizeHint().height() + nota->sizeHint().height() +
                     pulsanti->sizeHint().height() + layout->spacing() * 2 + layout->contentsMargins().top() +
                     layout->contentsMargins().bottom();
  const QRect schermo = screen()->availableGeometry();
  // On a screen with 1000 usable pixels of height the form takes at most 900; a shorter form keeps
  // its full height, and a longer one scrolls inside the area.
  resize(std::min(sizeHint().width(), schermo.width()), std::min(intera, schermo.height() * 9 / 10));
}

// Headings take row 0 and parameters follow from row 1 in the table's order. With 20 parameters
// the last is in row 20, and row 21 is the empty one that stretches.
QGridLayout* BasisDialog::griglia_delle_righe() {
  auto* griglia = new QGridLayout;
  const QString intestazioni[] = {QStringLiteral("Parametro"), QStringLiteral("Unit\u00E0"),
                                  QStringLiteral("Ammessi"),   QStringLiteral("Predefinito"),
                                  QStringLiteral("Valore"),    QString()};
  for (int colonna = 0; colonna < static_cast<int>(std::size(intestazioni)); ++colonna) {
    auto* l = new QLabel(intestazioni[colonna]);
    QFont grassetto = l->font();
    grassetto.setBold(true);
    l->setFont(grassetto);
    griglia->addWidget(l, 0, colonna);
  }
  for (const ParametroProgetto& k : tabella_progetto()) aggiungi_riga(griglia, k);
  griglia->setColumnStretch(0, 1);
  griglia->setRowStretch(static_cast<int>(righe_.size()) + 1, 1);  // rows at the top of a taller form
  return griglia;
}

// The default text serves twice: as the placeholder of a key absent from the default basis, and as
// a measure for the field's least width.
QLineEdit* BasisDialog::campo_numero(const ParametroProgetto& k) const {
  auto* campo = new QLineEdit;
  const QString valore_predefinito = testo_predefinito(k);
  // Left empty, a field shows what applies then: the design case sizes the plant, or what the run takes.
  if (!k.presente(Progetto{})) campo->setPlaceholderText(valore_predefinito);
  // Room for a double's shortest text and for the placeholders.
  const QFontMetrics m = campo->fontMetrics();
  campo->setMinimumWidth(std::max(m.horizontalAdvance(kDalCaso), m.horizontalAdvance(valore_predefinito)) +
                         m.horizontalAdvance(QStringLiteral("MMM")));
  return campo;
}

// Fills the list with the words the parameter knows. Just the weekday parameter accepts free text,
// which imposta_parola later checks; NoInsert keeps such text from being added to the list on
// Enter.
QComboBox* BasisDialog::campo_parole(const ParametroProgetto& k) {
  auto* campo = new QComboBox;
  if (k.tipo == TipoParametro::giorni) {
    campo->setEditable(true);  // a list of weekdays besides the usual sets
    campo->setInsertPolicy(QComboBox::NoInsert);
  }
  for (const VoceParola& v : k.voci) campo->addItem(testo(v.testo));
  return campo;
}

// Sets exactly one of r.numero and r.parola, and the rest of the dialog tests which one to tell
// the kinds apart. The row also keeps the address of `k`, so the parameter table has to outlive
// the dialog.
void BasisDialog::aggiungi_riga(QGridLayout* griglia, const ParametroProgetto& k) {
  Riga r{k.chiave, testo(k.nome), &k};
  QWidget* campo = nullptr;
  if (k.a_parole()) {
    campo = r.parola = campo_parole(k);
  } else {
    campo = r.numero = campo_numero(k);
  }
  // Taken before the row is stored: the first parameter finds righe_ empty and gets row 1, under
  // the headings.
  const int riga = static_cast<int>(righe_.size()) + 1;
  auto* nome = new QLabel(r.nome);
  nome->setToolTip(testo(r.chiave));  // the key, as a design file writes it
  nome->setBuddy(campo);
  campo->setObjectName(testo(r.chiave));
  campo->setToolTip(testo(r.chiave));
  r.segno = new QLabel;
  // Reserves the width of two stars, so the columns do not shift when a mark appears or goes.
  r.segno->setMinimumWidth(r.segno->fontMetrics().horizontalAdvance(u'*') * 2);
  griglia->addWidget(nome, riga, 0);
  griglia->addWidget(new QLabel(testo(k.unita)), riga, 1);
  griglia->addWidget(new QLabel(QString::fromStdString(k.ammessi_in_breve())), riga, 2);
  griglia->addWidget(new QLabel(testo_predefinito(k)), riga, 3);
  griglia->addWidget(campo, riga, 4);
  griglia->addWidget(r.segno, riga, 5);
  righe_.push_back(r);
}

QScrollArea* BasisDialog::area_scorrevole(QWidget* interno) {
  auto* scorrimento = new QScrollArea;
  scorrimento->setWidget(interno);
  scorrimento->setWidgetResizable(true);
  scorrimento->setFrameShape(QFrame::NoFrame);
  // The least width includes the vertical scroll bar, so that its appearance does not cover the
  // last column or force scrolling sideways.
  scorrimento->setMinimumWidth(interno->sizeHint().width() +
                               scorrimento->verticalScrollBar()->sizeHint().width());
  return scorrimento;
}

QDialogButtonBox* BasisDialog::pulsanti_del_modulo() {
  auto* pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Buttons with the action and reset roles emit neither accepted nor rejected, so opening, saving
  // and resetting leave the form open.
  QPushButton* apri = pulsanti->addButton(QStringLiteral("Apri..."), QDialogButtonBox::ActionRole);
  QPushButton* salva = pulsanti->addButton(QStringLiteral("Salva..."), QDialogButtonBox::ActionRole);
  QPushButton* predefiniti =
      pulsanti->addButton(QStringLiteral("Valori predefiniti"), QDialogButtonBox::ResetRole);
  apri->setObjectName(QStringLiteral("apri"));
  salva->setObjectName(QStringLiteral("salva"));
  predefiniti->setObjectName(QStringLiteral("predefiniti"));
  // Enter in a field confirms nothing: a value is typed, then the form is confirmed (showEvent).
  for (QPushButton* b : pulsanti->findChildren<QPushButton*>()) b->setAutoDefault(false);
  connect(apri, &QPushButton::clicked, this, &BasisDialog::apriClick);
  connect(salva, &QPushButton::clicked, this, &BasisDialog::salvaClick);
  connect(predefiniti, &QPushButton::clicked, this, &BasisDialog::predefinitiClick);
  connect(pulsanti, &QDialogButtonBox::accepted, this, &BasisDialog::accept);
  connect(pulsanti, &QDialogButtonBox::rejected, this, &BasisDialog::reject);
  return pulsanti;
}

// The lambdas hold references into righe_, so no row may be added afterwards: a vector that grows
// would move its elements and leave them dangling. For the editable list currentTextChanged also
// fires while text is typed.
void BasisDialog::collega_segni() {
  for (Riga& r : righe_) {
    if (r.numero) {
      connect(r.numero, &QLineEdit::textChanged, this, [this, &r] { aggiorna_segno(r); });
    } else {
      connect(r.parola, &QComboBox::currentTextChanged, this, [this, &r] { aggiorna_segno(r); });
    }
  }
}

void BasisDialog::showEvent(QShowEvent* event) {
  // A button box makes its "OK" the default as it is shown, which Enter in any field would press: typing a
  // value and Enter would confirm the form, or ask where to save it. No button is the default.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(false);
  QDialog::showEvent(event);
}

// Uses the form's own decimal symbol, since numero_di and progetto_del_modulo read the text back
// with the same separators.
QString BasisDialog::testo_numero(double v) const {
  return QString::fromStdString(forma_esatta(v, separatori_.decimal));
}

// Tries the cases in order: a word, a number in the default basis, a value that the design case
// supplies, and last a fallback value. A fallback of 2 whose source is named X reads "2 (anno
// tipo: X)"; without a source it is just "2".
QString BasisDialog::testo_predefinito(const ParametroProgetto& k) const {
  if (k.a_parole()) return QString::fromStdString(k.parola(Progetto{}));
  if (k.presente(Progetto{})) return testo_numero(k.predefinito());
  if (k.tipo != TipoParametro::ricavabile) return kDalCaso;
  const QString v = testo_numero(k.ripiego);
  if (k.fonte.empty()) return v;
  return QStringLiteral("%1 (anno tipo: %2)").arg(v, testo(k.fonte));
}

// For the marks, which are refreshed at each keystroke: half-typed text such as a lone minus sign
// is ordinary there, so a failed conversion gives no value instead of an error.
std::optional<double> BasisDialog::numero_di(const QString& t) const {
  try {
    return converti_reale(t.toStdString(), separatori_);
  } catch (const CalcError&) {
    return std::nullopt;
  }
}

// Text that cannot be read counts as different, so it is marked while still being typed. A
// parameter with no default differs as soon as its field holds more than blanks.
bool BasisDialog::diverso(const Riga& r) const {
  const Progetto predefinito;
  if (r.parola) {
    Progetto letto;
    // Both words pass through the parameter, so two spellings that set the same thing compare as
    // equal.
    return !r.parametro->imposta_parola(letto, r.parola->currentText().toStdString()) ||
           r.parametro->parola(letto) != r.parametro->parola(predefinito);
  }
  const QString t = r.numero->text();
  if (!r.parametro->presente(predefinito)) return !t.trimmed().isEmpty();
  const std::optional<double> v = numero_di(t);
  // Compares numbers and not texts: with a decimal point, "1.0" is not marked when the default is
  // 1.
  return !v || *v != r.parametro->predefinito();
}

void BasisDialog::aggiorna_segno(Riga& r) {
  r.segno->setText(diverso(r) ? QStringLiteral("*") : QString());
}

void BasisDialog::aggiorna_titolo() {
  setWindowTitle(file_modulo_.isEmpty()
                     ? QStringLiteral("Parametri di progetto")
                     : QStringLiteral("Parametri di progetto - %1").arg(QFileInfo(file_modulo_).fileName()));
}

// Overwrites the fields with a basis and leaves both file members alone, so callers that change
// the file update those themselves. A value the basis does not have gives an empty field, which
// shows its placeholder.
void BasisDialog::mostra(const Progetto& base) {
  for (Riga& r : righe_) {
    if (r.numero) {
      r.numero->setText(r.parametro->presente(base) ? testo_numero(r.parametro->valore(base)) : QString());
    } else {
      r.parola->setCurrentText(QString::fromStdString(r.parametro->parola(base)));
    }
    // Called explicitly because setting a text equal to the present one emits no change signal; an
    // empty field that stays empty would otherwise keep its mark unrefreshed.
    aggiorna_segno(r);
  }
}

// Finds a row's input by the key of the design file. An unknown key gives a null pointer, which
// callers have to expect.
QWidget* BasisDialog::campo(std::string_view chiave) const {
  for (const Riga& r : righe_) {
    if (r.chiave != chiave) continue;
    if (r.numero) return r.numero;
    return r.parola;
  }
  return nullptr;
}

QString BasisDialog::segno(std::string_view chiave) const {
  for (const Riga& r : righe_)
    if (r.chiave == chiave) return r.segno->text();
  return {};
}

// Stops at the first fault, with `error` set and campo_errato_ on the input to correct. Each row
// is read and checked alone first; the check of the basis as a whole comes last because it needs
// all the values in place.
std::optional<Progetto> BasisDialog::progetto_del_modulo(QString* error) {
  // The form's values are read and checked as a calculation reads them, in its floating-point state: the
  // form's own file dialogs ran in this thread before.
  const FloatingPointScope ambiente;
  campo_errato_ = nullptr;
  // Starts from the defaults, so a key skipped below because its field is empty keeps its default
  // state.
  Progetto p;
  for (const Riga& r : righe_) {
    const ParametroProgetto& k = *r.parametro;
    if (r.parola) {
      const std::string t = r.parola->currentText().toStdString();
      if (!k.imposta_parola(p, t)) {
        campo_errato_ = r.parola;
        *error = QStringLiteral("\"%1\": \"%2\": the value must be %3")
                     .arg(testo(k.chiave), QString::fromStdString(visible_text(t)),
                          QString::fromStdString(k.ammessi_in_parole()));
        return std::nullopt;
      }
      continue;
    }
    const QString t = r.numero->text();
    // A key that may be left out, left empty, is not given: the design case sizes the plant, or the run
    // takes the value it has for it.
    if (k.puo_mancare() && t.trimmed().isEmpty()) continue;
    double v = 0;
    try {
      v = converti_reale(t.toStdString(), separatori_);
    } catch (const CalcError& e) {
      campo_errato_ = r.numero;
      *error = messaggio_non_numero(e.what(), r.nome, t);
      return std::nullopt;
    }
    // Checked before it is stored, so `p` never takes a number that its own parameter refuses.
    if (const std::optional<std::string_view> problema = controlla_valore(k, v)) {
      campo_errato_ = r.numero;
      *error = QStringLiteral("\"%1\": %2: %3")
                   .arg(testo(k.chiave), QString::fromStdString(forma_esatta(v)), testo(*problema));
      return std::nullopt;
    }
    k.imposta(p, v);
  }
  if (const std::optional<std::string> problema = controlla_progetto(p)) {
    // The message names the keys it is about, the first one first: "\"rend_gen\": 0: outside ...".
    const std::size_t fine = problema->find('"', 1);
    // For a message that begins with "rend_gen" in quotes, the opening quote is at 0 and the
    // closing one at 9, so the 8 characters from position 1 are the key. A message in another form
    // leaves campo_errato_ null, and the error is shown without moving the focus.
    if (problema->starts_with('"') && fine != std::string::npos)
      campo_errato_ = campo(std::string_view(*problema).substr(1, fine - 1));
    *error = QString::fromStdString(*problema);
    return std::nullopt;
  }
  return p;
}

// Relies on campo_errato_ from the latest progetto_del_modulo. That call clears it first, so after
// a failed write no field is focused: qobject_cast of a null pointer gives null and both branches
// are skipped.
void BasisDialog::segnala(const QString& errore) {
  show_error(this, errore);
  if (auto* edit = qobject_cast<QLineEdit*>(campo_errato_)) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  } else if (auto* scelta = qobject_cast<QComboBox*>(campo_errato_)) {
    scelta->setFocus(Qt::OtherFocusReason);
    // A list that cannot be edited has no line edit, hence the test.
    if (scelta->lineEdit()) scelta->lineEdit()->selectAll();
  }
}

// The form changes only once the file has been read: on failure the fields, the title and the
// remembered file stay as they were.
bool BasisDialog::apri(const QString& file, QString* error) {
  const FloatingPointScope ambiente;
  const std::optional<Progetto> base = leggi_progetto(file, error);
  if (!base) return false;
  mostra(*base);
  // Kept as an absolute path, so the name still holds if the working directory changes.
  file_modulo_ = QFileInfo(file).absoluteFilePath();
  contenuto_file_ = *base;
  aggiorna_titolo();
  return true;
}

// Checks the form, then writes, and takes the file as the form's own only after the write
// succeeded. A failure at either step leaves the previous file and its contents remembered.
bool BasisDialog::salva(const QString& file, QString* error) {
  const std::optional<Progetto> base = progetto_del_modulo(error);
  if (!base) return false;
  if (!scrivi_progetto(file, *base, error)) return false;
  file_modulo_ = QFileInfo(file).absoluteFilePath();
  contenuto_file_ = *base;
  aggiorna_titolo();
  return true;
}

// An empty result means the user cancelled. The suffix is added only to a name without one: "casa"
// becomes "casa.json", while "casa.txt" is kept.
QString BasisDialog::chiedi_file_da_salvare() {
  const QString proposto = file_modulo_.isEmpty() ? QStringLiteral("progetto.json") : file_modulo_;
  QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Salva parametri di progetto"), proposto,
                                              QStringLiteral("JSON (*.json)"));
  if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".json");
  return file;
}

void BasisDialog::accept() {
  handle_errors(this, [this] {
    QString errore;
    const std::optional<Progetto> base = progetto_del_modulo(&errore);
    if (!base) {
      segnala(errore);
      return;
    }
    // The defaults are the built-in basis whatever file the form came from, so no file name goes
    // with them.
    if (*base == Progetto{}) {
      // Unchanged values keep the name of the file they were read from or saved to. Both members
      // are compared as they stand now, so editing a value and then restoring it needs no new
      // save.
      file_.clear();
    } else if (!file_modulo_.isEmpty() && contenuto_file_ == base) {
      file_ = file_modulo_;
    } else {
      // Values that no file holds: a basis the title, a saved room and the sheet could not name.
      const QString file = chiedi_file_da_salvare();
      // Cancelling the file choice cancels the confirmation as well: the form stays open and the
      // confirmed basis is unchanged.
      if (file.isEmpty()) return;
      if (!salva(file, &errore)) {
        segnala(errore);
        return;
      }
      file_ = file_modulo_;
    }
    // Reached once the basis is valid and file_ agrees with it, so the two confirmed members
    // change together; then the base class closes the dialog.
    progetto_ = *base;
    QDialog::accept();
  });
}

void BasisDialog::apriClick() {
  handle_errors(this, [this] {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Apri parametri di progetto"), file_modulo_,
                                     QStringLiteral("JSON (*.json);;Tutti i file (*)"));
    if (file.isEmpty()) return;
    QString errore;
    // Uses show_error and not segnala, because a fault in the file concerns none of the form's
    // fields.
    if (!apri(file, &errore)) show_error(this, errore);
  });
}

void BasisDialog::salvaClick() {
  handle_errors(this, [this] {
    QString errore;
    // The form is checked before a file is asked for.
    if (!progetto_del_modulo(&errore)) {
      segnala(errore);
      return;
    }
    const QString file = chiedi_file_da_salvare();
    if (file.isEmpty()) return;
    // salva reads the form a second time, so what is written is what the fields hold after the
    // file dialog. The dialog stays open, and the saved basis is not yet the confirmed one.
    if (!salva(file, &errore)) segnala(errore);
  });
}

// Resets the fields but not file_modulo_, so the title still names the file. Confirming then
// clears file_, because accept tests for the defaults first.
void BasisDialog::predefinitiClick() {
  handle_errors(this, [this] { mostra(Progetto{}); });
}

}  // namespace quorvex
