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
  const QJsonObject input{
      {QStringLiteral("n_occupanti"), r.n_occupanti}, {QStringLiteral("taex_C"), r.taex},
      {QStringLiteral("ur_est_frac"), r.ur_est},      {QStringLiteral("U_medio_W_m2K"), r.U_medio},
      {QStringLiteral("sup_disp_m2"), r.sup_disp},    {QStringLiteral("rad_sol_W"), r.rad_sol},
      {QStringLiteral("Q_int_W"), r.Q_int},
  };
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
#include <charconv>
#include <cmath>

namespace quorvex {

namespace {

void numero(std::string& s, double v) {
  if (!std::isfinite(v)) return;  // an empty cell: there is no number
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

}  // namespace

QByteArray stanze_in_csv(const std::vector<StanzaUscita>& stanze, bool colonna_design) {
  std::string s = "nome,esito";
  if (colonna_design) s += ",design";
  s +=
      ",n_occupanti,taex_C,ur_est_frac,U_medio_W_m2K,sup_disp_m2,rad_sol_W,Q_int_W,pot_inst_neg_kW,"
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
    s += cella_csv(*u.nome);
    s += ',';
    s += cella_csv(e.ok ? std::string("ok") : e.messaggio);
    if (colonna_design) {
      s += ',';
      if (u.design) s += cella_csv(*u.design);
    }
    if (!e.ok) {
      s.append(37, ',');  // the results' cells stay empty
      s += "\r\n";
      continue;
    }
    const Risultati& r = e.risultati;
    s += ',';
    s += std::to_string(r.n_occupanti);
    for (double v :
         {r.taex, r.ur_est, r.U_medio, r.sup_disp, r.rad_sol, r.Q_int, r.pot_inst_neg, r.pot_inst_pos}) {
      s += ',';
      numero(s, v);
    }
    s += ',';
    s += r.regime;
    s += ',';
    s += r.ciclo;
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
  return QByteArray::fromStdString(s);
}

QByteArray stanze_in_json(const std::vector<StanzaUscita>& stanze) {
  QByteArray s = "{\n\"program\": \"quorvex-calc\",\n\"version\": \"" QUORVEX_VERSION "\",\n\"stanze\": [";
  bool primo = true;
  for (const StanzaUscita& u : stanze) {
    const EsitoStanza& e = *u.esito;
    QJsonObject o;
    if (e.ok) {
      o = risultati_json(e.risultati);
      o.remove(QStringLiteral("program"));
      o.remove(QStringLiteral("version"));
    }
    o.insert(QStringLiteral("nome"), QString::fromStdString(*u.nome));
    o.insert(QStringLiteral("esito"), e.ok ? QStringLiteral("ok") : QString::fromStdString(e.messaggio));
    if (u.design) o.insert(QStringLiteral("design"), QString::fromStdString(*u.design));
    if (u.base) o.insert(QStringLiteral("progetto"), progetto_json(*u.base));
    s += primo ? "\n" : ",\n";
    primo = false;
    s += QJsonDocument(o).toJson(QJsonDocument::Compact);
  }
  s += "\n]\n}\n";
  return s;
}

std::vector<QString> nomi_file_sicuri(const std::vector<std::string>& nomi) {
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
