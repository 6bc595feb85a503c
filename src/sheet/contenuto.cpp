#include "sheet/contenuto.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

#include "comp_EP/moist_air/moist_air.h"

namespace quorvex {

QDate data_della_corsa() {
  bool ok = false;
  const qint64 secondi = qEnvironmentVariable("SOURCE_DATE_EPOCH").trimmed().toLongLong(&ok);
  if (ok && secondi >= 0) return QDateTime::fromSecsSinceEpoch(secondi, Qt::UTC).date();
  return QDateTime::currentDateTimeUtc().date();
}

QString numero_esatto(double v, const std::string& decimale) {
  char testo[64];
  const auto fine = std::to_chars(testo, testo + sizeof testo, v).ptr;
  QString s = QString::fromLatin1(testo, fine - testo);
  return s.replace(QLatin1Char('.'), QString::fromStdString(decimale));
}

QString numero_fisso(double v, int decimali, const std::string& decimale) {
  QString s = QString::number(v, 'f', decimali);
  // -0.00 says nothing a 0.00 does not.
  if (s.startsWith(QLatin1Char('-')) && s.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
    s.remove(0, 1);
  return s.replace(QLatin1Char('.'), QString::fromStdString(decimale));
}

namespace {

VoceFoglio voce(const char* nome, QString valore, const char* unita) {
  return {QString::fromUtf8(nome), std::move(valore), QString::fromUtf8(unita), {}};
}

// The state of the air at t [°C] with humidity ratio x [kg/kg] and enthalpy h [kJ/kg].
StatoFoglio stato(const char* nome, double t, double x, double h, const std::string& d) {
  const long double pv = static_cast<long double>(x) * p_atm / (0.622L + x);
  const double ur = static_cast<double>(pv / ps(t));
  // Dew point from the water set above 0 °C and the ice set below, by Magnus' form: a readout only.
  const long double g = logl(pv / 610.94L);
  const double t_rug = static_cast<double>(243.04L * g / (17.625L - g));
  return {QString::fromLatin1(nome), numero_fisso(t, 2, d),        numero_fisso(x * 1000, 3, d),
          numero_fisso(h, 2, d),     numero_fisso(ur * 100, 1, d), numero_fisso(t_rug, 2, d)};
}

}  // namespace

DatiFoglio componi_foglio(const IntestazioneFoglio& intestazione, const Campi& campi,
                          const Separators& separatori, const Calcolo& c, int W, int H,
                          const RecordingCanvas& disegno, std::string rapporto) {
  const std::string& d = separatori.decimal;
  DatiFoglio f;
  f.progetto = intestazione.progetto;
  f.stanza = intestazione.stanza;
  f.autore = intestazione.autore;
  f.data = intestazione.data.toString(Qt::ISODate);
  f.versione = intestazione.versione;
  f.base_progetto = intestazione.file_progetto.isEmpty() ? QStringLiteral("parametri di progetto predefiniti")
                                                         : intestazione.file_progetto;

  // The fields as the run converted them: the same conversions again on the same texts.
  const auto reale = [&](const std::string& testo) {
    return numero_esatto(converti_reale(testo, separatori), d);
  };
  f.ingressi = {
      voce("n. occupanti", QString::number(converti_intero(campi.Edit1, separatori)), ""),
      voce("t esterna", reale(campi.Edit2), "\u00B0C"),
      voce("UR esterna", reale(campi.Edit3), "%"),
      voce("U medio involucro", reale(campi.Edit4), "W/(m2 K)"),
      voce("Sup. disp.", reale(campi.Edit5), "m2"),
      voce("Radiazione solare entrante", reale(campi.Edit6), "W"),
      voce("Potenza altre fonti interne", reale(campi.Edit7), "W"),
  };

  struct Parametro {
    const char* chiave;
    double valore;
    double predefinito;
    const char* unita;
  };
  const Parametro parametri[] = {
      {"t_prog_est_C", c.t_prog_est, 32, "\u00B0C"},
      {"rad_sol_est_W", c.rad_sol_est, 300, "W"},
      {"t_prog_inv_C", c.t_prog_inv, -5, "\u00B0C"},
      {"rad_sol_inv_W", c.rad_sol_inv, 0, "W"},
      {"t_est_giorno_C", c.t_est_giorno, 26, "\u00B0C"},
      {"t_est_notte_C", c.t_est_notte, 26, "\u00B0C"},
      {"banda_est_K", c.banda_est, 2, "K"},
      {"t_inv_giorno_C", c.t_inv_giorno, 20, "\u00B0C"},
      {"t_inv_notte_C", c.t_inv_notte, 15, "\u00B0C"},
      {"banda_inv_K", c.banda_inv, 0.2, "K"},
      {"urA_frac", c.urA, 0.5, ""},
      {"ora_h", static_cast<double>(c.ora), 11, "h"},
      {"ora_inizio_h", static_cast<double>(c.ora_inizio), 8, "h"},
      {"ora_fine_h", static_cast<double>(c.ora_fine), 20, "h"},
      {"rend_gen", c.rend_gen, 0.97, ""},
      {"cop_nom", c.cop_nom, 3.4, ""},
      {"pot_lampade_W", static_cast<double>(c.pot_lampade), 100, "W"},
  };
  for (const Parametro& p : parametri) {
    VoceFoglio v = voce(p.chiave, numero_esatto(p.valore, d), p.unita);
    if (p.valore != p.predefinito) {
      v.valore += QLatin1Char('*');
      v.nota = QStringLiteral("(%1)").arg(numero_esatto(p.predefinito, d));
    }
    f.parametri.push_back(v);
  }

  const bool estivo = c.ciclo() == "estivo";
  f.stati = {
      stato("E", c.taex, c.xE, c.hE, d),
      stato("M", t_hx(c.hM, c.xM), c.xM, c.hM, d),
      stato("1", estivo ? c.t1 : t_hx(c.h1, c.x1), c.x1, c.h1, d),
      stato("2", estivo ? c.t2 : t_hx(c.h2, c.x2), c.x2, c.h2, d),
      stato("I", estivo ? c.tI : t_hx(c.hI, c.xI), c.xI, c.hI, d),
      stato("A", c.tA, c.xA, c.hA, d),
  };

  const auto testo = [](std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
  };
  f.risultati = {
      voce("Potenza installata di riscaldamento", numero_fisso(c.pot_inst_pos, 3, d), "kW"),
      voce("Potenza installata di raffrescamento", numero_fisso(c.pot_inst_neg, 3, d), "kW"),
      voce("Regime", testo(c.regime()), ""),
      voce("Ciclo", testo(c.ciclo()), ""),
      voce("Portata d'aria di mandata", numero_fisso(c.portata_tot, 4, d), "kg/s"),
      voce("Portata d'aria esterna", numero_fisso(c.portata_ve, 4, d), "kg/s"),
      voce("Carico sensibile dell'ambiente", numero_fisso(c.carico_sens, 1, d), "W"),
      voce("Carico totale dell'ambiente", numero_fisso(c.Q_amb * 1000, 1, d), "W"),
      voce("Potenza della batteria calda", numero_fisso(c.pot_BC, 1, d), "W"),
      voce("Potenza della batteria fredda", numero_fisso(c.pot_BF, 1, d), "W"),
      voce("Potenza primaria per il riscaldamento", numero_fisso(c.EP_BC, 1, d), "W"),
      voce("Potenza primaria per il raffrescamento", numero_fisso(c.EP_BF, 1, d), "W"),
      voce("Potenza primaria per l'illuminazione", numero_fisso(c.EPill, 1, d), "W"),
  };

  f.W = W;
  f.H = H;
  f.decimale = d;
  f.disegno = disegno;
  f.rapporto = std::move(rapporto);
  return f;
}

}  // namespace quorvex
