/*
 * Turns six texts describing a room's thermal mass into a checked Massa, or into an error sentence
 * for the user. Both wrappers, one for cells and one for window fields, convert their strings,
 * choose the separators and hand over to leggi_massa, which does all the checking. The mass text
 * decides first whether there is a mass at all, then the other five are read against a small table
 * of names, ranges and units. An empty return means no error, with or without a mass.
 */
#include "files/massa_testi.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace quorvex {

namespace {

// A number as the user typed it, with the regional decimal symbol and no grouping; nullopt for anything
// else (also an infinity or a NaN).
std::optional<double> numero(const QString& testo, const Separators& s) {
  QString t = testo.trimmed();
  const QString decimale = QString::fromStdString(s.decimal);
  const QString gruppo = QString::fromStdString(s.group);
  // A grouping symbol is refused, not skipped: with "." as decimal and "," as grouping, "1,234" is
  // no number. The comparison with the decimal symbol keeps equal symbols from refusing every
  // decimal number.
  if (t.isEmpty() || (!gruppo.isEmpty() && gruppo != decimale && t.contains(gruppo))) return std::nullopt;
  if (decimale != QStringLiteral(".")) {
    // With a decimal comma "42,2" becomes "42.2" for the C locale; a point typed by the user must
    // be refused before the replacement, or it would pass as a decimal mark.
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

std::optional<QString> leggi_massa(const std::array<QString, 6>& testi,
                                   const std::array<Separators, 6>& separatori, QLatin1String trattini,
                                   std::optional<Massa>& massa) {
  // Cleared first and filled only at the end, so an error leaves no mass behind.
  massa.reset();
  struct Valore {
    const char* nome;
    bool positivo;  // above zero; else at least zero
    const char* unita;
  };
  // testi[1 ...]
  const Valore valori[] = {
      {"sup-pavimento", true, "m2"}, {"ua-finestre", false, "W/K"}, {"ricambi", false, "1/h"},
      {"volume", false, "m3"},       {"sup-interne", true, "m2"},
  };
  const auto t = [&](std::size_t k) -> const QString& { return testi[k]; };
  // Null means not given; a text that is empty but not null goes on and is refused as invalid.
  if (t(0).isNull()) {
    for (std::size_t i = 0; i < std::size(valori); ++i) {
      if (!t(i + 1).isNull())
        return QStringLiteral("%1%2 needs %1massa (the room's thermal mass)")
            .arg(trattini, QLatin1String(valori[i].nome));
    }
    return std::nullopt;
  }
  Massa m;
  const QString classe = t(0).trimmed();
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
    // No class matched exactly, so the text must be two numbers: "42.2/2.95" gives 42.2 and 2.95,
    // while "1/2/3" has three parts and is refused.
    const QStringList parti = classe.split(u'/');
    const std::optional<double> cm = parti.size() == 2 ? numero(parti[0], separatori[0]) : std::nullopt;
    const std::optional<double> am = parti.size() == 2 ? numero(parti[1], separatori[0]) : std::nullopt;
    if (!cm || !am || !(*cm > 0) || !(*am > 0))
      return QStringLiteral(
                 "invalid %1massa '%2': expected a class (%3) or CM/AM, C_m/A_f in kJ/(m2 K) and A_m/A_f, "
                 "both above zero (e.g. 42.2/2.95)")
          .arg(trattini, t(0), elenco_classi());
    m.C_m_per_A_f = *cm;
    m.A_m_per_A_f = *am;
  }
  if (t(1).isNull())
    return QStringLiteral("%1massa needs %1sup-pavimento (the floor area, m2)").arg(trattini);
  if (t(3).isNull() != t(4).isNull())
    return t(4).isNull()
               ? QStringLiteral("%1ricambi needs %1volume (the air the changes refer to)").arg(trattini)
               : QStringLiteral("%1volume needs %1ricambi (the infiltration's air changes)").arg(trattini);
  // Values not given stay 0, which stands for no windows' UA, air changes or volume.
  double letti[std::size(valori)] = {};
  for (std::size_t i = 0; i < std::size(valori); ++i) {
    const Valore& v = valori[i];
    if (t(i + 1).isNull()) continue;
    const std::optional<double> x = numero(t(i + 1), separatori[i + 1]);
    if (!x || (v.positivo ? !(*x > 0) : !(*x >= 0)))
      return QStringLiteral("invalid %1%2 '%3': expected a number %4 [%5]")
          .arg(trattini, QLatin1String(v.nome), t(i + 1),
               v.positivo ? QStringLiteral("above zero") : QStringLiteral("not below zero"),
               QLatin1String(v.unita));
    letti[i] = *x;
  }
  // These positions follow the rows of valori, so reordering the table means changing them too.
  m.A_f = letti[0];
  m.UA_finestre = letti[1];
  m.ricambi = letti[2];
  m.volume = letti[3];
  // Without this text A_t keeps the default of Massa instead of taking the 0.
  if (!t(5).isNull()) m.A_t = letti[4];
  massa = m;
  return std::nullopt;
}

std::optional<QString> leggi_celle_massa(const std::array<std::string, 6>& celle,
                                         std::optional<Massa>& massa) {
  std::array<QString, 6> testi;
  std::array<Separators, 6> separatori;
  for (std::size_t k = 0; k < celle.size(); ++k) {
    // An empty cell must stay a null QString to count as not given.
    if (!celle[k].empty()) testi[k] = QString::fromStdString(celle[k]);
    // As the apertures' cell: the decimal mark the cell holds.
    separatori[k] = celle[k].find(',') != std::string::npos ? Separators{",", "."} : Separators{".", ","};
  }
  return leggi_massa(testi, separatori, QLatin1String(""), massa);
}

std::optional<QString> leggi_testi_massa(const std::array<std::string, 6>& testi,
                                         const Separators& separatori, std::optional<Massa>& massa) {
  std::array<QString, 6> t;
  for (std::size_t k = 0; k < testi.size(); ++k)
    if (!testi[k].empty()) t[k] = QString::fromStdString(testi[k]);
  std::array<Separators, 6> s;
  s.fill(separatori);
  return leggi_massa(t, s, QLatin1String(""), massa);
}

}  // namespace quorvex
