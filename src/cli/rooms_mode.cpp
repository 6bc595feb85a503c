// quorvex-calc --rooms: every room of a rooms file, one "Calcola" each, through the ordered runner. Each room
// runs on a worker with what it alone needs (its table line, its row of the result file, its report,
// pictures and sheet), and the results come back in input order, the table going out as they come.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/messages.h"
#include "cli/modes.h"
#include "cli/pictures.h"
#include "cli/shard.h"
#include "cli/table_text.h"
#include "core/calculation/corsa.h"
#include "core/report/number_forms.h"
#include "core/report/visible_text.h"
#include "core/runner/ordered_runner.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/input_file.h"
#include "files/results_out.h"
#include "files/rooms_csv.h"
#include "files/standard_descriptors.h"
#include "paint/client_area.h"

namespace quorvex::cli {

namespace {

// The table's columns after the name and the outcome. The totals add every column over the rooms that
// ended: the installed powers and the design supply flows are what the plant of the whole building is
// chosen by; the current condition's flow and primary powers add up to the building's at that condition
// when the rooms share it.
struct Colonna {
  const char* titolo;
  int decimali;
  double (*valore)(const Corsa&);
};
const Colonna colonne[] = {
    {"pot_inst_pos [kW]", 3, [](const Corsa& c) { return c.risultati().pot_inst_pos; }},
    {"pot_inst_neg [kW]", 3, [](const Corsa& c) { return c.risultati().pot_inst_neg; }},
    // The flow that sizes the room's fan: the larger of the two design cases'.
    {"portata_prog [m3/h]", 1,
     [](const Corsa& c) {
       return portata_mandata_progetto(c.dimensionamento().caso_estivo, c.dimensionamento().caso_invernale);
     }},
    {"portata_tot [kg/s]", 4, [](const Corsa& c) { return c.risultati().portata_tot; }},
    {"EP_BC [W]", 1, [](const Corsa& c) { return c.risultati().EP_BC; }},
    {"EP_BF [W]", 1, [](const Corsa& c) { return c.risultati().EP_BF; }},
};
constexpr std::size_t n_colonne = std::size(colonne);

// The table: a header, one line per room, and the totals over the rooms that ended. The names' column is as
// wide as the longest name, up to 40 characters.
constexpr std::size_t larghezza_minima = 6;  // "totale"
constexpr std::size_t larghezza_massima = 40;

void riga_valori(std::string& s, std::string_view inizio, std::string_view esito, const double* valori,
                 std::size_t larghezza) {
  pad_right(s, inizio, larghezza);
  s += "  ";
  pad_right(s, esito, 6);
  for (std::size_t c = 0; c < n_colonne; ++c) {
    s += "  ";
    pad_left(s, forma_fissa(valori[c], colonne[c].decimali), std::string_view(colonne[c].titolo).size());
  }
  s += '\n';
}

// The table's columns after the names and the outcomes.
std::vector<TableColumn> colonne_tabella() {
  std::vector<TableColumn> t;
  for (const Colonna& c : colonne) t.push_back({c.titolo, c.decimali});
  return t;
}

// The most stopped rooms standard error lists one by one; the rest are counted.
constexpr std::size_t max_fermate_elencate = 20;

// A room's stop as the table, the result file and standard error word it: a refused field after its column.
std::string messaggio_di_fermo(const Corsa& c, const Campi& campi) {
  if (c.campo < 0 || c.campo >= static_cast<int>(std::size(campi_descritti))) return c.messaggio;
  return std::string(campi_descritti[static_cast<std::size_t>(c.campo)].opzione) + ": " + c.messaggio +
         testo_rifiutato(campi, c.campo, c.motivo);
}

// What one room leaves for the calling thread, made on the worker that ran it.
struct Esito {
  bool conclusa = false;
  int linea = 0;          // its line in the rooms file
  std::string nome;       // its name
  std::string messaggio;  // its stop, when it stopped
  std::string riga;       // its line of the table after the name's column (whose width the whole file sets)
  double valori[n_colonne]{};  // its values for the totals, when it ended
  QByteArray uscita;           // its row or object of the result file
  QString problema;            // a per-room file that could not be written
  // Its outdoor humidity cell read as a vapour pressure, and its name for that note.
  std::optional<QString> vapore;
  std::string nome_vapore;
};

// One room to run: its row, its basis and the name of its own files.
struct Voce {
  Stanza stanza;
  const Progetto* base = nullptr;
  const Progetto* da_registrare = nullptr;  // the basis its row of the result file records
  QString nome_file;
};

// A step of the run: nothing to go on, or the exit status it ends with (said on standard error).
using Fine = std::optional<int>;

// Thrown by the hand-over to stop the run before anything is written.
struct Fermata {};

// A rooms run: a first pass over the rooms (every row read without a fault, the names' width, the design
// basis of each room), then the rooms through the ordered runner, each on a worker, the table and the
// result file as they come back in input order, and the end of the run.
class CorsaStanze {
 public:
  CorsaStanze(const Argomenti& argomenti, RoomsFile& rooms);
  int esegui();

 private:
  bool primo_passaggio(RoomsFile& lettore, const std::stop_token& basta);
  void fine_primo();
  Fine avvia_primo_passaggio();
  bool dopo_il_primo();
  Fine crea_cartelle() const;
  Esito lavoro(const Voce& v) const;
  Esito esito_della_corsa(const Stanza& stanza, const Corsa& corsa) const;
  QByteArray riga_del_file(const Voce& v, const Corsa& corsa, const std::string& messaggio) const;
  QString file_della_stanza(const Voce& v, const Corsa& corsa) const;
  void inizia();
  void consegna(Esito e);
  std::size_t stanze_per_blocco() const;
  bool primo_concluso(std::unique_lock<std::mutex>& l);
  bool prossima_stanza(Voce& v);
  bool base_della_voce(Voce& v);
  void corri();
  int concludi();

  const Argomenti& a_;
  RoomsFile* const file_;
  // The first pass reads the "design" cell of each room (relative to the rooms file's folder; empty for the
  // built-in basis), else --design. Each file is read once. The rooms themselves are not kept; the run
  // reads them again, so that any number of them takes the memory of the rooms in flight.
  const QDir cartella_rooms_;
  const Progetto incorporato_;
  std::map<std::string, std::unique_ptr<Progetto>> basi_file_;
  RunInputs ingressi_;
  std::optional<ManifestoShard> manifesto_;
  std::size_t n_stanze_ = 0;
  std::size_t larghezza_ = larghezza_minima;
  // A run that writes no file of its own per room reads the rooms a second time while the first pass still
  // reads them, so that the workers start at once: nothing goes out before the first pass has ended without
  // a fault, and a room whose design file the first pass has not read yet waits for it. basi_file, then, is
  // shared under m_primo; the rest of what the first pass finds is read once it has ended.
  const bool file_per_stanza_;
  std::mutex m_primo_;
  std::condition_variable cv_primo_;  // a design file was read, or the first pass ended
  bool primo_finito_ = false;
  std::atomic<bool> primo_fallito_{false};
  std::atomic<std::size_t> viste_{0};  // the rows the first pass has read so far
  // The rooms of the file once the first pass has read them all without a fault.
  std::atomic<std::size_t> stanze_del_primo_{static_cast<std::size_t>(-1)};
  QString errore_primo_;                // why the first pass stopped
  std::exception_ptr eccezione_primo_;  // or what it threw
  BloccoShard blocco_shard_;
  // The rooms' result rows name the design of each room when the run has one or the file a column for it.
  bool colonna_design_ = false;
  std::string design_cli_;
  SafeFileNames nomi_file_;
  bool json_ = false;
  // The result file answers the rooms file in its own convention (delimiter, decimal mark).
  CsvConvention convenzione_;
  bool report_ = false;
  // The states' humidities are read by the result file and the sheets only.
  bool umidita_ = false;
  // The drawing is read by the pictures and the sheets only.
  bool disegno_ = false;

  // On the calling thread, in input order: the table's lines as they come, the result file's rows on their
  // way to its whole-or-nothing write (kept on disk, not in memory), the totals, the stops and the files
  // that failed.
  StandardOutputSink out_;
  bool tabella_scritta_ = true;
  std::optional<WholeFileStream> uscita_;
  // The table's header and the result file's start, once the first pass has ended.
  bool iniziata_ = false;
  double totali_[n_colonne] = {};
  std::size_t finite_ = 0;
  std::size_t consegnate_ = 0;
  std::size_t n_fermate_ = 0;
  std::vector<QString> fermate_;  // the first max_fermate_elencate, one line each
  std::size_t n_problemi_ = 0;
  std::vector<QString> problemi_file_;  // as many
  std::string righe_;                   // the table lines of a block of rooms, written together
  QByteArray righe_uscita_;             // and its rows or objects of the result file
  // The rooms whose outdoor humidity was read as a vapour pressure (esito "ok pv"), the first ones by name.
  std::size_t n_vapore_ = 0;
  std::vector<QString> vapore_;
  // The second pass: the rooms as the first one read them, unless the file changed meanwhile.
  RoomsFile* lettore_ = nullptr;
  QString guasto_;
  std::size_t lette_ = 0;
  std::size_t jobs_ = 1;
  std::size_t blocchi_per_job_ = 64;
  bool uso_errato_ = false;

  std::unique_ptr<RoomsFile> secondo_;  // the reader of the rooms' run beside the first pass
  std::jthread primo_;                  // last: it ends before what it reads goes
};

CorsaStanze::CorsaStanze(const Argomenti& argomenti, RoomsFile& rooms)
    : a_(argomenti),
      file_(&rooms),
      cartella_rooms_(QFileInfo(argomenti.rooms).absoluteDir()),
      file_per_stanza_(!argomenti.report_dir.isEmpty() || !argomenti.png_dir.isEmpty() ||
                       !argomenti.svg_dir.isEmpty() || !argomenti.sheet_dir.isEmpty()) {
  ingressi_.add(a_.rooms, QStringLiteral("the rooms file"));
  if (a_.design) ingressi_.add(*a_.design, QStringLiteral("the design file"));
  if (a_.shard_n > 0) {
    manifesto_.emplace(a_, "rooms");
    manifesto_->legge(a_.rooms, QStringLiteral("the rooms file"));
    if (a_.design) manifesto_->legge(*a_.design, QStringLiteral("the design file"));
  }
}

// Returns false at a fault, with errore_primo set.
bool CorsaStanze::primo_passaggio(RoomsFile& lettore_primo, const std::stop_token& basta) {
  Stanza s;
  QString motivo;
  std::size_t n = 0;
  while (!basta.stop_requested() && lettore_primo.next(s, &motivo)) {
    viste_.store(++n, std::memory_order_relaxed);
    if (larghezza_ < larghezza_massima) larghezza_ = std::max(larghezza_, char_count(s.nome));
    if (!s.design || s.design->empty() || basi_file_.count(*s.design)) continue;
    const QString nome = cartella_rooms_.filePath(QString::fromStdString(*s.design));
    std::optional<Progetto> p = leggi_progetto(nome, &motivo);
    if (!p) {
      errore_primo_ = QStringLiteral("%1, line %2: %3").arg(a_.rooms).arg(s.riga).arg(motivo);
      primo_fallito_ = true;
      return false;
    }
    {
      const std::lock_guard l(m_primo_);
      basi_file_.emplace(*s.design, std::make_unique<Progetto>(*p));
    }
    cv_primo_.notify_all();
    ingressi_.add(nome, QStringLiteral("a design file of the rooms"));
    if (manifesto_) manifesto_->legge(nome, QStringLiteral("a design file of the rooms"));
  }
  n_stanze_ = n;
  errore_primo_ = motivo;
  if (basta.stop_requested() && motivo.isEmpty()) errore_primo_ = QStringLiteral("the run stopped");
  if (!errore_primo_.isEmpty()) {
    primo_fallito_ = true;
    return false;
  }
  stanze_del_primo_.store(n, std::memory_order_release);
  return true;
}

void CorsaStanze::fine_primo() {
  {
    const std::lock_guard l(m_primo_);
    primo_finito_ = true;
  }
  cv_primo_.notify_all();
}

// The first pass: on a thread of its own beside the rooms' run where it can, else before the rooms.
Fine CorsaStanze::avvia_primo_passaggio() {
  QString problema;
  // A shard needs the whole file's rows before its first one, to know its block.
  if (!file_per_stanza_ && !manifesto_) {
    secondo_ = file_->another_reader(&problema);
    if (!secondo_) {
      report_error(problema);
      return exit_usage;
    }
    try {
      primo_ = std::jthread([this](std::stop_token basta) {
        try {
          primo_passaggio(*file_, basta);
        } catch (...) {
          eccezione_primo_ = std::current_exception();
          primo_fallito_ = true;
        }
        fine_primo();
      });
    } catch (const std::system_error&) {
      secondo_.reset();  // no thread for it: the first pass runs before the rooms
    }
  }
  if (!secondo_) {
    if (!primo_passaggio(*file_, std::stop_token())) {
      report_error(errore_primo_);
      return exit_usage;
    }
    primo_finito_ = true;
  }
  return std::nullopt;
}

// What the run writes, once the first pass has ended without a fault: false for a usage error (reported).
bool CorsaStanze::dopo_il_primo() {
  larghezza_ = std::min(larghezza_, larghezza_massima);
  return !refused(ingressi_.output_over_input({{"--out", a_.out}}));
}

Fine CorsaStanze::crea_cartelle() const {
  for (const QString* dir : {&a_.report_dir, &a_.png_dir, &a_.svg_dir, &a_.sheet_dir}) {
    if (QString motivo; !dir->isEmpty() && !make_folders(*dir, &motivo)) {
      report_error(QStringLiteral("cannot create the folder %1: %2").arg(*dir, motivo));
      return exit_error;
    }
  }
  return std::nullopt;
}

// On the worker: the room's run and everything made of it alone.
Esito CorsaStanze::lavoro(const Voce& v) const {
  const Stanza& stanza = v.stanza;
  DiscardSink scarta;
  Telaio telaio;
  const Corsa corsa =
      esegui_corsa({stanza.campi, a_.separatori, *v.base, a_.W, a_.H,
                    separatori_della_stanza(stanza, a_.separatori), umidita_, disegno_, tabella_risultati},
                   scarta, report_, telaio);
  Esito e = esito_della_corsa(stanza, corsa);
  if (!a_.out.isEmpty()) e.uscita = riga_del_file(v, corsa, e.messaggio);
  if (file_per_stanza_) e.problema = file_della_stanza(v, corsa);
  return e;
}

// The room's outcome, its values and its line of the table after the name's column.
Esito CorsaStanze::esito_della_corsa(const Stanza& stanza, const Corsa& corsa) const {
  Esito e;
  e.conclusa = corsa.conclusa;
  e.linea = stanza.riga;
  e.nome = stanza.nome;
  if (!corsa.conclusa) e.messaggio = messaggio_di_fermo(corsa, stanza.campi);
  if (corsa.conclusa) {
    for (std::size_t c = 0; c < n_colonne; ++c) e.valori[c] = colonne[c].valore(corsa);
    e.vapore = nota_pressione_vapore(stanza.campi, corsa.ingressi(), true);
    if (e.vapore) e.nome_vapore = stanza.nome;
    // A humidity above 100 is a vapour pressure: the row says so, and standard error which.
    riga_valori(e.riga, {}, e.vapore ? "ok pv" : "ok", e.valori, 0);
  } else {
    e.riga += "  ";
    pad_right(e.riga, "stop", 6);
    e.riga += "  ";
    e.riga += visible_text(e.messaggio);
    e.riga += '\n';
  }
  return e;
}

// The room's row or object of the result file.
QByteArray CorsaStanze::riga_del_file(const Voce& v, const Corsa& corsa, const std::string& messaggio) const {
  const Stanza& stanza = v.stanza;
  QByteArray riga;
  const std::string* design = nullptr;
  if (stanza.design && !stanza.design->empty()) {
    design = &*stanza.design;
  } else if (!stanza.design && colonna_design_ && !design_cli_.empty()) {
    design = &design_cli_;
  }
  const StanzaUscita u{stanza.riga, stanza.nome, corsa.conclusa ? &corsa : nullptr,
                       messaggio,   design,      v.da_registrare};
  if (json_) {
    append_rooms_json_room(riga, u);
  } else {
    append_rooms_csv_row(riga, u, colonna_design_, convenzione_);
  }
  return riga;
}

// The room's own files: its report, its pictures and its sheet. Empty, or the first that could not be
// written.
QString CorsaStanze::file_della_stanza(const Voce& v, const Corsa& corsa) const {
  const Stanza& stanza = v.stanza;
  QString p;
  // A room's file is never written over one of the run's inputs (a room named as the rooms file, in its
  // folder).
  const auto di_stanza = [&](const QString& cartella, const char* estensione) {
    const QString f = QDir(cartella).filePath(v.nome_file + QLatin1String(estensione));
    if (const QString cosa = ingressi_.which(f); !cosa.isEmpty() && p.isEmpty())
      p = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
    return f;
  };
  if (!a_.report_dir.isEmpty()) {
    const QString f = di_stanza(a_.report_dir, ".txt");
    QString motivo;
    if (p.isEmpty() && !write_whole_file(f, QByteArray::fromStdString(corsa.rapporto), &motivo))
      p = QStringLiteral("cannot write %1: %2").arg(f, motivo);
  }
  Telaio telaio_figure;
  const std::string& decimale = a_.separatori.decimal;
  const double p_atm = p_atm_progetto(corsa.richiesta.base);
  if (p.isEmpty() && !a_.png_dir.isEmpty()) {
    const QString f = di_stanza(a_.png_dir, ".png");
    if (p.isEmpty()) save_png(f, telaio_figure, a_.W, a_.H, decimale, p_atm, corsa.disegno, &p);
  }
  if (p.isEmpty() && !a_.svg_dir.isEmpty()) {
    const QString f = di_stanza(a_.svg_dir, ".svg");
    if (p.isEmpty()) save_svg(f, telaio_figure, a_.W, a_.H, decimale, p_atm, corsa.disegno, &p);
  }
  // A room that stopped has no sheet; the summary names it.
  if (p.isEmpty() && !a_.sheet_dir.isEmpty() && corsa.conclusa) {
    IntestazioneFoglio intestazione{a_.project_name,
                                    QString::fromStdString(stanza.nome),
                                    a_.author,
                                    QStringLiteral(QUORVEX_VERSION),
                                    {},
                                    data_della_corsa(),
                                    a_.sheet_appendix};
    if (stanza.design) {
      intestazione.file_progetto = QString::fromStdString(*stanza.design);
    } else if (a_.design) {
      intestazione.file_progetto = *a_.design;
    }
    const QString f = di_stanza(a_.sheet_dir, ".pdf");
    if (p.isEmpty()) salva_foglio(f, componi_foglio(intestazione, corsa), &p);
  }
  return p;
}

// The table's header and the result file's start, once the first pass has ended.
void CorsaStanze::inizia() {
  iniziata_ = true;
  tabella_scritta_ = write_standard_output(out_, "the table", table_header(larghezza_, colonne_tabella()));
  if (!a_.out.isEmpty()) {
    uscita_.emplace(a_.out);
    const QByteArray testa =
        json_ ? rooms_json_start()
              : rooms_csv_header(a_.design || (n_stanze_ > 0 && file_->has_design_column()), convenzione_);
    uscita_->append(testa);
    if (manifesto_) manifesto_->corpo(testa.size(), json_ ? rooms_json_end().size() : 0);
  }
  if (manifesto_)
    manifesto_->tabella(table_header(larghezza_, colonne_tabella()), larghezza_, colonne_tabella());
}

// On the calling thread, a room's result in input order: its table line, its row of the result file, the
// totals, its stop and the file that failed.
void CorsaStanze::consegna(Esito e) {
  const std::size_t i = consegnate_++;
  const std::size_t inizio_riga = righe_.size();
  pad_right(righe_, e.nome, larghezza_);
  righe_ += e.riga;
  if (manifesto_) manifesto_->riga(righe_.substr(inizio_riga), e.conclusa ? e.valori : nullptr);
  if (uscita_) {
    if (json_) righe_uscita_ += i == 0 ? "\n" : ",\n";
    righe_uscita_ += e.uscita;
  }
  if (e.vapore && n_vapore_++ < max_fermate_elencate)
    vapore_.push_back(QStringLiteral("riga %1, %2: %3")
                          .arg(e.linea)
                          .arg(QString::fromStdString(visible_text(e.nome_vapore)), *e.vapore));
  if (e.conclusa) {
    ++finite_;
    for (std::size_t c = 0; c < n_colonne; ++c) totali_[c] += e.valori[c];
  } else if (n_fermate_++ < max_fermate_elencate) {
    fermate_.push_back(QStringLiteral("riga %1, %2, %3")
                           .arg(e.linea)
                           .arg(QString::fromStdString(visible_text(e.nome)),
                                QString::fromStdString(visible_text(e.messaggio))));
  }
  if (!e.problema.isEmpty() && n_problemi_++ < max_fermate_elencate)
    problemi_file_.push_back(std::move(e.problema));
}

// A room without files of its own takes some ten microseconds: the runner hands such rooms out in blocks
// (enough of them for every worker several times over), so that handing them out and back costs little
// beside them, and their table lines go out one block at a time. The window counts blocks: at most
// 64 x jobs blocks of at most 32 rooms are in flight, whatever the file holds. That is some fifteen
// milliseconds of work ahead of the next block to be handed over: a worker the system sets aside for a
// time slice (on a machine other programs share) holds up the others no sooner than that, and the
// workers are well ahead when the first pass ends. A room's row of the result file makes the room some
// five times slower and its result some kilobytes: 16 blocks per job cover as long at a quarter of the
// rooms held.
std::size_t CorsaStanze::stanze_per_blocco() const {
  if (file_per_stanza_) return std::size_t{1};
  // Beside the first pass, the rooms known so far: the first pass reads far ahead of the rooms' run.
  const std::size_t noti = secondo_ ? std::max(viste_.load(std::memory_order_relaxed), lette_) : n_stanze_;
  return std::clamp<std::size_t>(noti / (8 * jobs_), 1, 32);
}

// Waits for the first pass beside the run to end (`l` holds m_primo): whether it ended without a fault.
bool CorsaStanze::primo_concluso(std::unique_lock<std::mutex>& l) {
  cv_primo_.wait(l, [&] { return primo_finito_; });
  return errore_primo_.isEmpty() && !eccezione_primo_;
}

// Fills `v` with the next room of the second pass; false at the end or when the file no longer gives the
// rooms the first pass read (guasto says why), or when the first pass found a fault.
bool CorsaStanze::prossima_stanza(Voce& v) {
  if (!guasto_.isEmpty() || primo_fallito_.load(std::memory_order_relaxed)) return false;
  if (lette_ == stanze_del_primo_.load(std::memory_order_acquire)) return false;
  if (!lettore_->next(v.stanza, &guasto_)) {
    if (!guasto_.isEmpty()) return false;
    if (secondo_) {
      std::unique_lock l(m_primo_);
      if (!primo_concluso(l) || lette_ == n_stanze_) return false;
    }
    guasto_ = QStringLiteral("%1: it has fewer rooms than it had").arg(a_.rooms);
    return false;
  }
  ++lette_;
  if (!base_della_voce(v)) return false;
  if (file_per_stanza_) v.nome_file = nomi_file_.next(v.stanza.nome);
  return true;
}

// The basis of the room in `v` and the one its row of the result file records; false (guasto says why)
// for a design file the first pass did not read.
bool CorsaStanze::base_della_voce(Voce& v) {
  const Stanza& st = v.stanza;
  if (!st.design) {
    v.base = &a_.base;
    v.da_registrare = a_.design ? &a_.base : nullptr;
    return true;
  }
  if (st.design->empty()) {
    v.base = &incorporato_;
    v.da_registrare = nullptr;  // `v` may hold a row read before, which a shard skipped
    return true;
  }
  std::unique_lock l(m_primo_, std::defer_lock);
  if (secondo_) l.lock();
  auto it = basi_file_.find(*st.design);
  // Beside the first pass, a design file it has not read yet: the room waits for it.
  if (secondo_) {
    // Found again at every wake: the first pass may have read the file and ended since the last look.
    cv_primo_.wait(l, [&] {
      it = basi_file_.find(*st.design);
      return it != basi_file_.end() || primo_finito_;
    });
  }
  if (it == basi_file_.end()) {
    if (!primo_fallito_.load(std::memory_order_relaxed))
      guasto_ =
          QStringLiteral("%1, line %2: a design file that was not there before").arg(a_.rooms).arg(st.riga);
    return false;
  }
  v.base = it->second.get();
  v.da_registrare = v.base;
  return true;
}

// The rooms through the ordered runner. Beside the first pass, the first result handed over waits for it to
// end: a fault it finds, or a result file over one of the inputs, stops the run before anything is written.
void CorsaStanze::corri() {
  try {
    run_in_order<std::vector<Voce>, std::vector<Esito>>(
        a_.jobs, blocchi_per_job_ * jobs_,
        [this](std::vector<Voce>& voci) {
          const std::size_t n_blocco = stanze_per_blocco();
          voci.resize(n_blocco);
          std::size_t n = 0;
          const auto leggi = [this](Voce& v) { return prossima_stanza(v); };
          while (n < n_blocco && (manifesto_ ? prossima_del_blocco(blocco_shard_, lette_, leggi, voci[n])
                                             : prossima_stanza(voci[n])))
            ++n;
          voci.resize(n);
          return n > 0;
        },
        [this](std::vector<Voce> voci) {
          std::vector<Esito> esiti;
          esiti.reserve(voci.size());
          for (const Voce& v : voci) esiti.push_back(lavoro(v));
          return esiti;
        },
        [this](std::vector<Esito> esiti) {
          if (!iniziata_) {
            std::unique_lock l(m_primo_);
            if (!primo_concluso(l)) throw Fermata{};
            l.unlock();
            if (!dopo_il_primo()) {
              uso_errato_ = true;
              throw Fermata{};
            }
            inizia();
          }
          for (Esito& e : esiti) consegna(std::move(e));
          if (tabella_scritta_) tabella_scritta_ = write_standard_output(out_, "the table", righe_);
          righe_.clear();
          if (uscita_) uscita_->append(righe_uscita_);
          righe_uscita_.resize(0);  // keeps its capacity for the next block
        });
  } catch (const Fermata&) {
  }
}

// The end of the run: the first pass's fault, the totals, the result file in place, standard error and the
// shard's manifest; the exit status.
int CorsaStanze::concludi() {
  if (primo_.joinable()) primo_.join();
  if (eccezione_primo_) std::rethrow_exception(eccezione_primo_);
  if (!errore_primo_.isEmpty()) {
    report_error(errore_primo_);
    return exit_usage;
  }
  if (uso_errato_) return exit_usage;
  if (!iniziata_) {
    if (!dopo_il_primo()) return exit_usage;
    inizia();
  }
  if (guasto_.isEmpty() && !file_->unchanged())
    guasto_ = QStringLiteral("%1: it changed while the rooms ran").arg(a_.rooms);

  const std::size_t n_corse = manifesto_ ? blocco_shard_.righe() : n_stanze_;  // the rooms this run ran
  int status = exit_ok;
  std::string totale;
  riga_valori(totale, "totale", std::to_string(finite_) + "/" + std::to_string(n_corse), totali_, larghezza_);
  if (tabella_scritta_) tabella_scritta_ = write_standard_output(out_, "the table", totale);
  if (!tabella_scritta_) status = exit_error;

  if (!finish_rooms_file(guasto_, uscita_, a_.out, json_ ? rooms_json_end() : QByteArray(), problemi_file_,
                         n_problemi_))
    status = exit_error;
  // A shard that wrote all it had to is done, also when some of its rooms stopped: the merge's status says
  // so for the whole run.
  const int status_shard = status;
  riporta_fine_stanze({.stanze = n_corse,
                       .n_vapore = n_vapore_,
                       .vapore = &vapore_,
                       .n_fermate = n_fermate_,
                       .fermate = &fermate_,
                       .fogli = !a_.sheet_dir.isEmpty()});
  if (n_fermate_ > 0) status = exit_error;
  if (manifesto_) {
    manifesto_->vapore(n_vapore_, vapore_);
    return manifesto_->scrivi(status_shard, finite_, n_fermate_, 0, fermate_);
  }
  return status;
}

int CorsaStanze::esegui() {
  if (const Fine f = avvia_primo_passaggio()) return *f;
  // A shard runs its block of the rows (its first pass has ended); the whole run, all of them.
  if (manifesto_) manifesto_->imposta_righe(n_stanze_);
  blocco_shard_ = manifesto_ ? manifesto_->blocco() : BloccoShard{};
  colonna_design_ = a_.design || file_->has_design_column();
  design_cli_ = a_.design ? a_.design->toStdString() : std::string();
  if (!secondo_ && !dopo_il_primo()) return exit_usage;
  if (const Fine f = crea_cartelle()) return *f;

  json_ = a_.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  convenzione_ = a_.csv ? *a_.csv : csv_convention_for(file_->delimiter());
  report_ = !a_.report_dir.isEmpty() || (!a_.sheet_dir.isEmpty() && a_.sheet_appendix);
  umidita_ = !a_.out.isEmpty() || !a_.sheet_dir.isEmpty();
  disegno_ = !a_.png_dir.isEmpty() || !a_.svg_dir.isEmpty() || !a_.sheet_dir.isEmpty();
  if (!secondo_) inizia();
  lettore_ = secondo_ ? secondo_.get() : file_;
  if (!secondo_) file_->rewind();
  jobs_ = static_cast<std::size_t>(std::max(a_.jobs, 1));
  blocchi_per_job_ = a_.out.isEmpty() ? 64 : 16;
  corri();
  return concludi();
}

}  // namespace

SeparatoriCampi separatori_della_stanza(const Stanza& stanza, const Separators& regionali) {
  SeparatoriCampi s;
  for (std::size_t k = 0; k < s.size(); ++k) s[k] = stanza.separatori_campo(k, regionali);
  return s;
}

int rooms_mode(const Argomenti& a) {
  QString problema;
  const std::unique_ptr<RoomsFile> file = RoomsFile::open(a.rooms, a.campi, &problema);
  if (!file) {
    report_error(problema);
    return exit_usage;
  }
  return CorsaStanze(a, *file).esegui();
}

}  // namespace quorvex::cli
