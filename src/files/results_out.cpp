#include "files/results_out.h"

#include <QString>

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
