#include "files/results_out.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/number_forms.h"
#include "files/csv_cell.h"

namespace quorvex {

namespace {

// A design case's quantities, in a group of its own; its columns in the CSV start with `colonne`.
template <class Writer>
void walk_case(std::string_view chiave, std::string_view colonne, const CasoProgetto& c, Writer& w) {
  w.group(chiave, colonne);
  w.text("ciclo", c.ciclo);
  w.real("portata_tot_kg_s", c.portata_tot);
  w.real("portata_tot_m3_h", c.portata_tot_m3_h);
  w.real("portata_ve_kg_s", c.portata_ve);
  w.real("portata_ve_m3_h", c.portata_ve_m3_h);
  w.real("pot_BC_kW", c.pot_BC);
  w.real("pot_BF_kW", c.pot_BF);
  // What only one of the cycles has.
  const auto se_presente = [&w](std::string_view k, const std::optional<double>& v) {
    w.real(k, v.value_or(0), v.has_value());
  };
  se_presente("portata_condensa_kg_s", c.portata_condensa);
  se_presente("rapporto_sensibile", c.rapporto_sensibile);
  se_presente("portata_umidificazione_kg_s", c.portata_umidificazione);
  w.boolean("mandata_non_raggiungibile", c.mandata_non_raggiungibile);
  w.group("stati", "");
  for (const auto& [nome, stato] : c.stati()) {
    w.group(nome, nome);
    w.real("t_C", stato->t);
    w.real("x_kg_kg", stato->x);
    w.real("h_kJ_kg", stato->h);
    w.real("ur_frac", stato->ur);
    w.real("t_rug_C", stato->t_rug);
    w.real("t_bu_C", stato->t_bu);
    w.real("v_m3_kg", stato->v);
    w.end();
  }
  w.end();
  w.end();
}

// Every --results quantity of a run, in the order the files write them, handed to a writer `w`: `group`
// opens a nested group ("input", "stati", a state's letter, "dimensionamento", a design case) with the part
// it adds to its CSV columns' names ("" for none), and `end` ends it; a real with `present` false is one
// this record does not have. --results, --out JSON and --out CSV all walk this one list.
template <class Writer>
void walk_results(const Risultati& r, const CasoProgetto& estivo, const CasoProgetto& invernale, Writer& w) {
  w.group("input", "");
  w.integer("n_occupanti", r.n_occupanti);
  w.real("taex_C", r.taex);
  w.real("ur_est_frac", r.urE);
  // A humidity field above 100 is a vapour pressure, the field divided by 100, in Pa; ur_est_frac is then
  // the fraction the current condition computed from it.
  w.real("pv_est_Pa", r.ur_est, r.ur_est > 1);
  w.real("U_medio_W_m2K", r.U_medio);
  w.real("sup_disp_m2", r.sup_disp);
  w.real("rad_sol_W", r.rad_sol);
  w.real("Q_int_W", r.Q_int);
  w.end();
  // The site: its altitude and the standard atmosphere's pressure there, at which every state was taken.
  w.real("altitudine_m", r.altitudine);
  w.real("p_atm_Pa", r.p_atm);
  w.real("pot_inst_neg_kW", r.pot_inst_neg);
  w.real("pot_inst_pos_kW", r.pot_inst_pos);
  w.text("origine_pot_inst_neg", r.origine_pot_inst_neg);
  w.text("origine_pot_inst_pos", r.origine_pot_inst_pos);
  w.real("pot_inst_pos_usata_kW", r.pot_inst_pos_usata);
  w.text("regime", r.regime);
  w.text("ciclo", r.ciclo);
  w.real("portata_ve_kg_s", r.portata_ve);
  w.real("portata_tot_kg_s", r.portata_tot);
  w.real("carico_sens_W", r.carico_sens);
  w.real("pot_BC_W", r.pot_BC);
  w.real("pot_BF_W", r.pot_BF);
  w.real("EP_BC_W", r.EP_BC);
  w.real("EP_BF_W", r.EP_BF);
  w.real("EPill_W", r.EPill);
  w.group("stati", "");
  for (const auto& [nome, stato] : r.stati()) {
    w.group(nome, nome);
    w.real("t_C", stato->t);
    w.real("x_kg_kg", stato->x);
    w.real("h_kJ_kg", stato->h);
    w.end();
  }
  w.end();
  w.boolean("mandata_non_raggiungibile", r.mandata_non_raggiungibile);
  w.group("dimensionamento", "");
  walk_case("estivo", "prog_est", estivo, w);
  walk_case("invernale", "prog_inv", invernale, w);
  w.end();
}

template <class Writer>
void walk_results(const Corsa& c, Writer& w) {
  const Dimensionamento& d = c.dimensionamento();
  walk_results(c.risultati(), d.caso_estivo, d.caso_invernale, w);
}

// The walk of a record that has no values, for the CSV's header and a stopped room's cells.
template <class Writer>
void walk_columns(Writer& w) {
  walk_results(Risultati{}, CasoProgetto{}, CasoProgetto{}, w);
}

// The design basis under its keys; integer parameters as integers, a key in words as its text. With
// `in_uso` as a run used it: a key that another source may give (TipoParametro::ricavabile) and that the
// basis leaves out has the value a "Calcola" takes; else only the values the basis gives.
template <class Writer>
void walk_basis(const Progetto& p, Writer& w, bool in_uso) {
  for (const ParametroProgetto& k : tabella_progetto()) {
    if (k.a_parole()) {
      w.text(k.chiave, k.parola(p));
    } else if (k.tipo == TipoParametro::intero) {
      w.integer(k.chiave, p.*k.intero);
    } else if (in_uso && k.tipo == TipoParametro::ricavabile) {
      w.real(k.chiave, k.in_calcolo(p));
    } else {
      w.real(k.chiave, k.valore(p), k.presente(p));
    }
  }
}

// Builds a QJsonObject from the walk of walk_results or walk_basis.
class JsonTree {
 public:
  JsonTree() : objects_(1) {}
  void group(std::string_view k, std::string_view = {}) {
    keys_.push_back(key(k));
    objects_.emplace_back();
  }
  void end() {
    QJsonObject o = std::move(objects_.back());
    objects_.pop_back();
    objects_.back().insert(keys_.back(), o);
    keys_.pop_back();
  }
  void real(std::string_view k, double v, bool present = true) {
    if (present) objects_.back().insert(key(k), v);
  }
  void integer(std::string_view k, long long v) { objects_.back().insert(key(k), v); }
  void boolean(std::string_view k, bool v) { objects_.back().insert(key(k), v); }
  void text(std::string_view k, std::string_view v) {
    objects_.back().insert(key(k), QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size())));
  }
  QJsonObject& oggetto() { return objects_.front(); }

 private:
  static QString key(std::string_view k) {
    return QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
  }
  std::vector<QJsonObject> objects_;
  std::vector<QString> keys_;
};

}  // namespace

QJsonObject risultati_json(const Corsa& corsa) {
  JsonTree w;
  w.text("program", "quorvex-calc");
  w.text("version", QUORVEX_VERSION);
  walk_results(corsa, w);
  return w.oggetto();
}

QJsonObject progetto_json(const Progetto& p) {
  JsonTree w;
  walk_basis(p, w, true);
  return w.oggetto();
}

QJsonObject progetto_dato_json(const Progetto& p) {
  JsonTree w;
  walk_basis(p, w, false);
  return w.oggetto();
}

}  // namespace quorvex

namespace quorvex {

namespace {

// The result files of a whole building are large: they are written straight into one buffer, reserved for
// the rooms ahead, so the peak memory is the file itself and not a tree of objects or a second copy.

// A number in the shortest form that reads back as the same double; nothing (CSV) or null (JSON) when there
// is no number.
void append_number(QByteArray& s, double v, const char* assente = "", const char* decimale = ".") {
  if (!std::isfinite(v)) {
    s += assente;
    return;
  }
  const std::string t = forma_esatta(v, decimale);
  s.append(t.data(), static_cast<qsizetype>(t.size()));
}

// A JSON string. Text that is not UTF-8 (a rooms file in another encoding) is passed through QString, which
// replaces what does not decode.
void append_json_string(QByteArray& s, std::string_view t) {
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

// A JSON object written straight into the buffer: "key": value pairs, commas between them, `group` opening
// a nested object that `end` ends.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(QByteArray& s) : s_(s) { open(); }
  void group(std::string_view k, std::string_view = {}) {
    key(k);
    open();
  }
  void end() {
    s_ += '}';
    first_.pop_back();
  }
  void real(std::string_view k, double v, bool present = true) {
    if (!present) return;
    key(k);
    append_number(s_, v, "null");
  }
  void integer(std::string_view k, long long v) {
    key(k);
    s_ += QByteArray::number(v);
  }
  void boolean(std::string_view k, bool v) {
    key(k);
    s_ += v ? "true" : "false";
  }
  void text(std::string_view k, std::string_view v) {
    key(k);
    append_json_string(s_, v);
  }

 private:
  void open() {
    s_ += '{';
    first_.push_back(true);
  }
  void key(std::string_view k) {
    if (!first_.back()) s_ += ',';
    first_.back() = false;
    s_ += '"';
    s_.append(k.data(), static_cast<qsizetype>(k.size()));
    s_ += "\":";
  }
  QByteArray& s_;
  std::vector<bool> first_;
};

// One CSV row of the walk, or with `header` the header: a quantity is a column, named by its key after what
// the groups it is in add to their columns' names, each followed by "_" ("E_t_C", "prog_est_E_t_C"). A
// quantity the record does not have is an empty cell.
class CsvResultCells {
 public:
  CsvResultCells(QByteArray& s, bool header, const CsvConvention& c = {}) : s_(s), header_(header), c_(c) {}
  void group(std::string_view, std::string_view colonne) {
    prefixes_.push_back(prefix_.size());
    if (!colonne.empty()) {
      prefix_ += colonne;
      prefix_ += '_';
    }
  }
  void end() {
    prefix_.resize(prefixes_.back());
    prefixes_.pop_back();
  }
  void real(std::string_view k, double v, bool present = true) {
    if (column(k) && present) append_number(s_, v, "", c_.decimal);
  }
  void integer(std::string_view k, long long v) {
    if (column(k)) s_ += QByteArray::number(v);
  }
  void boolean(std::string_view k, bool v) {
    if (column(k)) s_ += v ? "true" : "false";
  }
  void text(std::string_view k, std::string_view v) {
    if (column(k)) append_csv_cell(s_, v, c_.delimiter);
  }
  int columns() const { return columns_; }

 private:
  // Starts the column's cell; true when its value follows (a row, not the header).
  bool column(std::string_view k) {
    s_ += c_.delimiter;
    ++columns_;
    if (!header_) return true;
    s_.append(prefix_.data(), static_cast<qsizetype>(prefix_.size()));
    s_.append(k.data(), static_cast<qsizetype>(k.size()));
    return false;
  }
  QByteArray& s_;
  const bool header_;
  const CsvConvention c_;
  std::string prefix_;                 // what the open groups add to a column's name
  std::vector<std::size_t> prefixes_;  // its length before each open group
  int columns_ = 0;
};

}  // namespace

CsvConvention csv_convention_for(char delimiter) {
  if (delimiter == ';') return {';', ",", true};
  return {};
}

QByteArray rooms_csv_header(bool colonna_design, const CsvConvention& c) {
  QByteArray s = c.byte_order_mark ? "\xEF\xBB\xBF" : "";
  s += "riga";
  s += c.delimiter;
  s += "nome";
  s += c.delimiter;
  s += "esito";
  if (colonna_design) {
    s += c.delimiter;
    s += "design";
  }
  CsvResultCells testata(s, true, c);
  walk_columns(testata);
  s += "\r\n";
  return s;
}

void append_rooms_csv_row(QByteArray& s, const StanzaUscita& u, bool colonna_design, const CsvConvention& c) {
  s += QByteArray::number(u.riga);
  s += c.delimiter;
  append_csv_cell(s, u.nome, c.delimiter);
  s += c.delimiter;
  append_csv_cell(s, u.corsa ? std::string_view("ok") : u.messaggio, c.delimiter);
  if (colonna_design) {
    s += c.delimiter;
    if (u.design) append_csv_cell(s, *u.design, c.delimiter);
  }
  if (u.corsa) {
    CsvResultCells riga(s, false, c);
    walk_results(*u.corsa, riga);
  } else {
    // The results' cells stay empty: as many as the header names.
    static const int colonne = [] {
      QByteArray testata;
      CsvResultCells cc(testata, true);
      walk_columns(cc);
      return cc.columns();
    }();
    s.append(colonne, c.delimiter);
  }
  s += "\r\n";
}

QByteArray rooms_json_start() {
  return "{\n\"program\": \"quorvex-calc\",\n\"version\": \"" QUORVEX_VERSION "\",\n\"stanze\": [";
}

void append_rooms_json_room(QByteArray& s, const StanzaUscita& u) {
  JsonObjectWriter o(s);
  o.text("nome", u.nome);
  o.text("esito", u.corsa ? std::string_view("ok") : u.messaggio);
  if (u.design) o.text("design", *u.design);
  if (u.base) {
    o.group("progetto");
    walk_basis(*u.base, o, true);
    o.end();
  }
  if (u.corsa) walk_results(*u.corsa, o);
  o.end();
}

QByteArray rooms_json_end() {
  return "\n]\n}\n";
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

QString SafeFileNames::next(const std::string& n) {
  const qsizetype max_byte = max_byte_nome - altri_byte_;
  QString base;
  for (const QChar c : QString::fromStdString(n)) {
    const bool buono = c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.';
    base += buono ? c : QChar(u'_');
  }
  if (base.startsWith(u'.')) base[0] = u'_';
  base.truncate(100);
  if (base.isEmpty()) base = QStringLiteral("stanza");
  QString nome = entro(base, max_byte);
  for (int k = 2; presi_.contains(nome.toCaseFolded()); ++k) {
    const QString coda = QStringLiteral("-%1").arg(k);
    nome = entro(base, max_byte - coda.size()) + coda;
  }
  presi_.insert(nome.toCaseFolded());
  return nome;
}

std::vector<QString> safe_file_names(const std::vector<std::string>& nomi, int altri_byte) {
  SafeFileNames nomi_file(altri_byte);
  std::vector<QString> risultato;
  risultato.reserve(nomi.size());
  for (const std::string& n : nomi) risultato.push_back(nomi_file.next(n));
  return risultato;
}

}  // namespace quorvex
