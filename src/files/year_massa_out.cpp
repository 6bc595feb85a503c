/*
 * Writes what a room with thermal mass adds to a year's outputs, as JSON members and as lines of
 * the text summary. The JSON functions fill objects, two of them adding to one the caller already
 * holds, while sommario_massa appends to a single string through small lambdas: inputs and network
 * first, then the month table, then the peaks. Beyond unit scaling nothing is computed here, and
 * no state is kept between calls. Month names and the wording of an hour come from year_out, which
 * in turn calls these functions, so the two sources depend on each other.
 */
#include "files/year_massa_out.h"

#include <QString>

#include "core/report/number_forms.h"
#include "files/year_out.h"

namespace quorvex {

namespace {

QString n(double v, int decimali) {
  return QString::fromStdString(forma_fissa(v, decimali));
}

// Pads on the left only. A text already as wide as the column, or wider, is appended whole, so a
// large number shifts its row but is not cut.
void a_destra(std::string& s, const std::string& t, std::size_t larghezza) {
  if (t.size() < larghezza) s.append(larghezza - t.size(), ' ');
  s += t;
}

}  // namespace

QJsonObject massa_json(const Massa& m, const Rete5R1C& r) {
  QJsonObject o;
  o.insert(QStringLiteral("classe"), QString::fromStdString(m.classe));
  o.insert(QStringLiteral("C_m_per_A_f_kJ_m2K"), m.C_m_per_A_f);
  o.insert(QStringLiteral("A_m_per_A_f"), m.A_m_per_A_f);
  o.insert(QStringLiteral("sup_pavimento_m2"), m.A_f);
  o.insert(QStringLiteral("sup_interne_m2"), r.A_t);
  o.insert(QStringLiteral("ua_finestre_W_K"), m.UA_finestre);
  o.insert(QStringLiteral("ricambi_1_h"), m.ricambi);
  o.insert(QStringLiteral("volume_m3"), m.volume);
  o.insert(QStringLiteral("C_m_J_K"), r.C_m);
  o.insert(QStringLiteral("A_m_m2"), r.A_m);
  o.insert(QStringLiteral("H_tr_is_W_K"), r.H_tr_is);
  o.insert(QStringLiteral("H_tr_ms_W_K"), r.H_tr_ms);
  o.insert(QStringLiteral("H_tr_em_W_K"), r.H_tr_em);
  o.insert(QStringLiteral("H_tr_w_W_K"), r.H_tr_w);
  o.insert(QStringLiteral("H_ve_W_K"), r.H_ve);
  o.insert(QStringLiteral("H_ve_unita_W_K"), r.H_ve_unita);
  o.insert(QStringLiteral("H_tr_op_W_K"), r.H_tr_op);
  // A fixed text, independent of the inputs: it names the same start that the "Avvio" line of the
  // summary describes.
  o.insert(QStringLiteral("avvio"), QStringLiteral("anno_eseguito_due_volte"));
  return o;
}

void aggiungi_fabbisogni_json(QJsonObject& o, const SommeAnno& s) {
  o.insert(QStringLiteral("fabbisogno_ideale_risc_kWh"), s.fabbisogno_risc_kWh);
  o.insert(QStringLiteral("fabbisogno_ideale_raffr_kWh"), s.fabbisogno_raffr_kWh);
  o.insert(QStringLiteral("ore_fabbisogno_risc"), s.ore_fabbisogno_risc);
  o.insert(QStringLiteral("ore_fabbisogno_raffr"), s.ore_fabbisogno_raffr);
}

void aggiungi_picchi_ideali_json(QJsonObject& o, const RisultatoAnno& r) {
  // The peaks are held in W and written in kW, so 4500 becomes 4.5. The hour is not looked at
  // here.
  o.insert(QStringLiteral("picco_ideale_risc_kW"), r.picco_fabbisogno_risc.valore / 1000);
  o.insert(QStringLiteral("picco_ideale_raffr_kW"), r.picco_fabbisogno_raffr.valore / 1000);
}

std::string sommario_massa(const RisultatoAnno& r) {
  std::string s;
  // The lines need both the inputs and the network. With either one absent the result is an empty
  // string, so both can be dereferenced below.
  if (!r.massa || !r.rete) return s;
  const Massa& m = *r.massa;
  const Rete5R1C& k = *r.rete;
  const auto riga = [&s](const QString& t) {
    s += t.toStdString();
    s += '\n';
  };
  riga(QStringLiteral("Massa: %1C_m/A_f %2 kJ/(m2 K), A_m/A_f %3; A_f %4 m2, A_t %5 m2, A_m %6 m2")
           .arg(m.classe.empty() ? QString()
                                 : QStringLiteral("classe %1, ").arg(QString::fromStdString(m.classe)),
                QString::fromStdString(forma_esatta(m.C_m_per_A_f)),
                QString::fromStdString(forma_esatta(m.A_m_per_A_f)),
                QString::fromStdString(forma_esatta(m.A_f)), QString::fromStdString(forma_esatta(k.A_t)),
                QString::fromStdString(forma_esatta(k.A_m))));
  // The first arg call fills %1 to %9 in one pass and leaves %10, which the second call fills. C_m
  // goes from J/K to MJ/K, so 12345678 reads 12.346; the JSON keeps J/K.
  riga(
      QStringLiteral("Rete (W/K): H_tr_is %1, H_tr_ms %2, H_tr_em %3 (opache %4), H_tr_w %5, H_ve %6 "
                     "(%7 ricambi/h di %8 m3) + %10 dell'aria esterna dell'unit\u00E0 a impianto acceso; C_m "
                     "%9 MJ/K")
          .arg(n(k.H_tr_is, 2), n(k.H_tr_ms, 2), n(k.H_tr_em, 2), n(k.H_tr_op, 2), n(k.H_tr_w, 2),
               n(k.H_ve, 2), QString::fromStdString(forma_esatta(m.ricambi)),
               QString::fromStdString(forma_esatta(m.volume)), n(k.C_m / 1e6, 3))
          .arg(n(k.H_ve_unita, 2)));
  riga(
      QStringLiteral("Avvio: l'anno della massa corre due volte; il secondo, partito dalla massa di fine "
                     "anno del primo, \u00E8 quello scritto"));
  s += '\n';
  const char* titoli[] = {"fabb. risc. [kWh]", "fabb. raffr. [kWh]", "Q_BC risc. [kWh]",
                          "Q_BF [kWh]",        "fabb. risc. [h]",    "fabb. raffr. [h]"};
  s += "mese";
  for (const char* t : titoli) {
    s += "  ";
    s += t;
  }
  s += '\n';
  const auto linea = [&](std::string_view nome, const SommeAnno& x) {
    s += nome;
    s.append(4 - nome.size(), ' ');
    // Same order as titoli: the loop below pairs the two arrays by index, so a column must be
    // added to both.
    const std::string celle[] = {
        forma_fissa(x.fabbisogno_risc_kWh, 1),    forma_fissa(x.fabbisogno_raffr_kWh, 1),
        forma_fissa(x.Q_BC_riscaldamento_kWh, 1), forma_fissa(x.Q_BF_kWh, 1),
        forma_intera(x.ore_fabbisogno_risc),      forma_intera(x.ore_fabbisogno_raffr)};
    for (std::size_t c = 0; c < std::size(titoli); ++c) {
      s += "  ";
      // The title's length is the column's width: "Q_BF [kWh]" has 10 characters, so "12.5" gets 6
      // spaces before it.
      a_destra(s, celle[c], std::string_view(titoli[c]).size());
    }
    s += '\n';
  };
  // nome_mese counts months from 1, the array from 0.
  for (std::size_t i = 0; i < 12; ++i) linea(nome_mese(static_cast<int>(i + 1)), r.mesi[i]);
  linea("anno", r.anno);
  s += '\n';
  const auto picco = [&](const char* nome, const Picco& p) {
    if (!p.ora) {
      riga(QStringLiteral("%1: nessuna ora").arg(QLatin1String(nome)));
      return;
    }
    riga(QStringLiteral("%1: %2 kW, %3").arg(QLatin1String(nome), n(p.valore / 1000, 3), quando_ora(*p.ora)));
  };
  picco("Picco del fabbisogno ideale di riscaldamento", r.picco_fabbisogno_risc);
  picco("Picco del fabbisogno ideale di raffrescamento", r.picco_fabbisogno_raffr);
  return s;
}

}  // namespace quorvex
