#include "cli/options_massa.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace quorvex::cli {

namespace {

// A number as the user typed it, with the regional decimal symbol and no grouping; nullopt for anything
// else (also an infinity or a NaN).
std::optional<double> numero(const QString& testo, const Separators& s) {
  QString t = testo.trimmed();
  const QString decimale = QString::fromStdString(s.decimal);
  const QString gruppo = QString::fromStdString(s.group);
  if (t.isEmpty() || (!gruppo.isEmpty() && gruppo != decimale && t.contains(gruppo))) return std::nullopt;
  if (decimale != QStringLiteral(".")) {
    if (t.contains(u'.')) return std::nullopt;
    t.replace(decimale, QStringLiteral("."));
  }
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString elenco_classi() {
  QStringList nomi;
  for (const ClasseMassa& c : classi_massa())
    nomi << QString::fromLatin1(c.nome.data(), static_cast<qsizetype>(c.nome.size()));
  return nomi.join(QStringLiteral(", "));
}

}  // namespace

std::optional<QString> leggi_opzioni_massa(Argomenti& a) {
  struct Valore {
    const char* nome;
    const QString* testo;
    bool positivo;  // above zero; else at least zero
    const char* unita;
  };
  const Valore valori[] = {
      {"sup-pavimento", &a.sup_pavimento, true, "m2"}, {"ua-finestre", &a.ua_finestre, false, "W/K"},
      {"ricambi", &a.ricambi, false, "1/h"},           {"volume", &a.volume, false, "m3"},
      {"sup-interne", &a.sup_interne, true, "m2"},
  };
  if (a.massa.isNull()) {
    for (const Valore& v : valori) {
      if (!v.testo->isNull())
        return QStringLiteral("--%1 needs --massa (the room's thermal mass)").arg(QLatin1String(v.nome));
    }
    return std::nullopt;
  }
  Massa m;
  const QString classe = a.massa.trimmed();
  bool trovata = false;
  for (const ClasseMassa& c : classi_massa()) {
    if (classe == QLatin1String(c.nome.data(), static_cast<qsizetype>(c.nome.size()))) {
      m.classe = std::string(c.nome);
      m.C_m_per_A_f = c.C_m_per_A_f;
      m.A_m_per_A_f = c.A_m_per_A_f;
      trovata = true;
    }
  }
  if (!trovata) {
    const QStringList parti = classe.split(u'/');
    const std::optional<double> cm = parti.size() == 2 ? numero(parti[0], a.separatori) : std::nullopt;
    const std::optional<double> am = parti.size() == 2 ? numero(parti[1], a.separatori) : std::nullopt;
    if (!cm || !am || !(*cm > 0) || !(*am > 0))
      return QStringLiteral(
                 "invalid --massa '%1': expected a class (%2) or CM/AM, C_m/A_f in kJ/(m2 K) and A_m/A_f, "
                 "both above zero (e.g. 42.2/2.95)")
          .arg(a.massa, elenco_classi());
    m.C_m_per_A_f = *cm;
    m.A_m_per_A_f = *am;
  }
  if (a.sup_pavimento.isNull()) return QStringLiteral("--massa needs --sup-pavimento (the floor area, m2)");
  if (a.ricambi.isNull() != a.volume.isNull())
    return a.volume.isNull() ? QStringLiteral("--ricambi needs --volume (the air the changes refer to)")
                             : QStringLiteral("--volume needs --ricambi (the infiltration's air changes)");
  double letti[std::size(valori)] = {};
  for (std::size_t i = 0; i < std::size(valori); ++i) {
    const Valore& v = valori[i];
    if (v.testo->isNull()) continue;
    const std::optional<double> x = numero(*v.testo, a.separatori);
    if (!x || (v.positivo ? !(*x > 0) : !(*x >= 0)))
      return QStringLiteral("invalid --%1 '%2': expected a number %3 [%4]")
          .arg(QLatin1String(v.nome), *v.testo,
               v.positivo ? QStringLiteral("above zero") : QStringLiteral("not below zero"),
               QLatin1String(v.unita));
    letti[i] = *x;
  }
  m.A_f = letti[0];
  m.UA_finestre = letti[1];
  m.ricambi = letti[2];
  m.volume = letti[3];
  if (!a.sup_interne.isNull()) m.A_t = letti[4];
  a.massa_stanza = m;
  return std::nullopt;
}

}  // namespace quorvex::cli
