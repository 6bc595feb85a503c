#include "sheet/contenuto.h"

#include <QDateTime>
#include <cmath>

#include "core/report/number_forms.h"
#include "paint/reproducible.h"

namespace quorvex {

QDate data_della_corsa() {
  return source_date().value_or(QDateTime::currentDateTimeUtc()).date();
}

QString numero_esatto(double v, const std::string& decimale) {
  return QString::fromStdString(forma_esatta(v, decimale));
}

QString numero_fisso(double v, int decimali, const std::string& decimale) {
  if (!std::isfinite(v)) return QStringLiteral("\u2014");  // a quantity with no value here
  return QString::fromStdString(forma_fissa(v, decimali, decimale));
}

namespace {

VoceFoglio voce(const char* nome, QString valore, const char* unita) {
  return {QString::fromUtf8(nome), std::move(valore), QString::fromUtf8(unita), {}};
}

QString testo(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

StatoFoglio stato(const char* nome, const StatoAria& s, const std::string& d) {
  return {QString::fromLatin1(nome), numero_fisso(s.t, 2, d),        numero_fisso(s.x * 1000, 3, d),
          numero_fisso(s.h, 2, d),   numero_fisso(s.ur * 100, 1, d), numero_fisso(s.t_rug, 2, d)};
}

}  // namespace

DatiFoglio componi_foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa) {
  const RichiestaCorsa& richiesta = corsa.richiesta;
  const Risultati& r = corsa.risultati();
  const Progetto& base = richiesta.base;
  const std::string& d = richiesta.separatori.decimal;
  DatiFoglio f;
  f.progetto = intestazione.progetto;
  f.stanza = intestazione.stanza;
  f.autore = intestazione.autore;
  f.data = intestazione.data.toString(Qt::ISODate);
  f.versione = intestazione.versione;
  f.base_progetto = intestazione.file_progetto.isEmpty() ? QStringLiteral("parametri di progetto predefiniti")
                                                         : intestazione.file_progetto;

  // The fields as the run converted them, in the fields' own units (the humidity as the percentage typed,
  // the other gains without the occupants' share).
  for (const DescrizioneCampo& c : campi_descritti) {
    const double v = c.convertito(corsa.ingressi());
    f.ingressi.push_back(
        voce(c.voce, c.intero ? QString::number(static_cast<qint64>(v)) : numero_esatto(v, d), c.unita));
  }

  for (const ParametroProgetto& p : parametri_progetto()) {
    if (!p.presente(base)) continue;  // a plant figure the basis leaves to the design cases
    VoceFoglio v{testo(p.chiave), numero_esatto(p.valore(base), d), testo(p.unita), {}};
    if (p.valore(base) != p.predefinito())
      v.nota = QStringLiteral("* (%1)").arg(numero_esatto(p.predefinito(), d));
    f.parametri.push_back(v);
  }

  f.stati = {stato("E", r.E, d),   stato("M", r.M, d), stato("1", r.uno, d),
             stato("2", r.due, d), stato("I", r.I, d), stato("A", r.A, d)};

  f.risultati = {
      voce("Potenza installata di riscaldamento", numero_fisso(r.pot_inst_pos, 3, d), "kW"),
      voce("Potenza installata di raffrescamento", numero_fisso(r.pot_inst_neg, 3, d), "kW"),
      voce("Regime", testo(r.regime), ""),
      voce("Ciclo", testo(r.ciclo), ""),
      voce("Portata d'aria di mandata", numero_fisso(r.portata_tot, 4, d), "kg/s"),
      voce("Portata d'aria esterna", numero_fisso(r.portata_ve, 4, d), "kg/s"),
      voce("Carico sensibile dell'ambiente (bilancio)", numero_fisso(r.carico_sens, 1, d), "W"),
      voce("Carico sensibile da trasmissione e fonti interne", numero_fisso(r.Q_tr, 3, d), "kW"),
      voce("Carico ambientale totale", numero_fisso(r.Q_amb, 3, d), "kW"),
      voce("Potenza della batteria calda", numero_fisso(r.pot_BC, 1, d), "W"),
      voce("Potenza della batteria fredda", numero_fisso(r.pot_BF, 1, d), "W"),
      voce("Potenza primaria per il riscaldamento", numero_fisso(r.EP_BC, 1, d), "W"),
      voce("Potenza primaria per il raffrescamento", numero_fisso(r.EP_BF, 1, d), "W"),
      voce("Potenza primaria per l'illuminazione", numero_fisso(r.EPill, 1, d), "W"),
  };

  f.W = richiesta.W;
  f.H = richiesta.H;
  f.decimale = d;
  f.disegno = corsa.disegno;
  f.rapporto = corsa.rapporto;
  return f;
}

}  // namespace quorvex
