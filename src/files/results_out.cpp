#include "files/results_out.h"

#include <QString>

#include "files/rooms_csv.h"

namespace quorvex {

namespace {

QJsonObject stato(const StatoAria& s) {
  return QJsonObject{
      {QStringLiteral("t_C"), s.t}, {QStringLiteral("x_kg_kg"), s.x}, {QStringLiteral("h_kJ_kg"), s.h}};
}

QString testo(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QJsonObject risultati_json(const Risultati& r) {
  QJsonObject input{
      {QStringLiteral("n_occupanti"), r.n_occupanti}, {QStringLiteral("taex_C"), r.taex},
      {QStringLiteral("ur_est_frac"), r.urE},         {QStringLiteral("U_medio_W_m2K"), r.U_medio},
      {QStringLiteral("sup_disp_m2"), r.sup_disp},    {QStringLiteral("rad_sol_W"), r.rad_sol},
      {QStringLiteral("Q_int_W"), r.Q_int},
  };
  // A humidity field above 100 is a vapour pressure (the field divided by 100, in Pa); ur_est_frac is then
  // the fraction the current condition computed from it.
  if (r.ur_est > 1) input.insert(QStringLiteral("pv_est_Pa"), r.ur_est);
  QJsonObject stati;
  for (const auto& [nome, s] : r.stati()) stati.insert(QLatin1String(nome.data(), nome.size()), stato(*s));
  return QJsonObject{
      {QStringLiteral("program"), QStringLiteral("quorvex-calc")},
      {QStringLiteral("version"), QStringLiteral(QUORVEX_VERSION)},
      {QStringLiteral("input"), input},
      {QStringLiteral("pot_inst_neg_kW"), r.pot_inst_neg},
      {QStringLiteral("pot_inst_pos_kW"), r.pot_inst_pos},
      {QStringLiteral("regime"), testo(r.regime)},
      {QStringLiteral("ciclo"), testo(r.ciclo)},
      {QStringLiteral("portata_ve_kg_s"), r.portata_ve},
      {QStringLiteral("portata_tot_kg_s"), r.portata_tot},
      {QStringLiteral("carico_sens_W"), r.carico_sens},
      {QStringLiteral("pot_BC_W"), r.pot_BC},
      {QStringLiteral("pot_BF_W"), r.pot_BF},
      {QStringLiteral("EP_BC_W"), r.EP_BC},
      {QStringLiteral("EP_BF_W"), r.EP_BF},
      {QStringLiteral("EPill_W"), r.EPill},
      {QStringLiteral("stati"), stati},
  };
}

QJsonObject progetto_json(const Progetto& p) {
  QJsonObject o;
  for (const ParametroProgetto& k : parametri_progetto()) {
    const QString chiave = QString::fromLatin1(k.chiave.data(), static_cast<qsizetype>(k.chiave.size()));
    if (k.tipo == TipoParametro::intero) {
      o.insert(chiave, p.*k.intero);
    } else {
      o.insert(chiave, p.*k.reale);
    }
  }
  return o;
}

}  // namespace quorvex

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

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

// "key": value pairs of an object, commas between them.
class Oggetto {
 public:
  explicit Oggetto(QByteArray& s) : s_(s) { s_ += '{'; }
  void chiave(const char* k) {
    if (!primo_) s_ += ',';
    primo_ = false;
    s_ += '"';
    s_ += k;
    s_ += "\":";
  }
  void reale(const char* k, double v) {
    chiave(k);
    numero(s_, v, "null");
  }
  void intero(const char* k, long long v) {
    chiave(k);
    s_ += QByteArray::number(v);
  }
  void testo(const char* k, std::string_view v) {
    chiave(k);
    stringa(s_, v);
  }
  void fine() { s_ += '}'; }

 private:
  QByteArray& s_;
  bool primo_ = true;
};

void progetto(QByteArray& s, const Progetto& p) {
  Oggetto o(s);
  for (const ParametroProgetto& k : parametri_progetto()) {
    const std::string chiave(k.chiave);
    if (k.tipo == TipoParametro::intero) {
      o.intero(chiave.c_str(), p.*k.intero);
    } else {
      o.reale(chiave.c_str(), p.*k.reale);
    }
  }
  o.fine();
}

// The --results quantities of one room, after its "nome" and "esito".
void risultati(Oggetto& o, QByteArray& s, const Risultati& r) {
  o.chiave("input");
  {
    Oggetto i(s);
    i.intero("n_occupanti", r.n_occupanti);
    i.reale("taex_C", r.taex);
    i.reale("ur_est_frac", r.urE);
    if (r.ur_est > 1) i.reale("pv_est_Pa", r.ur_est);  // a humidity field above 100: a vapour pressure
    i.reale("U_medio_W_m2K", r.U_medio);
    i.reale("sup_disp_m2", r.sup_disp);
    i.reale("rad_sol_W", r.rad_sol);
    i.reale("Q_int_W", r.Q_int);
    i.fine();
  }
  o.reale("pot_inst_neg_kW", r.pot_inst_neg);
  o.reale("pot_inst_pos_kW", r.pot_inst_pos);
  o.testo("regime", r.regime);
  o.testo("ciclo", r.ciclo);
  o.reale("portata_ve_kg_s", r.portata_ve);
  o.reale("portata_tot_kg_s", r.portata_tot);
  o.reale("carico_sens_W", r.carico_sens);
  o.reale("pot_BC_W", r.pot_BC);
  o.reale("pot_BF_W", r.pot_BF);
  o.reale("EP_BC_W", r.EP_BC);
  o.reale("EP_BF_W", r.EP_BF);
  o.reale("EPill_W", r.EPill);
  o.chiave("stati");
  Oggetto st(s);
  for (const auto& [nome, stato] : r.stati()) {
    st.chiave(std::string(nome).c_str());
    Oggetto x(s);
    x.reale("t_C", stato->t);
    x.reale("x_kg_kg", stato->x);
    x.reale("h_kJ_kg", stato->h);
    x.fine();
  }
  st.fine();
}

}  // namespace

QByteArray stanze_in_csv(const std::vector<StanzaUscita>& stanze, bool colonna_design) {
  QByteArray s;
  s.reserve(static_cast<qsizetype>(stanze.size()) * 600 + 1024);
  s += "nome,esito";
  if (colonna_design) s += ",design";
  s +=
      ",n_occupanti,taex_C,ur_est_frac,pv_est_Pa,U_medio_W_m2K,sup_disp_m2,rad_sol_W,Q_int_W,pot_inst_neg_kW,"
      "pot_inst_pos_kW,regime,ciclo,portata_ve_kg_s,portata_tot_kg_s,carico_sens_W,pot_BC_W,pot_BF_W,EP_BC_W,"
      "EP_BF_W,EPill_W";
  for (const char* st : {"E", "A", "I", "M", "1", "2"}) {
    for (const char* q : {"_t_C", "_x_kg_kg", "_h_kJ_kg"}) {
      s += ',';
      s += st;
      s += q;
    }
  }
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
    if (!e.ok) {
      s.append(38, ',');  // the results' cells stay empty
      s += "\r\n";
      continue;
    }
    const Risultati& r = e.risultati;
    s += ',';
    s += QByteArray::number(r.n_occupanti);
    s += ',';
    numero(s, r.taex);
    s += ',';
    numero(s, r.urE);
    // A humidity field above 100 is a vapour pressure, the field divided by 100, in Pa; empty otherwise.
    s += ',';
    if (r.ur_est > 1) numero(s, r.ur_est);
    for (double v : {r.U_medio, r.sup_disp, r.rad_sol, r.Q_int, r.pot_inst_neg, r.pot_inst_pos}) {
      s += ',';
      numero(s, v);
    }
    s += ',';
    s += r.regime.c_str();
    s += ',';
    s += r.ciclo.c_str();
    for (double v :
         {r.portata_ve, r.portata_tot, r.carico_sens, r.pot_BC, r.pot_BF, r.EP_BC, r.EP_BF, r.EPill}) {
      s += ',';
      numero(s, v);
    }
    for (const auto& [nome, st] : r.stati()) {
      for (double v : {st->t, st->x, st->h}) {
        s += ',';
        numero(s, v);
      }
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
    Oggetto o(s);
    o.testo("nome", *u.nome);
    o.testo("esito", e.ok ? std::string_view("ok") : std::string_view(e.messaggio));
    if (u.design) o.testo("design", *u.design);
    if (u.base) {
      o.chiave("progetto");
      progetto(s, *u.base);
    }
    if (e.ok) risultati(o, s, e.risultati);
    o.fine();
  }
  s += "\n]\n}\n";
  return s;
}

std::vector<QString> safe_file_names(const std::vector<std::string>& nomi) {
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
    QString nome = base;
    for (int k = 2; presi.contains(nome.toCaseFolded()); ++k) nome = QStringLiteral("%1-%2").arg(base).arg(k);
    presi.insert(nome.toCaseFolded());
    risultato.push_back(nome);
  }
  return risultato;
}

}  // namespace quorvex
