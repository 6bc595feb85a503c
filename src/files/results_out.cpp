#include "files/results_out.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/rooms_csv.h"

namespace quorvex {

namespace {

// Every --results quantity of a record, in the order the files write them, handed to a writer `w`: `gruppo`
// opens a nested group ("input", "stati", a state's letter) and `chiudi` ends it; a real with `presente`
// false is one this record does not have. --results, --out JSON and --out CSV all walk this one list.
template <class Scrittore>
void scrivi_risultati(const Risultati& r, Scrittore& w) {
  w.gruppo("input");
  w.intero("n_occupanti", r.n_occupanti);
  w.reale("taex_C", r.taex);
  w.reale("ur_est_frac", r.urE);
  // A humidity field above 100 is a vapour pressure, the field divided by 100, in Pa; ur_est_frac is then
  // the fraction the current condition computed from it.
  w.reale("pv_est_Pa", r.ur_est, r.ur_est > 1);
  w.reale("U_medio_W_m2K", r.U_medio);
  w.reale("sup_disp_m2", r.sup_disp);
  w.reale("rad_sol_W", r.rad_sol);
  w.reale("Q_int_W", r.Q_int);
  w.chiudi();
  w.reale("pot_inst_neg_kW", r.pot_inst_neg);
  w.reale("pot_inst_pos_kW", r.pot_inst_pos);
  w.testo("regime", r.regime);
  w.testo("ciclo", r.ciclo);
  w.reale("portata_ve_kg_s", r.portata_ve);
  w.reale("portata_tot_kg_s", r.portata_tot);
  w.reale("carico_sens_W", r.carico_sens);
  w.reale("pot_BC_W", r.pot_BC);
  w.reale("pot_BF_W", r.pot_BF);
  w.reale("EP_BC_W", r.EP_BC);
  w.reale("EP_BF_W", r.EP_BF);
  w.reale("EPill_W", r.EPill);
  w.gruppo("stati");
  for (const auto& [nome, stato] : r.stati()) {
    w.gruppo(nome);
    w.reale("t_C", stato->t);
    w.reale("x_kg_kg", stato->x);
    w.reale("h_kJ_kg", stato->h);
    w.chiudi();
  }
  w.chiudi();
}

// The design basis under its keys; integer parameters as integers.
template <class Scrittore>
void scrivi_progetto(const Progetto& p, Scrittore& w) {
  for (const ParametroProgetto& k : parametri_progetto()) {
    if (k.tipo == TipoParametro::intero) {
      w.intero(k.chiave, p.*k.intero);
    } else {
      w.reale(k.chiave, p.*k.reale);
    }
  }
}

// Builds a QJsonObject from the walk of scrivi_risultati or scrivi_progetto.
class AlberoJson {
 public:
  AlberoJson() : oggetti_(1) {}
  void gruppo(std::string_view k) {
    chiavi_.push_back(chiave(k));
    oggetti_.emplace_back();
  }
  void chiudi() {
    QJsonObject o = std::move(oggetti_.back());
    oggetti_.pop_back();
    oggetti_.back().insert(chiavi_.back(), o);
    chiavi_.pop_back();
  }
  void reale(std::string_view k, double v, bool presente = true) {
    if (presente) oggetti_.back().insert(chiave(k), v);
  }
  void intero(std::string_view k, long long v) { oggetti_.back().insert(chiave(k), v); }
  void testo(std::string_view k, std::string_view v) {
    oggetti_.back().insert(chiave(k), QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size())));
  }
  QJsonObject& oggetto() { return oggetti_.front(); }

 private:
  static QString chiave(std::string_view k) {
    return QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
  }
  std::vector<QJsonObject> oggetti_;
  std::vector<QString> chiavi_;
};

}  // namespace

QJsonObject risultati_json(const Risultati& r) {
  AlberoJson w;
  w.testo("program", "quorvex-calc");
  w.testo("version", QUORVEX_VERSION);
  scrivi_risultati(r, w);
  return w.oggetto();
}

QJsonObject progetto_json(const Progetto& p) {
  AlberoJson w;
  scrivi_progetto(p, w);
  return w.oggetto();
}

}  // namespace quorvex

namespace quorvex {

namespace {

// The result files of a whole building are large: they are written straight into one buffer, reserved for
// the rooms ahead, so the peak memory is the file itself and not a tree of objects or a second copy.

// A number in the shortest form that reads back as the same double; nothing (CSV) or null (JSON) when there
// is no number.
void numero(QByteArray& s, double v, const char* assente = "") {
  if (!std::isfinite(v)) {
    s += assente;
    return;
  }
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr - buf);
}

void cella(QByteArray& s, std::string_view t) {
  const std::string c = csv_cell(t);
  s.append(c.data(), static_cast<qsizetype>(c.size()));
}

// A JSON string. Text that is not UTF-8 (a rooms file in another encoding) is passed through QString, which
// replaces what does not decode.
void stringa(QByteArray& s, std::string_view t) {
  const bool ascii =
      std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  QByteArray utf8;
  if (!ascii) {
    utf8 = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())).toUtf8();
    t = std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  }
  s += '"';
  for (const char c : t) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      s += buf;
    } else {
      s += c;
    }
  }
  s += '"';
}

// A JSON object written straight into the buffer: "key": value pairs, commas between them, `gruppo` opening
// a nested object that `chiudi` ends.
class OggettoJson {
 public:
  explicit OggettoJson(QByteArray& s) : s_(s) { apri(); }
  void gruppo(std::string_view k) {
    chiave(k);
    apri();
  }
  void chiudi() {
    s_ += '}';
    primo_.pop_back();
  }
  void reale(std::string_view k, double v, bool presente = true) {
    if (!presente) return;
    chiave(k);
    numero(s_, v, "null");
  }
  void intero(std::string_view k, long long v) {
    chiave(k);
    s_ += QByteArray::number(v);
  }
  void testo(std::string_view k, std::string_view v) {
    chiave(k);
    stringa(s_, v);
  }

 private:
  void apri() {
    s_ += '{';
    primo_.push_back(true);
  }
  void chiave(std::string_view k) {
    if (!primo_.back()) s_ += ',';
    primo_.back() = false;
    s_ += '"';
    s_.append(k.data(), static_cast<qsizetype>(k.size()));
    s_ += "\":";
  }
  QByteArray& s_;
  std::vector<bool> primo_;
};

// One CSV row of the walk, or with `testata` its header: a quantity is a column, named by its key, and by
// the name of the group it is in when that group is itself nested ("E_t_C"). A quantity the record does not
// have is an empty cell.
class CelleRisultati {
 public:
  CelleRisultati(QByteArray& s, bool testata) : s_(s), testata_(testata) {}
  void gruppo(std::string_view k) {
    gruppi_.emplace_back(k);
    prefisso_ = gruppi_.size() > 1 ? gruppi_.back() + '_' : std::string();
  }
  void chiudi() {
    gruppi_.pop_back();
    prefisso_.clear();
  }
  void reale(std::string_view k, double v, bool presente = true) {
    if (colonna(k) && presente) numero(s_, v);
  }
  void intero(std::string_view k, long long v) {
    if (colonna(k)) s_ += QByteArray::number(v);
  }
  void testo(std::string_view k, std::string_view v) {
    if (colonna(k)) cella(s_, v);
  }
  int colonne() const { return colonne_; }

 private:
  // Starts the column's cell; true when its value follows (a row, not the header).
  bool colonna(std::string_view k) {
    s_ += ',';
    ++colonne_;
    if (!testata_) return true;
    s_.append(prefisso_.data(), static_cast<qsizetype>(prefisso_.size()));
    s_.append(k.data(), static_cast<qsizetype>(k.size()));
    return false;
  }
  QByteArray& s_;
  const bool testata_;
  std::vector<std::string> gruppi_;
  std::string prefisso_;
  int colonne_ = 0;
};

}  // namespace

QByteArray stanze_in_csv(const std::vector<StanzaUscita>& stanze, bool colonna_design) {
  QByteArray s;
  s.reserve(static_cast<qsizetype>(stanze.size()) * 600 + 1024);
  s += "nome,esito";
  if (colonna_design) s += ",design";
  CelleRisultati testata(s, true);
  scrivi_risultati(Risultati{}, testata);
  s += "\r\n";
  for (const StanzaUscita& u : stanze) {
    const EsitoStanza& e = *u.esito;
    cella(s, *u.nome);
    s += ',';
    cella(s, e.ok ? std::string_view("ok") : std::string_view(e.messaggio));
    if (colonna_design) {
      s += ',';
      if (u.design) cella(s, *u.design);
    }
    if (e.ok) {
      CelleRisultati riga(s, false);
      scrivi_risultati(e.risultati, riga);
    } else {
      s.append(testata.colonne(), ',');  // the results' cells stay empty
    }
    s += "\r\n";
  }
  return s;
}

QByteArray stanze_in_json(const std::vector<StanzaUscita>& stanze) {
  QByteArray s;
  s.reserve(static_cast<qsizetype>(stanze.size()) * 1100 + 1024);
  s += "{\n\"program\": \"quorvex-calc\",\n\"version\": \"" QUORVEX_VERSION "\",\n\"stanze\": [";
  bool primo = true;
  for (const StanzaUscita& u : stanze) {
    const EsitoStanza& e = *u.esito;
    s += primo ? "\n" : ",\n";
    primo = false;
    OggettoJson o(s);
    o.testo("nome", *u.nome);
    o.testo("esito", e.ok ? std::string_view("ok") : std::string_view(e.messaggio));
    if (u.design) o.testo("design", *u.design);
    if (u.base) {
      o.gruppo("progetto");
      scrivi_progetto(*u.base, o);
      o.chiudi();
    }
    if (e.ok) scrivi_risultati(e.risultati, o);
    o.chiudi();
  }
  s += "\n]\n}\n";
  return s;
}

namespace {

// The longest file name in bytes (NAME_MAX), which the name's UTF-8 bytes count against.
constexpr qsizetype max_byte_nome = 255;

// `s` cut, at a character boundary, to at most `byte` bytes of UTF-8. Every character of a safe name is
// one UTF-16 unit (a surrogate is no letter, so it became "_" already).
QString entro(const QString& s, qsizetype byte) {
  qsizetype usati = 0;
  qsizetype i = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    const qsizetype n = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (usati + n > byte) break;
    usati += n;
  }
  return s.left(i);
}

}  // namespace

std::vector<QString> safe_file_names(const std::vector<std::string>& nomi, int altri_byte) {
  const qsizetype max_byte = max_byte_nome - altri_byte;
  std::vector<QString> risultato;
  risultato.reserve(nomi.size());
  QSet<QString> presi;
  for (const std::string& n : nomi) {
    QString base;
    for (const QChar c : QString::fromStdString(n)) {
      const bool buono = c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.';
      base += buono ? c : QChar(u'_');
    }
    if (base.startsWith(u'.')) base[0] = u'_';
    base.truncate(100);
    if (base.isEmpty()) base = QStringLiteral("stanza");
    QString nome = entro(base, max_byte);
    for (int k = 2; presi.contains(nome.toCaseFolded()); ++k) {
      const QString coda = QStringLiteral("-%1").arg(k);
      nome = entro(base, max_byte - coda.size()) + coda;
    }
    presi.insert(nome.toCaseFolded());
    risultato.push_back(nome);
  }
  return risultato;
}

}  // namespace quorvex
