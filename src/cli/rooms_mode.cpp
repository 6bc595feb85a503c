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

#include "cli/figure.h"
#include "cli/messages.h"
#include "cli/modes.h"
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

std::string intestazione(std::size_t larghezza) {
  std::string s;
  pad_right(s, "nome", larghezza);
  s += "  ";
  pad_right(s, "esito", 6);
  for (const Colonna& c : colonne) {
    s += "  ";
    s += c.titolo;
  }
  s += '\n';
  return s;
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

}  // namespace

SeparatoriCampi separatori_della_stanza(const Stanza& stanza, const Separators& regionali) {
  SeparatoriCampi s;
  for (std::size_t k = 0; k < s.size(); ++k) s[k] = stanza.separatori_campo(k, regionali);
  return s;
}

int esegui_rooms(const Argomenti& a) {
  QString problema;
  const std::unique_ptr<RoomsFile> file = RoomsFile::open(a.rooms, a.campi, &problema);
  if (!file) {
    report_error(problema);
    return exit_usage;
  }

  // A first pass over the rooms, before anything is written: every row read without a fault, the names'
  // width, and the design basis of each room: the "design" cell (relative to the rooms file's folder; empty
  // for the built-in basis), else --design. Each file is read once. The rooms themselves are not kept; the
  // run reads them again, so that any number of them takes the memory of the rooms in flight.
  const QDir cartella_rooms = QFileInfo(a.rooms).absoluteDir();
  const Progetto incorporato;
  std::map<std::string, std::unique_ptr<Progetto>> basi_file;
  RunInputs ingressi;
  ingressi.add(a.rooms, QStringLiteral("the rooms file"));
  if (a.design) ingressi.add(*a.design, QStringLiteral("the design file"));
  std::optional<ManifestoShard> manifesto;
  if (a.shard_n > 0) {
    manifesto.emplace(a, "rooms");
    manifesto->legge(a.rooms, QStringLiteral("the rooms file"));
    if (a.design) manifesto->legge(*a.design, QStringLiteral("the design file"));
  }
  std::size_t n_stanze = 0;
  std::size_t larghezza = larghezza_minima;
  // A run that writes no file of its own per room reads the rooms a second time while the first pass still
  // reads them, so that the workers start at once: nothing goes out before the first pass has ended without
  // a fault, and a room whose design file the first pass has not read yet waits for it. basi_file, then, is
  // shared under m_primo; the rest of what the first pass finds is read once it has ended.
  const bool file_per_stanza =
      !a.report_dir.isEmpty() || !a.png_dir.isEmpty() || !a.svg_dir.isEmpty() || !a.sheet_dir.isEmpty();
  std::mutex m_primo;
  std::condition_variable cv_primo;  // a design file was read, or the first pass ended
  bool primo_finito = false;
  std::atomic<bool> primo_fallito{false};
  std::atomic<std::size_t> viste{0};  // the rows the first pass has read so far
  // The rooms of the file once the first pass has read them all without a fault.
  std::atomic<std::size_t> stanze_del_primo{static_cast<std::size_t>(-1)};
  QString errore_primo;                // why the first pass stopped
  std::exception_ptr eccezione_primo;  // or what it threw
  // Returns false at a fault, with errore_primo set.
  const auto primo_passaggio = [&](RoomsFile& lettore, const std::stop_token& basta) {
    Stanza s;
    QString motivo;
    std::size_t n = 0;
    while (!basta.stop_requested() && lettore.next(s, &motivo)) {
      viste.store(++n, std::memory_order_relaxed);
      if (larghezza < larghezza_massima) larghezza = std::max(larghezza, caratteri(s.nome));
      if (!s.design || s.design->empty() || basi_file.count(*s.design)) continue;
      const QString nome = cartella_rooms.filePath(QString::fromStdString(*s.design));
      std::optional<Progetto> p = leggi_progetto(nome, &motivo);
      if (!p) {
        errore_primo = QStringLiteral("%1, line %2: %3").arg(a.rooms).arg(s.riga).arg(motivo);
        primo_fallito = true;
        return false;
      }
      {
        const std::lock_guard l(m_primo);
        basi_file.emplace(*s.design, std::make_unique<Progetto>(*p));
      }
      cv_primo.notify_all();
      ingressi.add(nome, QStringLiteral("a design file of the rooms"));
      if (manifesto) manifesto->legge(nome, QStringLiteral("a design file of the rooms"));
    }
    n_stanze = n;
    errore_primo = motivo;
    if (basta.stop_requested() && motivo.isEmpty()) errore_primo = QStringLiteral("the run stopped");
    if (!errore_primo.isEmpty()) {
      primo_fallito = true;
      return false;
    }
    stanze_del_primo.store(n, std::memory_order_release);
    return true;
  };
  const auto fine_primo = [&] {
    {
      const std::lock_guard l(m_primo);
      primo_finito = true;
    }
    cv_primo.notify_all();
  };
  std::unique_ptr<RoomsFile> secondo;  // the reader of the rooms' run beside the first pass
  std::jthread primo;
  // A shard needs the whole file's rows before its first one, to know its block.
  if (!file_per_stanza && !manifesto) {
    secondo = file->another_reader(&problema);
    if (!secondo) {
      report_error(problema);
      return exit_usage;
    }
    try {
      primo = std::jthread([&](std::stop_token basta) {
        try {
          primo_passaggio(*file, basta);
        } catch (...) {
          eccezione_primo = std::current_exception();
          primo_fallito = true;
        }
        fine_primo();
      });
    } catch (const std::system_error&) {
      secondo.reset();  // no thread for it: the first pass runs before the rooms
    }
  }
  if (!secondo) {
    if (!primo_passaggio(*file, std::stop_token())) {
      report_error(errore_primo);
      return exit_usage;
    }
    primo_finito = true;
  }
  // A shard runs its block of the rows (its first pass has ended); the whole run, all of them.
  if (manifesto) manifesto->imposta_righe(n_stanze);
  const BloccoShard blocco_shard = manifesto ? manifesto->blocco() : BloccoShard{};
  // What the run writes, once the first pass has ended without a fault: false for a usage error (reported).
  const auto dopo_il_primo = [&] {
    larghezza = std::min(larghezza, larghezza_massima);
    return !output_over_input(ingressi, {{"--out", a.out}});
  };
  // The rooms' result rows name the design of each room when the run has one or the file a column for it.
  const bool colonna_design = a.design || file->has_design_column();
  const std::string design_cli = a.design ? a.design->toStdString() : std::string();
  if (!secondo && !dopo_il_primo()) return exit_usage;

  SafeFileNames nomi_file;
  for (const QString* dir : {&a.report_dir, &a.png_dir, &a.svg_dir, &a.sheet_dir}) {
    if (QString motivo; !dir->isEmpty() && !make_folders(*dir, &motivo)) {
      report_error(QStringLiteral("cannot create the folder %1: %2").arg(*dir, motivo));
      return exit_error;
    }
  }

  const bool json = a.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  // The result file answers the rooms file in its own convention (delimiter, decimal mark).
  const CsvConvention convenzione = a.csv ? *a.csv : csv_convention_for(file->delimiter());
  const bool report = !a.report_dir.isEmpty() || (!a.sheet_dir.isEmpty() && a.sheet_appendix);
  // The states' humidities are read by the result file and the sheets only.
  const bool umidita = !a.out.isEmpty() || !a.sheet_dir.isEmpty();
  // The drawing is read by the pictures and the sheets only.
  const bool disegno = !a.png_dir.isEmpty() || !a.svg_dir.isEmpty() || !a.sheet_dir.isEmpty();

  // On the worker: the room's run and everything made of it alone.
  const auto lavoro = [&](const Voce& v) {
    const Stanza& stanza = v.stanza;
    DiscardSink scarta;
    Telaio telaio;
    const Corsa corsa = esegui_corsa({stanza.campi, a.separatori, *v.base, a.W, a.H,
                                      separatori_della_stanza(stanza, a.separatori), umidita, disegno},
                                     scarta, report, telaio);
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
    if (!a.out.isEmpty()) {
      const std::string* design = nullptr;
      if (stanza.design && !stanza.design->empty()) {
        design = &*stanza.design;
      } else if (!stanza.design && colonna_design && !design_cli.empty()) {
        design = &design_cli;
      }
      const StanzaUscita u{stanza.riga, stanza.nome, corsa.conclusa ? &corsa : nullptr,
                           e.messaggio, design,      v.da_registrare};
      if (json) {
        append_rooms_json_room(e.uscita, u);
      } else {
        append_rooms_csv_row(e.uscita, u, colonna_design, convenzione);
      }
    }
    if (!file_per_stanza) return e;
    QString& p = e.problema;
    // A room's file is never written over one of the run's inputs (a room named as the rooms file, in its
    // folder).
    const auto di_stanza = [&](const QString& cartella, const char* estensione) {
      const QString f = QDir(cartella).filePath(v.nome_file + QLatin1String(estensione));
      if (const QString cosa = ingressi.which(f); !cosa.isEmpty() && p.isEmpty())
        p = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
      return f;
    };
    if (!a.report_dir.isEmpty()) {
      const QString f = di_stanza(a.report_dir, ".txt");
      QString motivo;
      if (p.isEmpty() && !write_whole_file(f, QByteArray::fromStdString(corsa.rapporto), &motivo))
        p = QStringLiteral("cannot write %1: %2").arg(f, motivo);
    }
    Telaio telaio_figure;
    const std::string& decimale = a.separatori.decimal;
    const double p_atm = p_atm_progetto(corsa.richiesta.base);
    if (p.isEmpty() && !a.png_dir.isEmpty()) {
      const QString f = di_stanza(a.png_dir, ".png");
      if (p.isEmpty()) save_png(f, telaio_figure, a.W, a.H, decimale, p_atm, corsa.disegno, &p);
    }
    if (p.isEmpty() && !a.svg_dir.isEmpty()) {
      const QString f = di_stanza(a.svg_dir, ".svg");
      if (p.isEmpty()) save_svg(f, telaio_figure, a.W, a.H, decimale, p_atm, corsa.disegno, &p);
    }
    // A room that stopped has no sheet; the summary names it.
    if (p.isEmpty() && !a.sheet_dir.isEmpty() && corsa.conclusa) {
      IntestazioneFoglio intestazione{a.project_name,
                                      QString::fromStdString(stanza.nome),
                                      a.author,
                                      QStringLiteral(QUORVEX_VERSION),
                                      {},
                                      data_della_corsa(),
                                      a.sheet_appendix};
      if (stanza.design) {
        intestazione.file_progetto = QString::fromStdString(*stanza.design);
      } else if (a.design) {
        intestazione.file_progetto = *a.design;
      }
      const QString f = di_stanza(a.sheet_dir, ".pdf");
      if (p.isEmpty()) salva_foglio(f, componi_foglio(intestazione, corsa), &p);
    }
    return e;
  };

  // On the calling thread, in input order: the table's lines as they come, the result file's rows on their
  // way to its whole-or-nothing write (kept on disk, not in memory), the totals, the stops and the files
  // that failed.
  StandardOutputSink out;
  bool tabella_scritta = true;
  std::optional<WholeFileStream> uscita;
  // The table's header and the result file's start, once the first pass has ended.
  bool iniziata = false;
  const auto inizia = [&] {
    iniziata = true;
    tabella_scritta = write_standard_output(out, "the table", intestazione(larghezza));
    if (!a.out.isEmpty()) {
      uscita.emplace(a.out);
      const QByteArray testa =
          json ? rooms_json_start()
               : rooms_csv_header(a.design || (n_stanze > 0 && file->has_design_column()), convenzione);
      uscita->append(testa);
      if (manifesto) manifesto->corpo(testa.size(), json ? rooms_json_end().size() : 0);
    }
    if (manifesto) {
      std::vector<std::pair<int, std::size_t>> formati;
      for (const Colonna& c : colonne) formati.emplace_back(c.decimali, std::string_view(c.titolo).size());
      manifesto->tabella(intestazione(larghezza), larghezza, formati);
    }
  };
  if (!secondo) inizia();
  double totali[n_colonne] = {};
  std::size_t finite = 0;
  std::size_t consegnate = 0;
  std::size_t n_fermate = 0;
  std::vector<QString> fermate;  // the first max_fermate_elencate, one line each
  std::size_t n_problemi = 0;
  std::vector<QString> problemi_file;  // as many
  std::string righe;                   // the table lines of a block of rooms, written together
  QByteArray righe_uscita;             // and its rows or objects of the result file
  // The rooms whose outdoor humidity was read as a vapour pressure (esito "ok pv"), the first ones by name.
  std::size_t n_vapore = 0;
  std::vector<QString> vapore;
  const auto consegna = [&](Esito e) {
    const std::size_t i = consegnate++;
    const std::size_t inizio_riga = righe.size();
    pad_right(righe, e.nome, larghezza);
    righe += e.riga;
    if (manifesto) manifesto->riga(righe.substr(inizio_riga), e.conclusa ? e.valori : nullptr);
    if (uscita) {
      if (json) righe_uscita += i == 0 ? "\n" : ",\n";
      righe_uscita += e.uscita;
    }
    if (e.vapore && n_vapore++ < max_fermate_elencate)
      vapore.push_back(QStringLiteral("riga %1, %2: %3")
                           .arg(e.linea)
                           .arg(QString::fromStdString(visible_text(e.nome_vapore)), *e.vapore));
    if (e.conclusa) {
      ++finite;
      for (std::size_t c = 0; c < n_colonne; ++c) totali[c] += e.valori[c];
    } else if (n_fermate++ < max_fermate_elencate) {
      fermate.push_back(QStringLiteral("riga %1, %2, %3")
                            .arg(e.linea)
                            .arg(QString::fromStdString(visible_text(e.nome)),
                                 QString::fromStdString(visible_text(e.messaggio))));
    }
    if (!e.problema.isEmpty() && n_problemi++ < max_fermate_elencate)
      problemi_file.push_back(std::move(e.problema));
  };
  // The second pass: the rooms as the first one read them, unless the file changed meanwhile.
  RoomsFile& lettore = secondo ? *secondo : *file;
  if (!secondo) file->rewind();
  QString guasto;
  std::size_t lette = 0;
  // A room without files of its own takes some ten microseconds: the runner hands such rooms out in blocks
  // (enough of them for every worker several times over), so that handing them out and back costs little
  // beside them, and their table lines go out one block at a time. The window counts blocks: at most
  // 64 x jobs blocks of at most 32 rooms are in flight, whatever the file holds. That is some fifteen
  // milliseconds of work ahead of the next block to be handed over: a worker the system sets aside for a
  // time slice (on a machine other programs share) holds up the others no sooner than that, and the
  // workers are well ahead when the first pass ends. A room's row of the result file makes the room some
  // five times slower and its result some kilobytes: 16 blocks per job cover as long at a quarter of the
  // rooms held.
  const std::size_t jobs = static_cast<std::size_t>(std::max(a.jobs, 1));
  const std::size_t blocchi_per_job = a.out.isEmpty() ? 64 : 16;
  const auto blocco = [&] {
    if (file_per_stanza) return std::size_t{1};
    // Beside the first pass, the rooms known so far: the first pass reads far ahead of the rooms' run.
    const std::size_t noti = secondo ? std::max(viste.load(std::memory_order_relaxed), lette) : n_stanze;
    return std::clamp<std::size_t>(noti / (8 * jobs), 1, 32);
  };
  // Waits for the first pass beside the run to end (`l` holds m_primo): whether it ended without a fault.
  const auto primo_concluso = [&](std::unique_lock<std::mutex>& l) {
    cv_primo.wait(l, [&] { return primo_finito; });
    return errore_primo.isEmpty() && !eccezione_primo;
  };
  // Fills `v` with the next room of the second pass; false at the end or when the file no longer gives the
  // rooms the first pass read (guasto says why), or when the first pass found a fault.
  const auto prossima = [&](Voce& v) {
    if (!guasto.isEmpty() || primo_fallito.load(std::memory_order_relaxed)) return false;
    if (lette == stanze_del_primo.load(std::memory_order_acquire)) return false;
    if (!lettore.next(v.stanza, &guasto)) {
      if (!guasto.isEmpty()) return false;
      if (secondo) {
        std::unique_lock l(m_primo);
        if (!primo_concluso(l) || lette == n_stanze) return false;
      }
      guasto = QStringLiteral("%1: it has fewer rooms than it had").arg(a.rooms);
      return false;
    }
    ++lette;
    const Stanza& st = v.stanza;
    if (!st.design) {
      v.base = &a.base;
      v.da_registrare = a.design ? &a.base : nullptr;
    } else if (st.design->empty()) {
      v.base = &incorporato;
      v.da_registrare = nullptr;  // `v` may hold a row read before, which a shard skipped
    } else {
      std::unique_lock l(m_primo, std::defer_lock);
      if (secondo) l.lock();
      auto it = basi_file.find(*st.design);
      // Beside the first pass, a design file it has not read yet: the room waits for it.
      if (secondo) {
        // Found again at every wake: the first pass may have read the file and ended since the last look.
        cv_primo.wait(l, [&] {
          it = basi_file.find(*st.design);
          return it != basi_file.end() || primo_finito;
        });
      }
      if (it == basi_file.end()) {
        if (!primo_fallito.load(std::memory_order_relaxed))
          guasto = QStringLiteral("%1, line %2: a design file that was not there before")
                       .arg(a.rooms)
                       .arg(st.riga);
        return false;
      }
      v.base = it->second.get();
      v.da_registrare = v.base;
    }
    if (file_per_stanza) v.nome_file = nomi_file.next(st.nome);
    return true;
  };
  // Beside the first pass, the first result handed over waits for it to end: a fault it finds, or a result
  // file over one of the inputs, stops the run before anything is written.
  struct Fermata {};
  bool uso_errato = false;
  try {
    run_in_order<std::vector<Voce>, std::vector<Esito>>(
        a.jobs, blocchi_per_job * jobs,
        [&](std::vector<Voce>& voci) {
          const std::size_t n_blocco = blocco();
          voci.resize(n_blocco);
          std::size_t n = 0;
          while (n < n_blocco && (manifesto ? prossima_del_blocco(blocco_shard, lette, prossima, voci[n])
                                            : prossima(voci[n])))
            ++n;
          voci.resize(n);
          return n > 0;
        },
        [&](std::vector<Voce> voci) {
          std::vector<Esito> esiti;
          esiti.reserve(voci.size());
          for (const Voce& v : voci) esiti.push_back(lavoro(v));
          return esiti;
        },
        [&](std::vector<Esito> esiti) {
          if (!iniziata) {
            std::unique_lock l(m_primo);
            if (!primo_concluso(l)) throw Fermata{};
            l.unlock();
            if (!dopo_il_primo()) {
              uso_errato = true;
              throw Fermata{};
            }
            inizia();
          }
          for (Esito& e : esiti) consegna(std::move(e));
          if (tabella_scritta) tabella_scritta = write_standard_output(out, "the table", righe);
          righe.clear();
          if (uscita) uscita->append(righe_uscita);
          righe_uscita.resize(0);  // keeps its capacity for the next block
        });
  } catch (const Fermata&) {
  }
  if (primo.joinable()) primo.join();
  if (eccezione_primo) std::rethrow_exception(eccezione_primo);
  if (!errore_primo.isEmpty()) {
    report_error(errore_primo);
    return exit_usage;
  }
  if (uso_errato) return exit_usage;
  if (!iniziata) {
    if (!dopo_il_primo()) return exit_usage;
    inizia();
  }
  if (guasto.isEmpty() && !file->unchanged())
    guasto = QStringLiteral("%1: it changed while the rooms ran").arg(a.rooms);

  const std::size_t n_corse = manifesto ? blocco_shard.righe() : n_stanze;  // the rooms this run ran
  int status = exit_ok;
  std::string totale;
  riga_valori(totale, "totale", std::to_string(finite) + "/" + std::to_string(n_corse), totali, larghezza);
  if (tabella_scritta) tabella_scritta = write_standard_output(out, "the table", totale);
  if (!tabella_scritta) status = exit_error;

  if (!concludi_file_stanze(guasto, uscita, a.out, json ? rooms_json_end() : QByteArray(), problemi_file,
                            n_problemi))
    status = exit_error;
  // A shard that wrote all it had to is done, also when some of its rooms stopped: the merge's status says
  // so for the whole run.
  const int status_shard = status;
  riporta_fine_stanze({.stanze = n_corse,
                       .n_vapore = n_vapore,
                       .vapore = &vapore,
                       .n_fermate = n_fermate,
                       .fermate = &fermate,
                       .fogli = !a.sheet_dir.isEmpty()});
  if (n_fermate > 0) status = exit_error;
  if (manifesto) {
    manifesto->vapore(n_vapore, vapore);
    return manifesto->scrivi(status_shard, finite, n_fermate, 0, fermate);
  }
  return status;
}

}  // namespace quorvex::cli
