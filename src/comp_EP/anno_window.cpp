/*
 * Prepares a year of hourly calculation from what was typed, runs it on a worker thread behind a
 * progress bar, then shows, saves or prints the result. prepara_anno turns the fields, the basis
 * and the weather file into a DomandaAnno or a refusal, and the window takes that request over.
 * The worker fills the members ending in _lavoro_ and sets concluso_ last; a timer in the window's
 * thread polls that flag, joins the thread and moves the results into risultato_, ore_ and
 * orario_. The save and print methods refuse until risultato_ is set, so controlla must have seen
 * the end of the run first.
 */
#include "comp_EP/anno_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <span>

#include "comp_EP/file_dialogs.h"
#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"
#include "core/report/output.h"
#include "core/report/visible_text.h"
#include "core/year/aperture.h"
#include "core/year/preparazione.h"
#include "error_box/error_box.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/massa_testi.h"
#include "files/weather.h"
#include "paint/qpainter_canvas.h"
#include "sheet/sheet.h"

namespace quorvex {

namespace {

// Thrown from the hours' callback to end a year that was cancelled.
struct Annullato {};

// A part of the year's picture, drawn at the largest size the tab holds with its shape kept.
class ParteFigura : public QWidget {
 public:
  ParteFigura(ParteAnno parte, const FigureAnno& figure, QWidget* parent)
      : QWidget(parent), parte_(parte), figure_(figure) {
    // Half the part's own size is the least it shrinks to; above that the picture is drawn into
    // whatever rectangle the tab gives.
    setMinimumSize(dimensione_parte(parte) / 2);
    QPalette colori = palette();
    colori.setColor(QPalette::Window, Qt::white);
    setPalette(colori);
    // Qt does not paint a child widget's background from its palette unless this is set, so
    // without it the white above would not show.
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // An exception must not travel through Qt's event dispatch, so the drawing runs inside an
    // error handler. It is handle_errors_later here, not the handle_errors that the button clicks
    // use, because this is the middle of a paint event.
    handle_errors_later(this, [&] { disegna_parte_in(p, QRectF(rect()), parte_, figure_); });
  }

 private:
  ParteAnno parte_;
  // A copy, but one that holds pointers to the window's result and hours, so the widget must not
  // paint once those are gone.
  FigureAnno figure_;
};

QString nome_luogo(const AnnoMeteo& meteo) {
  return QString::fromStdString(visible_text(meteo.stazione.citta));
}

// A refusal that names no field.
RifiutoAnno rifiuto_con(QString messaggio) {
  // `campo` keeps its default of -1, which tells the caller that no field is to blame.
  RifiutoAnno r;
  r.messaggio = std::move(messaggio);
  return r;
}

// The window's refusal of a year whose preparation stopped: a field's with the field, the apertures' as the
// field of the apertures, the weather file's with the reader's own message `problema_meteo`, the site's
// after the weather file's name.
RifiutoAnno rifiuto_di(const RifiutoPreparazione& r, const QString& file_meteo,
                       const QString& problema_meteo) {
  // Starts from the preparation's own message with no field; each case below replaces or completes
  // just what differs. A field's refusal also carries the reason and the value, the apertures set
  // the field number alone, and the remaining cases leave it at -1.
  RifiutoAnno rifiuto = rifiuto_con(QString::fromStdString(r.messaggio));
  switch (r.dove) {
    case RifiutoPreparazione::Dove::campo:
      rifiuto.campo = r.campo;
      rifiuto.motivo = r.motivo;
      rifiuto.valore = r.valore;
      break;
    case RifiutoPreparazione::Dove::aperture:
      rifiuto.messaggio = QString::fromStdString(visible_text(r.messaggio));
      rifiuto.campo = campo_aperture;
      break;
    case RifiutoPreparazione::Dove::meteo:
      rifiuto.messaggio = problema_meteo;
      break;
    case RifiutoPreparazione::Dove::sito:
      // Both texts go into one arg call, which replaces the markers in a single pass. With two
      // chained calls, a file name that contains "%2" would itself be taken for a marker.
      rifiuto.messaggio = QStringLiteral("%1: %2").arg(file_meteo, rifiuto.messaggio);
      break;
    case RifiutoPreparazione::Dove::progetto_da_meteo:
      break;
  }
  return rifiuto;
}

}  // namespace

// Works in the order mass texts, core preparation, mass network, and returns at the first refusal
// with `rifiuto` filled. On success `rifiuto` is left untouched, so the caller must test the
// returned optional and not the refusal.
std::optional<DomandaAnno> prepara_anno(const QString& file_meteo, const Campi& campi,
                                        const Separators& separatori, const Progetto& base,
                                        const QString& file_progetto, RifiutoAnno* rifiuto, bool da_meteo) {
  DomandaAnno d;
  d.file_meteo = file_meteo;
  d.file_progetto = file_progetto;
  d.aperture = campi.aperture;
  DomandaPreparazione domanda;
  domanda.campi = campi;
  // The fields take their symbols through per_ogni_campo, while the apertures, a single text, take
  // the window's separators directly.
  domanda.separatori = per_ogni_campo(separatori);
  domanda.separatori_aperture = separatori;
  domanda.base = base;
  domanda.da_meteo = da_meteo;
  // The keys the basis's file gives stay its own, as on the command line; the built-in basis gives none.
  if (da_meteo && !file_progetto.isEmpty()) {
    QString errore;
    // The file is read again for the keys it gives, collected in `domanda.date`; the values
    // themselves still come from `base`. A file that can no longer be read refuses the year.
    if (!leggi_progetto(file_progetto, &errore, &domanda.date)) {
      *rifiuto = rifiuto_con(errore);
      return std::nullopt;
    }
  }
  // The room's mass (the form "Massa termica..."), read with the window's symbols; its network once the
  // fields are converted.
  std::optional<Massa> massa;
  // Done before the core's preparation, so a mistyped mass is refused without the weather file
  // being read. An empty form leaves `massa` without a value, and the year then runs without a
  // mass.
  if (const std::optional<QString> e = leggi_testi_massa(campi.massa, separatori, massa)) {
    *rifiuto = rifiuto_con(QStringLiteral("Massa termica: %1").arg(*e));
    return std::nullopt;
  }
  std::optional<AnnoMeteo> meteo;
  QString problema;
  DiscardSink scarta;
  Output out(scarta);
  RifiutoPreparazione r;
  // The qualified name picks the core's function, which takes other arguments than this one. The
  // weather is read through the callback, at the moment the core asks for it; the callback returns
  // a pointer into the local `meteo`, which therefore has to outlive the call. The reader's
  // message is kept in `problema` too, because rifiuto_di shows that text for a refused weather
  // file.
  std::optional<AnnoPreparato> preparato = quorvex::prepara_anno(
      domanda, out,
      [&](std::string* errore) -> const AnnoMeteo* {
        meteo = leggi_meteo(file_meteo, &problema);
        if (!meteo) *errore = problema.toStdString();
        return meteo ? &*meteo : nullptr;
      },
      &r);
  if (!preparato) {
    *rifiuto = rifiuto_di(r, file_meteo, problema);
    return std::nullopt;
  }
  // The dereference counts on a successful preparation having loaded the weather through the
  // callback. The data moves to the heap so that its address stays the same when the DomandaAnno
  // is moved into the window.
  d.meteo = std::make_shared<const AnnoMeteo>(std::move(*meteo));
  d.richiesta = std::move(preparato->richiesta);
  // The request must point at the shared weather, since the local optional ends with this
  // function.
  d.richiesta.meteo = d.meteo.get();
  d.richiesta.massa = massa;
  if (massa) {
    try {
      // Called for its exceptions alone, and the network it forms is dropped. A mass that cannot
      // form one is refused here, before a window opens, instead of stopping the worker. It needs
      // the converted inputs and the final basis, so it comes after the preparation.
      rete_della_stanza(*massa, d.richiesta.ingressi, d.richiesta.base);
    } catch (const CalcError& e) {
      *rifiuto = rifiuto_con(QStringLiteral("Massa termica: %1").arg(QString::fromUtf8(e.what())));
      return std::nullopt;
    }
  }
  d.sito = preparato->sito;
  d.progetto_da_meteo = QString::fromStdString(preparato->da_meteo);
  d.chiavi_da_meteo = std::move(preparato->chiavi_da_meteo);
  return d;
}

// The order matters: the description and the widgets exist before the worker starts, and the
// worker starts before the timer that polls it. base_ is copied from domanda_, which is declared
// before it and is therefore already initialised.
FinestraAnno::FinestraAnno(DomandaAnno domanda, const Separators& separatori, QWidget* owner)
    : QDialog(owner), domanda_(std::move(domanda)), base_(domanda_.richiesta.base), separatori_(separatori) {
  setObjectName(QStringLiteral("anno_tipo"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Anno tipo - %1").arg(nome_luogo(*domanda_.meteo)));
  setFont(quorvex_font(10));
  descrivi_anno();

  auto* layout = new QVBoxLayout(this);
  crea_avanzamento(*layout);
  schede_ = new QTabWidget(this);
  schede_->setObjectName(QStringLiteral("schede"));
  tabella_ = new QTableWidget(this);
  tabella_->setObjectName(QStringLiteral("mesi"));
  tabella_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  schede_->addTab(tabella_, QStringLiteral("Mesi"));
  layout->addWidget(schede_, 1);
  crea_pulsanti(*layout);
  resize(960, 720);

  stato_ = QStringLiteral("Calcolo delle ore in corso...");
  testo_stato_->setText(stato_);
  timer_ = new QTimer(this);
  // In milliseconds: at 40 the bar is refreshed up to 25 times a second, however fast the hours go
  // by.
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, &FinestraAnno::controlla);
  avvia_lavoro();
  timer_->start();
}

// The description holds plain pointers into domanda_ and base_. Both are members that stay in
// place for the window's life, so the description remains usable by every later save or print;
// replacing either member would change what the outputs say.
void FinestraAnno::descrivi_anno() {
  descrizione_.file_meteo = domanda_.file_meteo;
  descrizione_.meteo = domanda_.meteo.get();
  descrizione_.base = &base_;
  descrizione_.file_progetto = domanda_.file_progetto;
  descrizione_.ingressi = &domanda_.richiesta.ingressi;
  descrizione_.aperture = domanda_.aperture;
  descrizione_.progetto_da_meteo = domanda_.progetto_da_meteo;
  descrizione_.chiavi_da_meteo = domanda_.chiavi_da_meteo;
}

void FinestraAnno::crea_avanzamento(QVBoxLayout& layout) {
  auto* luogo = new QLabel(luogo_anno(domanda_.meteo->stazione, separatori_.decimal) + u'\n' +
                               QStringLiteral("Sito: %1").arg(sito_anno(domanda_.sito, separatori_.decimal)),
                           this);
  luogo->setObjectName(QStringLiteral("luogo"));
  layout.addWidget(luogo);
  auto* riga = new QHBoxLayout;
  barra_ = new QProgressBar(this);
  barra_->setObjectName(QStringLiteral("avanzamento"));
  // The range is the number of hours in the weather, the same count the worker approaches one by
  // one. After 120 hours of an 8760-hour file the bar reads "120 / 8760 ore".
  barra_->setRange(0, static_cast<int>(domanda_.meteo->ore.size()));
  barra_->setValue(0);
  barra_->setFormat(QStringLiteral("%v / %m ore"));
  riga->addWidget(barra_, 1);
  annulla_pulsante_ = new QPushButton(QStringLiteral("Annulla"), this);
  annulla_pulsante_->setObjectName(QStringLiteral("annulla"));
  // Push buttons in a QDialog are auto-default, so without this Enter could press the button and
  // cancel the run.
  annulla_pulsante_->setAutoDefault(false);
  riga->addWidget(annulla_pulsante_);
  layout.addLayout(riga);
  testo_stato_ = new QLabel(this);
  testo_stato_->setObjectName(QStringLiteral("stato"));
  testo_stato_->setWordWrap(true);
  layout.addWidget(testo_stato_);
  connect(annulla_pulsante_, &QPushButton::clicked, this, &FinestraAnno::annulla);
}

void FinestraAnno::crea_pulsanti(QVBoxLayout& layout) {
  auto* pulsanti = new QHBoxLayout;
  // Makes one output button, disabled at first; mostra_anno enables the five of them together once
  // there is a result. A cancelled or failed run leaves them disabled.
  const auto pulsante = [&](const char* nome, const char* testo) {
    auto* b = new QPushButton(QString::fromUtf8(testo), this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    b->setEnabled(false);
    pulsanti->addWidget(b);
    return b;
  };
  salva_orario_ = pulsante("salva_orario", "Salva tabella oraria...");
  salva_risultati_ = pulsante("salva_risultati", "Salva anno JSON...");
  salva_figure_ = pulsante("salva_figure", "Salva figure...");
  salva_relazione_ = pulsante("salva_relazione", "Esporta relazione PDF...");
  stampa_ = pulsante("stampa", "Stampa...");
  pulsanti->addStretch(1);
  auto* chiudi = new QPushButton(QStringLiteral("chiudi"), this);
  chiudi->setObjectName(QStringLiteral("chiudi"));
  chiudi->setAutoDefault(false);
  pulsanti->addWidget(chiudi);
  layout.addLayout(pulsanti);

  connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
  connect(salva_orario_, &QPushButton::clicked, this, &FinestraAnno::salvaOrarioClick);
  connect(salva_risultati_, &QPushButton::clicked, this, &FinestraAnno::salvaRisultatiClick);
  connect(salva_figure_, &QPushButton::clicked, this, &FinestraAnno::salvaFigureClick);
  connect(salva_relazione_, &QPushButton::clicked, this, &FinestraAnno::salvaRelazioneClick);
  connect(stampa_, &QPushButton::clicked, this, &FinestraAnno::stampaClick);
}

// Prepares the buffers in the window's thread before the worker exists, then hands them over. From
// here until the join the window may touch just the three atomics, and the worker writes no
// widget.
void FinestraAnno::avvia_lavoro() {
  orario_lavoro_ = intestazione_oraria();
  ore_lavoro_.ore.reserve(domanda_.meteo->ore.size());
  lavoro_ = std::thread([this] {
    // An exception that leaves a thread's function ends the program through std::terminate. The
    // failures caught below become a text that controlla shows later; a cancel leaves both the
    // text and the outcome empty, which is how controlla recognises it.
    try {
      DiscardSink scarta;
      Output out(scarta);
      int k = 0;
      esito_lavoro_ = esegui_anno(domanda_.richiesta, out, [&](const OraAnno& o) {
        // Looked at once per hour, before the hour is recorded, so a cancel takes effect at the
        // next callback. Throwing skips the assignment to esito_lavoro_, which stays empty.
        // Relaxed order is enough because the flag announces no other data.
        if (annulla_.load(std::memory_order_relaxed)) throw Annullato{};
        aggiungi_riga_oraria(orario_lavoro_, o);
        ore_lavoro_.aggiungi(o);
        // Stored after the hour's row and figures have been added, so the count is of hours fully
        // recorded.
        fatte_.store(++k, std::memory_order_relaxed);
      });
    } catch (const Annullato&) {
    } catch (const CalcError& e) {
      errore_lavoro_ =
          QStringLiteral("I casi di progetto si sono fermati: %1").arg(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
      errore_lavoro_ = QString::fromUtf8(e.what());
    }
    // The worker's last act, on success, failure and cancel alike. The release pairs with the
    // acquire in controlla, so a window that sees true also sees what the worker wrote before.
    concluso_.store(true, std::memory_order_release);
  });
}

// A std::thread destroyed while joinable ends the program, so the run is asked to stop and waited
// for. The wait lasts until the worker next looks at the flag. After controlla has joined the
// thread there is nothing to wait for.
FinestraAnno::~FinestraAnno() {
  annulla_.store(true);
  if (lavoro_.joinable()) lavoro_.join();
}

// Only asks for the stop; the thread is joined by controlla at a later tick, and in_corso stays
// true until then. Calls after the join do nothing.
void FinestraAnno::annulla() {
  if (!in_corso()) return;
  annulla_.store(true);
  annulla_pulsante_->setEnabled(false);
  testo_stato_->setText(QStringLiteral("Annullamento..."));
}

void FinestraAnno::closeEvent(QCloseEvent* event) {
  // A window that closes takes its run with it.
  annulla_.store(true);
  QDialog::closeEvent(event);
}

QString FinestraAnno::stato() const {
  return stato_;
}

// Runs in the window's thread at each tick. Until the worker has finished it just moves the bar;
// afterwards it stops the timer, so the part that takes over the results runs once.
void FinestraAnno::controlla() {
  barra_->setValue(fatte_.load(std::memory_order_relaxed));
  if (!concluso_.load(std::memory_order_acquire)) return;
  timer_->stop();
  // Returns almost at once, as concluso_ is the last thing the worker sets. After it the worker's
  // members belong to this thread and can be moved from without a lock.
  lavoro_.join();
  // The table's numbers are formatted here, in this thread, after whatever it ran since the year began.
  const FloatingPointScope ambiente;
  // The hours counted since the look above, so that an ended year shows all of them.
  barra_->setValue(fatte_.load(std::memory_order_relaxed));
  annulla_pulsante_->setEnabled(false);
  // A cancel wins over a finished year: if "Annulla" is pressed after the last hour but before
  // this tick, the outcome exists, yet it is dropped and the run is reported as cancelled. An
  // error text is shown even when a cancel was asked for as well.
  if (esito_lavoro_ && !annulla_.load()) {
    risultato_ = std::move(esito_lavoro_);
    ore_ = std::move(ore_lavoro_);
    orario_ = std::move(orario_lavoro_);
    mostra_anno();
  } else if (!errore_lavoro_.isEmpty()) {
    stato_ = errore_lavoro_;
    testo_stato_->setText(stato_);
    show_error(this, stato_);
  } else {
    annullato_ = true;
    stato_ = QStringLiteral("Calcolo annullato: nessun risultato.");
    testo_stato_->setText(stato_);
  }
  emit finito();
}

// Needs risultato_, ore_ and orario_ already in place, as controlla leaves them. Fills the table,
// adds the picture tabs, then writes the closing state and enables the outputs.
void FinestraAnno::mostra_anno() {
  const RisultatoAnno& r = *risultato_;
  // A room with mass: its ideal needs first, beside the coil energies.
  std::vector<ColonnaMese> colonne;
  // The two columns of ideal needs exist only for a result with a network, so the column count is
  // taken from the assembled list and is two higher in that case.
  if (r.rete) {
    colonne.push_back({"fabb. risc. [kWh]", 1, [](const SommeAnno& m) { return m.fabbisogno_risc_kWh; }});
    colonne.push_back({"fabb. raffr. [kWh]", 1, [](const SommeAnno& m) { return m.fabbisogno_raffr_kWh; }});
  }
  for (const ColonnaMese& c : colonne_mesi()) colonne.push_back(c);
  tabella_->setColumnCount(static_cast<int>(colonne.size()));
  tabella_->setRowCount(13);
  QStringList testata, mesi;
  for (const ColonnaMese& c : colonne) testata << QString::fromUtf8(c.titolo);
  for (int k = 1; k <= 12; ++k) mesi << QString::fromLatin1(nome_mese(k));
  mesi << QStringLiteral("anno");
  tabella_->setHorizontalHeaderLabels(testata);
  tabella_->setVerticalHeaderLabels(mesi);
  for (int riga = 0; riga < 13; ++riga) {
    // Rows 0 to 11 are the months and row 12 is the whole year. nome_mese counts from 1 while
    // r.mesi counts from 0, so row 0 pairs nome_mese(1) with r.mesi[0].
    const SommeAnno& m = riga < 12 ? r.mesi[static_cast<std::size_t>(riga)] : r.anno;
    for (std::size_t c = 0; c < colonne.size(); ++c) {
      auto* cella = new QTableWidgetItem(testo_colonna(colonne[c], m, separatori_.decimal));
      cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (riga == 12) {
        QFont f = cella->font();
        f.setBold(true);
        cella->setFont(f);
      }
      tabella_->setItem(riga, static_cast<int>(c), cella);
    }
  }
  tabella_->resizeColumnsToContents();

  // Points at the members and not at the worker's buffers. Each tab copies this small struct, so
  // the three pictures share one set of hours; the members are filled once and not replaced
  // afterwards.
  const FigureAnno figure{&*risultato_, &ore_, separatori_.decimal};
  const struct {
    ParteAnno parte;
    const char* nome;
    const char* titolo;
  } parti[] = {
      {ParteAnno::barre, "barre", "Energia per mese"},
      {ParteAnno::tappeto, "tappeto", "Ore dell'anno"},
      {ParteAnno::durata, "durata", "Curva di durata"},
  };
  for (const auto& p : parti) {
    auto* w = new ParteFigura(p.parte, figure, schede_);
    w->setObjectName(QString::fromLatin1(p.nome));
    schede_->addTab(w, QString::fromUtf8(p.titolo));
  }

  const SommeAnno& a = r.anno;
  stato_ = QStringLiteral("Anno concluso: %1 ore con l'impianto acceso, energia primaria %2 kWh")
               .arg(a.ore_acceso)
               .arg(QString::fromStdString(forma_fissa(a.EP_kWh, 1, separatori_.decimal)));
  // Added only when some hours stopped, so a year without them does not mention a zero count.
  if (a.ore_fermate > 0)
    stato_ += QStringLiteral("; %1 ore fermate (la tabella oraria le nomina)").arg(a.ore_fermate);
  testo_stato_->setText(stato_);
  for (QPushButton* b : {salva_orario_, salva_risultati_, salva_figure_, salva_relazione_, stampa_})
    b->setEnabled(true);
}

namespace {

const QString kAnnoNonConcluso = QStringLiteral("L'anno non \u00E8 concluso: nulla da salvare.");

// Writes the bytes and, on failure, puts the reason after the file's name in `error`. On success
// `error` is not touched.
bool scrivi(const QString& file, const QByteArray& dati, QString* error) {
  QString motivo;
  if (write_whole_file(file, dati, &motivo)) return true;
  *error = QStringLiteral("Cannot save %1: %2").arg(file, motivo);
  return false;
}

}  // namespace

bool FinestraAnno::salva_orario(const QString& file, QString* error) const {
  if (!risultato_) {
    *error = kAnnoNonConcluso;
    return false;
  }
  // These bytes were built row by row during the run, so saving formats nothing again.
  return scrivi(file, orario_, error);
}

bool FinestraAnno::salva_risultati(const QString& file, QString* error) const {
  if (!risultato_) {
    *error = kAnnoNonConcluso;
    return false;
  }
  return scrivi(file, anno_json(descrizione_, *risultato_), error);
}

bool FinestraAnno::salva_figure(const QString& file, QString* error) const {
  if (!risultato_) {
    *error = kAnnoNonConcluso;
    return false;
  }
  // The suffix is checked before anything is drawn; for one it does not accept, picture_format has
  // the error pointer to explain why.
  const std::optional<std::string> formato = picture_format(file, error);
  if (!formato) return false;
  const QByteArray dati = figure_anno(*formato, {&*risultato_, &ore_, separatori_.decimal});
  // An empty result means the drawing failed. Stopping here keeps an existing file from being
  // replaced by an empty one.
  if (dati.isEmpty()) {
    *error = QStringLiteral("Cannot save %1: the picture cannot be drawn").arg(file);
    return false;
  }
  return scrivi(file, dati, error);
}

void FinestraAnno::salvaOrarioClick() {
  handle_errors(this, [this] {
    const QString file =
        with_suffix(QFileDialog::getSaveFileName(this, QStringLiteral("Salva tabella oraria"),
                                                 QStringLiteral("ore.csv"), QStringLiteral("CSV (*.csv)")),
                    QStringLiteral(".csv"));
    QString errore;
    // A cancelled dialog is meant to arrive here as an empty name, and then nothing is written and
    // no error is shown. The same test guards the other save buttons.
    if (!file.isEmpty() && !salva_orario(file, &errore)) show_error(this, errore);
  });
}

void FinestraAnno::salvaRisultatiClick() {
  handle_errors(this, [this] {
    const QString file = with_suffix(
        QFileDialog::getSaveFileName(this, QStringLiteral("Salva anno JSON"), QStringLiteral("anno.json"),
                                     QStringLiteral("JSON (*.json)")),
        QStringLiteral(".json"));
    QString errore;
    if (!file.isEmpty() && !salva_risultati(file, &errore)) show_error(this, errore);
  });
}

void FinestraAnno::salvaFigureClick() {
  handle_errors(this, [this] {
    const QString file =
        picture_file_dialog(this, QStringLiteral("Salva figure"), QStringLiteral("anno.png"));
    if (file.isEmpty()) return;
    QString errore;
    if (!salva_figure(file, &errore)) show_error(this, errore);
  });
}

// A setting that was never stored reads as an empty text, or as false for the appendix. The
// version and the date do not come from the settings but from the running program.
IntestazioneFoglio intestazione_salvata() {
  QSettings s(QStringLiteral("Quorvex"), QStringLiteral("quorvex"));
  IntestazioneFoglio i;
  i.progetto = s.value(QStringLiteral("relazione/progetto")).toString();
  i.stanza = s.value(QStringLiteral("relazione/stanza")).toString();
  i.autore = s.value(QStringLiteral("relazione/autore")).toString();
  i.appendice = s.value(QStringLiteral("relazione/appendice"), false).toBool();
  i.versione = QStringLiteral(QUORVEX_VERSION);
  i.data = data_della_corsa();
  return i;
}

IntestazioneFoglio FinestraAnno::intestazione() const {
  IntestazioneFoglio i = intestazione_salvata();
  i.appendice = false;  // the year's sheet has no report to append
  i.file_progetto = domanda_.file_progetto;
  return i;
}

bool FinestraAnno::salva_relazione(const QString& file, const IntestazioneFoglio& intestazione,
                                   QString* error) const {
  if (!risultato_) {
    *error = kAnnoNonConcluso;
    return false;
  }
  // File dialogs may have run in this thread since the year ended, so the sheet's numbers are
  // formatted inside a fresh floating-point scope, as the table's are in controlla.
  const FloatingPointScope ambiente;
  return salva_foglio(
      file, componi_foglio_anno(intestazione, descrizione_, *risultato_, ore_, separatori_.decimal), error);
}

// Composes the sheet anew from the stored result, so it can be called for any printer once the
// year has ended. The printer's own reason is wrapped in a message for the user.
bool FinestraAnno::stampa_relazione(QPrinter& printer, const IntestazioneFoglio& intestazione,
                                    QString* error) const {
  if (!risultato_) {
    *error = kAnnoNonConcluso;
    return false;
  }
  const FloatingPointScope ambiente;
  QString motivo;
  if (disegna_foglio(printer,
                     componi_foglio_anno(intestazione, descrizione_, *risultato_, ore_, separatori_.decimal),
                     &motivo))
    return true;
  *error = QStringLiteral("Cannot print the sheet: %1").arg(motivo);
  return false;
}

void FinestraAnno::salvaRelazioneClick() {
  handle_errors(this, [this] {
    const QString file = with_suffix(
        QFileDialog::getSaveFileName(this, QStringLiteral("Esporta relazione PDF"),
                                     QStringLiteral("relazione-anno.pdf"), QStringLiteral("PDF (*.pdf)")),
        QStringLiteral(".pdf"));
    QString errore;
    if (!file.isEmpty() && !salva_relazione(file, intestazione(), &errore)) show_error(this, errore);
  });
}

void FinestraAnno::stampaClick() {
  handle_errors(this, [this] {
    if (!risultato_) return;
    // Read once and used for both compositions below, so the sheet that prepares the printer and
    // the one that is printed carry the same title block and date.
    const IntestazioneFoglio i = intestazione();
    QPrinter printer(QPrinter::HighResolution);
    {
      // The inner block ends this scope before the print dialog opens, so the dialog does not run
      // inside it; stampa_relazione opens its own. The printer is prepared before the dialog so
      // that the user starts from the sheet's settings and can still change them.
      const FloatingPointScope ambiente;
      prepara_stampante(printer,
                        componi_foglio_anno(i, descrizione_, *risultato_, ore_, separatori_.decimal));
    }
    QPrintDialog dialogo(&printer, this);
    if (dialogo.exec() != QDialog::Accepted) return;
    QString errore;
    if (!stampa_relazione(printer, i, &errore)) show_error(this, errore);
  });
}

}  // namespace quorvex
