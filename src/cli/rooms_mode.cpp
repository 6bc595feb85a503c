#include "cli/rooms_mode.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/calculation/stanze.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/results_out.h"
#include "files/rooms_csv.h"
#include "paint/picture.h"
#include "sheet/sheet.h"

namespace quorvex {

void errore(const QString& message) {
  std::fprintf(stderr, "quorvex-calc: %s\n", qPrintable(message));
}

namespace {

// Appends `v` with `decimali` decimals, "." as the decimal point whatever the locale, right-aligned in
// `larghezza` characters.
void fisso(std::string& s, double v, int decimali, std::size_t larghezza) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimali);
  const std::string_view testo = r.ec == std::errc() ? std::string_view(buf, r.ptr) : std::string_view("-");
  if (testo.size() < larghezza) s.append(larghezza - testo.size(), ' ');
  s += testo;
}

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

// The table: a header, one line per room, and the totals over the rooms that ended. The names' column is as
// wide as the longest name, up to 40 characters.
std::size_t larghezza_nomi(const std::vector<std::string>& nomi) {
  std::size_t larghezza = 6;  // "totale"
  for (const std::string& n : nomi) larghezza = std::max(larghezza, caratteri(n));
  return std::min<std::size_t>(larghezza, 40);
}

void riga_valori(std::string& s, std::string_view inizio, std::string_view esito, const double* valori,
                 std::size_t larghezza) {
  pad_right(s, inizio, larghezza);
  s += "  ";
  pad_right(s, esito, 6);
  for (std::size_t c = 0; c < std::size(colonne); ++c) {
    s += "  ";
    fisso(s, valori[c], colonne[c].decimali, std::string_view(colonne[c].titolo).size());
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

// One room's line, formed on the thread that ran it.
std::string riga_stanza(const std::string& nome, const EsitoStanza& e, std::size_t larghezza) {
  std::string s;
  if (!e.ok) {
    pad_right(s, nome, larghezza);
    s += "  ";
    pad_right(s, "stop", 6);
    s += "  ";
    s += e.messaggio;
    s += '\n';
    return s;
  }
  double valori[std::size(colonne)];
  for (std::size_t c = 0; c < std::size(colonne); ++c) valori[c] = colonne[c].valore(e.risultati);
  riga_valori(s, nome, "ok", valori, larghezza);
  return s;
}

std::string totale(const std::vector<EsitoStanza>& esiti, std::size_t larghezza) {
  double totali[std::size(colonne)] = {};
  std::size_t finite = 0;
  for (const EsitoStanza& e : esiti) {
    if (!e.ok) continue;
    ++finite;
    for (std::size_t c = 0; c < std::size(colonne); ++c) totali[c] += colonne[c].valore(e.risultati);
  }
  std::string s;
  riga_valori(s, "totale", std::to_string(finite) + "/" + std::to_string(esiti.size()), totali, larghezza);
  return s;
}

bool scrivi(const std::string& testo) {
  return testo.empty() || std::fwrite(testo.data(), 1, testo.size(), stdout) == testo.size();
}

}  // namespace

int esegui_rooms(const OpzioniRooms& o) {
  QString problema;
  std::optional<std::vector<Stanza>> letto = leggi_stanze(o.rooms, o.predefiniti, &problema);
  if (!letto) {
    errore(problema);
    return 2;
  }
  std::vector<Stanza> stanze = std::move(*letto);

  // The design basis of each room: the "design" cell (relative to the rooms file's folder; empty for the
  // built-in basis), else --design. Each file is read once.
  const QDir cartella_rooms = QFileInfo(o.rooms).absoluteDir();
  const Progetto incorporato;
  std::map<std::string, std::unique_ptr<Progetto>> basi_file;
  std::vector<LavoroStanza> lavori(stanze.size());
  std::vector<const Progetto*> da_registrare(stanze.size(), nullptr);
  for (std::size_t i = 0; i < stanze.size(); ++i) {
    const Stanza& s = stanze[i];
    lavori[i].campi = &s.campi;
    if (!s.design) {
      lavori[i].base = &o.base;
      if (o.design) da_registrare[i] = &o.base;
    } else if (s.design->empty()) {
      lavori[i].base = &incorporato;
    } else {
      auto it = basi_file.find(*s.design);
      if (it == basi_file.end()) {
        const QString file = cartella_rooms.filePath(QString::fromStdString(*s.design));
        std::optional<Progetto> p = leggi_progetto(file, &problema);
        if (!p) {
          errore(QStringLiteral("%1, line %2: %3").arg(o.rooms).arg(s.riga).arg(problema));
          return 2;
        }
        it = basi_file.emplace(*s.design, std::make_unique<Progetto>(*p)).first;
      }
      lavori[i].base = it->second.get();
      da_registrare[i] = it->second.get();
    }
  }

  std::vector<std::string> nomi;
  nomi.reserve(stanze.size());
  for (const Stanza& s : stanze) nomi.push_back(s.nome);
  const bool file_per_stanza =
      !o.report_dir.isEmpty() || !o.png_dir.isEmpty() || !o.svg_dir.isEmpty() || !o.sheet_dir.isEmpty();
  const std::vector<QString> nomi_file = file_per_stanza ? safe_file_names(nomi) : std::vector<QString>();
  for (const QString* dir : {&o.report_dir, &o.png_dir, &o.svg_dir, &o.sheet_dir}) {
    if (!dir->isEmpty() && !QDir().mkpath(*dir)) {
      errore(QStringLiteral("cannot create the folder %1").arg(*dir));
      return 1;
    }
  }

  // Per-room files are written on the thread that ran the room; each slot belongs to one room.
  std::vector<QString> problemi_file(stanze.size());
  OpzioniStanze opzioni;
  opzioni.W = o.W;
  opzioni.H = o.H;
  opzioni.separatori = o.separatori;
  opzioni.lavoratori = o.jobs;
  opzioni.report = !o.report_dir.isEmpty() || !o.sheet_dir.isEmpty();
  const std::size_t larghezza = larghezza_nomi(nomi);
  std::vector<std::string> righe_tabella(stanze.size());
  const ConsegnaStanza consegna = [&](std::size_t i, const EsitoStanza& esito, const std::string& report,
                                      const RecordingCanvas& disegno) {
    righe_tabella[i] = riga_stanza(nomi[i], esito, larghezza);
    if (!file_per_stanza) return;
    QString& p = problemi_file[i];
    if (!o.report_dir.isEmpty()) {
      const QString file = QDir(o.report_dir).filePath(nomi_file[i] + QStringLiteral(".txt"));
      QString motivo;
      if (!write_whole_file(file, QByteArray::fromStdString(report), &motivo))
        p = QStringLiteral("cannot write %1: %2").arg(file, motivo);
    }
    Telaio telaio;
    const std::string& decimale = o.separatori.decimal;
    if (p.isEmpty() && !o.png_dir.isEmpty())
      save_png(QDir(o.png_dir).filePath(nomi_file[i] + QStringLiteral(".png")), telaio, o.W, o.H, decimale,
               disegno, &p);
    if (p.isEmpty() && !o.svg_dir.isEmpty())
      save_svg(QDir(o.svg_dir).filePath(nomi_file[i] + QStringLiteral(".svg")), telaio, o.W, o.H, decimale,
               disegno, &p);
    // A room that stopped has no sheet; the summary names it.
    if (p.isEmpty() && !o.sheet_dir.isEmpty() && esito.ok) {
      IntestazioneFoglio intestazione = o.intestazione;
      intestazione.stanza = QString::fromStdString(nomi[i]);
      if (stanze[i].design) {
        intestazione.file_progetto = QString::fromStdString(*stanze[i].design);
      } else if (o.design) {
        intestazione.file_progetto = *o.design;
      }
      const DatiFoglio foglio = componi_foglio(intestazione, stanze[i].campi, o.separatori, esito.risultati,
                                               *lavori[i].base, o.W, o.H, disegno, report);
      salva_foglio(QDir(o.sheet_dir).filePath(nomi_file[i] + QStringLiteral(".pdf")), foglio, &p);
    }
  };
  const std::vector<EsitoStanza> esiti = calcola_stanze(lavori, opzioni, consegna);
  // The inputs are not needed any more: the results files only need the names and the design files.
  const bool colonna_design = o.design || (!stanze.empty() && stanze.front().design);
  const std::string design_cli = o.design ? o.design->toStdString() : std::string();
  std::vector<std::string> design_celle(colonna_design ? stanze.size() : 0);
  std::vector<int> righe(stanze.size());
  for (std::size_t i = 0; i < stanze.size(); ++i) {
    righe[i] = stanze[i].riga;
    if (colonna_design) design_celle[i] = stanze[i].design ? *stanze[i].design : design_cli;
  }
  stanze.clear();
  stanze.shrink_to_fit();

  int status = 0;
  std::vector<std::size_t> fermate;
  for (std::size_t i = 0; i < esiti.size(); ++i) {
    if (!esiti[i].ok) fermate.push_back(i);
  }

  if (!o.out.isEmpty()) {
    std::vector<StanzaUscita> uscita(esiti.size());
    for (std::size_t i = 0; i < esiti.size(); ++i) {
      uscita[i].nome = &nomi[i];
      uscita[i].esito = &esiti[i];
      uscita[i].base = da_registrare[i];
      if (colonna_design && !design_celle[i].empty()) uscita[i].design = &design_celle[i];
    }
    const bool json = o.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    const QByteArray dati = json ? stanze_in_json(uscita) : stanze_in_csv(uscita, colonna_design);
    QString motivo;
    if (!write_whole_file(o.out, dati, &motivo)) {
      errore(QStringLiteral("cannot write %1: %2").arg(o.out, motivo));
      status = 1;
    }
  }

  bool scritto = scrivi(intestazione(larghezza));
  for (std::string& r : righe_tabella) {
    scritto = scritto && scrivi(r);
    std::string().swap(r);
  }
  scritto = scritto && scrivi(totale(esiti, larghezza)) && std::fflush(stdout) == 0;
  if (!scritto) {
    errore(QStringLiteral("cannot write the table to standard output: %1")
               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    status = 1;
  }
  for (const QString& p : problemi_file) {
    if (!p.isEmpty()) {
      errore(p);
      status = 1;
    }
  }
  if (!fermate.empty()) {
    QString elenco;
    for (std::size_t i : fermate) {
      if (!elenco.isEmpty()) elenco += QStringLiteral(", ");
      elenco += QStringLiteral("%1 (line %2)").arg(QString::fromStdString(nomi[i])).arg(righe[i]);
    }
    errore(QStringLiteral("%1 of %2 rooms stopped: %3").arg(fermate.size()).arg(esiti.size()).arg(elenco));
    if (!o.sheet_dir.isEmpty()) errore(QStringLiteral("no sheet written for the rooms that stopped"));
    status = 1;
  }
  return status;
}

}  // namespace quorvex
