// quorvex-calc --rooms: every room of a rooms file, one "Calcola" each, through the ordered runner. Each room
// runs on a worker with what it alone needs (its table line, its row of the result file, its report,
// pictures and sheet), and the results come back in input order, the table going out as they come.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/modes.h"
#include "core/calculation/corsa.h"
#include "core/report/number_forms.h"
#include "core/report/visible_text.h"
#include "core/runner/ordered_runner.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/results_out.h"
#include "files/rooms_csv.h"
#include "files/standard_descriptors.h"
#include "paint/picture.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace quorvex::cli {

namespace {

// Characters of a UTF-8 text: its bytes that do not continue a character.
std::size_t caratteri(std::string_view t) {
  std::size_t n = 0;
  for (const char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Appends `t` padded on the right to `larghezza` characters (not bytes); a control character (a line break
// in a quoted name) becomes a space, so that each room keeps to its line.
void pad_right(std::string& s, std::string_view t, std::size_t larghezza) {
  for (const char c : t) s += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  const std::size_t n = caratteri(t);
  if (n < larghezza) s.append(larghezza - n, ' ');
}

// Appends `testo` right-aligned in `larghezza` characters.
void pad_left(std::string& s, std::string_view testo, std::size_t larghezza) {
  if (testo.size() < larghezza) s.append(larghezza - testo.size(), ' ');
  s += testo;
}

struct Colonna {
  const char* titolo;
  int decimali;
  double (*valore)(const Risultati&);
};
const Colonna colonne[] = {
    {"pot_inst_pos [kW]", 3, [](const Risultati& r) { return r.pot_inst_pos; }},
    {"pot_inst_neg [kW]", 3, [](const Risultati& r) { return r.pot_inst_neg; }},
    {"portata_tot [kg/s]", 4, [](const Risultati& r) { return r.portata_tot; }},
    {"EP_BC [W]", 1, [](const Risultati& r) { return r.EP_BC; }},
    {"EP_BF [W]", 1, [](const Risultati& r) { return r.EP_BF; }},
};
constexpr std::size_t n_colonne = std::size(colonne);

// The table: a header, one line per room, and the totals over the rooms that ended. The names' column is as
// wide as the longest name, up to 40 characters.
std::size_t larghezza_nomi(const std::vector<Stanza>& stanze) {
  std::size_t larghezza = 6;  // "totale"
  for (const Stanza& s : stanze) larghezza = std::max(larghezza, caratteri(s.nome));
  return std::min<std::size_t>(larghezza, 40);
}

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
std::string messaggio_di_fermo(const Corsa& c) {
  if (c.campo < 0 || c.campo >= static_cast<int>(std::size(campi_descritti))) return c.messaggio;
  return std::string(campi_descritti[static_cast<std::size_t>(c.campo)].opzione) + ": " + c.messaggio;
}

// What one room leaves for the calling thread, made on the worker that ran it.
struct Esito {
  bool conclusa = false;
  std::string messaggio;       // its stop, when it stopped
  std::string riga;            // its line of the table
  double valori[n_colonne]{};  // its values for the totals, when it ended
  QByteArray uscita;           // its row or object of the result file
  QString problema;            // a per-room file that could not be written
};

// Rooms to run, one after the other on one worker: their places in the file, from `i` on.
struct Indice {
  std::size_t i = 0;
  std::size_t n = 0;
};

}  // namespace

int esegui_rooms(const Argomenti& a) {
  QString problema;
  std::optional<std::vector<Stanza>> letto = leggi_stanze(a.rooms, a.campi, &problema);
  if (!letto) {
    report_error(problema);
    return exit_usage;
  }
  const std::vector<Stanza> stanze = std::move(*letto);

  // The design basis of each room: the "design" cell (relative to the rooms file's folder; empty for the
  // built-in basis), else --design. Each file is read once.
  const QDir cartella_rooms = QFileInfo(a.rooms).absoluteDir();
  const Progetto incorporato;
  std::map<std::string, std::unique_ptr<Progetto>> basi_file;
  std::vector<const Progetto*> basi(stanze.size());
  std::vector<const Progetto*> da_registrare(stanze.size(), nullptr);
  for (std::size_t i = 0; i < stanze.size(); ++i) {
    const Stanza& s = stanze[i];
    if (!s.design) {
      basi[i] = &a.base;
      if (a.design) da_registrare[i] = &a.base;
    } else if (s.design->empty()) {
      basi[i] = &incorporato;
    } else {
      auto it = basi_file.find(*s.design);
      if (it == basi_file.end()) {
        const QString file = cartella_rooms.filePath(QString::fromStdString(*s.design));
        std::optional<Progetto> p = leggi_progetto(file, &problema);
        if (!p) {
          report_error(QStringLiteral("%1, line %2: %3").arg(a.rooms).arg(s.riga).arg(problema));
          return exit_usage;
        }
        it = basi_file.emplace(*s.design, std::make_unique<Progetto>(*p)).first;
      }
      basi[i] = it->second.get();
      da_registrare[i] = it->second.get();
    }
  }
  const bool colonna_design = a.design || (!stanze.empty() && stanze.front().design);
  const std::string design_cli = a.design ? a.design->toStdString() : std::string();

  const bool file_per_stanza =
      !a.report_dir.isEmpty() || !a.png_dir.isEmpty() || !a.svg_dir.isEmpty() || !a.sheet_dir.isEmpty();
  std::vector<QString> nomi_file;
  if (file_per_stanza) {
    std::vector<std::string> nomi;
    nomi.reserve(stanze.size());
    for (const Stanza& s : stanze) nomi.push_back(s.nome);
    nomi_file = safe_file_names(nomi);
  }
  for (const QString* dir : {&a.report_dir, &a.png_dir, &a.svg_dir, &a.sheet_dir}) {
    if (!dir->isEmpty() && !QDir().mkpath(*dir)) {
      report_error(QStringLiteral("cannot create the folder %1").arg(*dir));
      return exit_error;
    }
  }

  const bool json = a.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  const bool report = !a.report_dir.isEmpty() || !a.sheet_dir.isEmpty();
  const std::size_t larghezza = larghezza_nomi(stanze);

  // On the worker: the room's run and everything made of it alone.
  const auto lavoro = [&](std::size_t i) {
    const Stanza& stanza = stanze[i];
    DiscardSink scarta;
    Telaio telaio;
    const Corsa corsa =
        esegui_corsa({stanza.campi, a.separatori, *basi[i], a.W, a.H}, scarta, report, telaio);
    Esito e;
    e.conclusa = corsa.conclusa;
    if (!corsa.conclusa) e.messaggio = messaggio_di_fermo(corsa);
    if (corsa.conclusa) {
      for (std::size_t c = 0; c < n_colonne; ++c) e.valori[c] = colonne[c].valore(corsa.risultati());
      riga_valori(e.riga, stanza.nome, "ok", e.valori, larghezza);
    } else {
      pad_right(e.riga, stanza.nome, larghezza);
      e.riga += "  ";
      pad_right(e.riga, "stop", 6);
      e.riga += "  ";
      e.riga += e.messaggio;
      e.riga += '\n';
    }
    if (!a.out.isEmpty()) {
      const std::string* design = nullptr;
      if (stanza.design && !stanza.design->empty()) {
        design = &*stanza.design;
      } else if (!stanza.design && colonna_design && !design_cli.empty()) {
        design = &design_cli;
      }
      const StanzaUscita u{stanza.nome, corsa.conclusa ? &corsa.risultati() : nullptr, e.messaggio, design,
                           da_registrare[i]};
      if (json) {
        append_rooms_json_room(e.uscita, u);
      } else {
        append_rooms_csv_row(e.uscita, u, colonna_design);
      }
    }
    if (!file_per_stanza) return e;
    QString& p = e.problema;
    if (!a.report_dir.isEmpty()) {
      const QString file = QDir(a.report_dir).filePath(nomi_file[i] + QStringLiteral(".txt"));
      QString motivo;
      if (!write_whole_file(file, QByteArray::fromStdString(corsa.rapporto), &motivo))
        p = QStringLiteral("cannot write %1: %2").arg(file, motivo);
    }
    Telaio telaio_figure;
    const std::string& decimale = a.separatori.decimal;
    if (p.isEmpty() && !a.png_dir.isEmpty())
      save_png(QDir(a.png_dir).filePath(nomi_file[i] + QStringLiteral(".png")), telaio_figure, a.W, a.H,
               decimale, corsa.disegno, &p);
    if (p.isEmpty() && !a.svg_dir.isEmpty())
      save_svg(QDir(a.svg_dir).filePath(nomi_file[i] + QStringLiteral(".svg")), telaio_figure, a.W, a.H,
               decimale, corsa.disegno, &p);
    // A room that stopped has no sheet; the summary names it.
    if (p.isEmpty() && !a.sheet_dir.isEmpty() && corsa.conclusa) {
      IntestazioneFoglio intestazione{a.project_name,
                                      QString::fromStdString(stanza.nome),
                                      a.author,
                                      QStringLiteral(QUORVEX_VERSION),
                                      {},
                                      data_della_corsa()};
      if (stanza.design) {
        intestazione.file_progetto = QString::fromStdString(*stanza.design);
      } else if (a.design) {
        intestazione.file_progetto = *a.design;
      }
      salva_foglio(QDir(a.sheet_dir).filePath(nomi_file[i] + QStringLiteral(".pdf")),
                   componi_foglio(intestazione, corsa), &p);
    }
    return e;
  };

  // On the calling thread, in input order: the table's lines as they come, the result file's rows kept for
  // its whole-or-nothing write, the totals, the stops and the files that failed.
  StandardOutputSink out;
  bool tabella_scritta = write_standard_output(out, "the table", intestazione(larghezza));
  QByteArray uscita = a.out.isEmpty() ? QByteArray()
                      : json          ? rooms_json_start()
                                      : rooms_csv_header(colonna_design);
  double totali[n_colonne] = {};
  std::size_t finite = 0;
  std::size_t consegnate = 0;
  std::size_t n_fermate = 0;
  std::vector<QString> fermate;  // the first max_fermate_elencate, one line each
  std::vector<QString> problemi_file;
  std::string righe;  // the table lines of a block of rooms, written together
  const auto consegna = [&](Esito e) {
    const std::size_t i = consegnate++;
    righe += e.riga;
    if (!a.out.isEmpty()) {
      if (json) uscita += i == 0 ? "\n" : ",\n";
      uscita += e.uscita;
    }
    if (e.conclusa) {
      ++finite;
      for (std::size_t c = 0; c < n_colonne; ++c) totali[c] += e.valori[c];
    } else if (n_fermate++ < max_fermate_elencate) {
      fermate.push_back(QStringLiteral("riga %1, %2, %3")
                            .arg(stanze[i].riga)
                            .arg(QString::fromStdString(visible_text(stanze[i].nome)),
                                 QString::fromStdString(visible_text(e.messaggio))));
    }
    if (!e.problema.isEmpty()) problemi_file.push_back(std::move(e.problema));
  };
  // A room without files of its own takes some twenty microseconds: the runner hands such rooms out in blocks
  // (enough of them for every worker several times over), so that handing them out and back costs little
  // beside them, and their table lines go out one block at a time.
  const std::size_t jobs = static_cast<std::size_t>(std::max(a.jobs, 1));
  const std::size_t blocco = file_per_stanza ? 1 : std::clamp<std::size_t>(stanze.size() / (8 * jobs), 1, 32);
  std::size_t prossima = 0;
  run_in_order<Indice, std::vector<Esito>>(
      a.jobs, 4 * jobs,
      [&](Indice& k) {
        if (prossima == stanze.size()) return false;
        k.i = prossima;
        k.n = std::min(blocco, stanze.size() - prossima);
        prossima += k.n;
        return true;
      },
      [&](Indice k) {
        std::vector<Esito> esiti;
        esiti.reserve(k.n);
        for (std::size_t i = k.i; i < k.i + k.n; ++i) esiti.push_back(lavoro(i));
        return esiti;
      },
      [&](std::vector<Esito> esiti) {
        for (Esito& e : esiti) consegna(std::move(e));
        if (tabella_scritta) tabella_scritta = write_standard_output(out, "the table", righe);
        righe.clear();
      });

  int status = exit_ok;
  std::string totale;
  riga_valori(totale, "totale", std::to_string(finite) + "/" + std::to_string(stanze.size()), totali,
              larghezza);
  if (tabella_scritta) tabella_scritta = write_standard_output(out, "the table", totale);
  if (!tabella_scritta) status = exit_error;

  if (!a.out.isEmpty()) {
    if (json) uscita += rooms_json_end();
    QString motivo;
    if (!write_whole_file(a.out, uscita, &motivo)) {
      report_error(QStringLiteral("cannot write %1: %2").arg(a.out, motivo));
      status = exit_error;
    }
  }
  for (const QString& p : problemi_file) {
    report_error(p);
    status = exit_error;
  }
  if (n_fermate > 0) {
    report_error(QStringLiteral("%1 of %2 rooms stopped:").arg(n_fermate).arg(stanze.size()));
    for (const QString& f : fermate) report_error(f);
    if (n_fermate > fermate.size())
      report_error(QStringLiteral("... and %1 more (the table and the result file name each)")
                       .arg(n_fermate - fermate.size()));
    if (!a.sheet_dir.isEmpty()) report_error(QStringLiteral("no sheet written for the rooms that stopped"));
    status = exit_error;
  }
  return status;
}

}  // namespace quorvex::cli
