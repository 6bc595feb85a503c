#include "sheet/contenuto.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "core/calculation/calcolo.h"
#include "core/moist_air/moist_air.h"
#include "core/report/number_forms.h"
#include "core/year/massa.h"
#include "core/year/meteo.h"

namespace quorvex {

// Serves inputs, design parameters and the constants of the method, where rounding would hide what
// was really used. Calculated results go through numero_fisso instead, which also catches values
// that are not finite; this one passes them on as they are.
QString numero_esatto(double v, const std::string& decimale) {
  return QString::fromStdString(forma_esatta(v, decimale));
}

QString numero_fisso(double v, int decimali, const std::string& decimale) {
  // Covers NaN and both infinities, so callers may pass a quantity that does not exist without
  // testing it first. The row keeps its unit beside the dash.
  if (!std::isfinite(v)) return QStringLiteral("\u2014");  // a quantity with no value here
  return QString::fromStdString(forma_fissa(v, decimali, decimale));
}

namespace {

// The texts are read as UTF-8 because several carry accented letters or signs such as the
// superscript two. Leaving out the note gives an empty one.
VoceFoglio voce(const char* nome, QString valore, const char* unita, const char* nota = "") {
  return {QString::fromUtf8(nome), std::move(valore), QString::fromUtf8(unita), QString::fromUtf8(nota)};
}

// A string_view need not end in a zero byte, so the length is passed explicitly. The text is
// converted into a new QString, which no longer depends on the characters viewed.
QString testo(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The composer of a sheet: the parts that every sheet has, each formed with the one decimal symbol of all
// the sheet's numbers, which the composer keeps from the start.
class Composizione {
 public:
  explicit Composizione(std::string decimale) : d_(std::move(decimale)) {}

  // The sheet of a run that ended (componi_foglio).
  DatiFoglio foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa) const;

 protected:
  DatiFoglio intestazione_e_base(const IntestazioneFoglio& intestazione, const Progetto& base,
                                 const Progetto& in_uso, double p_atm, double altitudine, bool anno = false,
                                 const std::vector<std::string>& da_meteo = {}) const;
  VoceFoglio ingresso(const DescrizioneCampo& c, const Ingressi& ingressi) const;
  void pagina_unita(DatiFoglio& f, const Dimensionamento& dim, const Progetto& base,
                    const std::vector<std::string>& da_meteo = {}) const;
  QString umidita_di_base(double frazione, bool dal_meteo) const;

  std::string d_;  // the decimal symbol

 private:
  StatoFoglio stato(std::string_view nome, const StatoAria& s) const;
  std::vector<StatoFoglio> stati_in_ordine(const StatiCiclo& stati) const;
  VoceFoglio potenza(const char* nome, double kW, const char* cosa) const;
  VoceFoglio potenza(const QString& nome, double kW, const char* cosa) const;
  QString avviso_mandata(const StatoAria& M, const StatoAria& I) const;
  QString metodo(double p_atm, double altitudine) const;
  CasoFoglio caso_foglio(QString titolo, const CasoProgetto& c) const;
};

StatoFoglio Composizione::stato(std::string_view nome, const StatoAria& s) const {
  return {testo(nome),
          numero_fisso(s.t, 2, d_),
          numero_fisso(s.x * 1000, 3, d_),
          numero_fisso(s.h, 2, d_),
          numero_fisso(s.ur * 100, 1, d_),
          numero_fisso(s.t_rug, 2, d_),
          numero_fisso(s.t_bu, 2, d_),
          numero_fisso(s.v, 4, d_)};
}

// The states in the order of the treatment, as the tables show them: E, M, 1, 2, I, A.
std::vector<StatoFoglio> Composizione::stati_in_ordine(const StatiCiclo& stati) const {
  const std::size_t ordine[] = {0, 3, 4, 5, 2, 1};
  std::vector<StatoFoglio> righe;
  for (std::size_t i : ordine) righe.push_back(stato(stati[i].first, *stati[i].second));
  return righe;
}

// Powers as positive amounts in kW, named by what they do.
VoceFoglio Composizione::potenza(const char* nome, double kW, const char* cosa) const {
  return voce(nome, numero_fisso(kW, 3, d_), "kW", cosa);
}
VoceFoglio Composizione::potenza(const QString& nome, double kW, const char* cosa) const {
  VoceFoglio v = potenza("", kW, cosa);
  v.nome = nome;
  return v;
}

// The note where a winter cycle ends with the mixture more humid than the supply air.
QString Composizione::avviso_mandata(const StatoAria& M, const StatoAria& I) const {
  return QStringLiteral(
             "Attenzione: l'aria esterna \u00E8 troppo umida per un ciclo senza deumidificazione. "
             "Lo stato di mandata I (x = %1 g/kg) non \u00E8 raggiungibile da 2 con il solo "
             "riscaldamento: la miscela M e lo stato 2 hanno x = %2 g/kg.")
      .arg(numero_fisso(I.x * 1000, 3, d_), numero_fisso(M.x * 1000, 3, d_));
}

// A fraction as the percentage it stands for, formed in extended precision so that 0.7 shows as 70.
double in_percento(double frazione) {
  return static_cast<long double>(frazione) * 100;
}

// A relative humidity of the basis [fraction] as the percentage the sheet writes: exactly as the basis holds
// it, which is as it was typed; one the weather file gave (a mean of its hours or the result of a wet bulb)
// has digits that say nothing and takes those of the sheet's other humidities.
QString Composizione::umidita_di_base(double frazione, bool dal_meteo) const {
  return dal_meteo ? numero_fisso(in_percento(frazione), 1, d_) : numero_esatto(in_percento(frazione), d_);
}

bool tra(const std::vector<std::string>& chiavi, std::string_view chiave) {
  return std::find(chiavi.begin(), chiavi.end(), chiave) != chiavi.end();
}

// The paragraph of the method, with the sheet's decimal symbol: the moist air at the pressure p_atm [Pa] of
// the site's altitude [m], which it names where it is not sea level.
QString Composizione::metodo(double p_atm, double altitudine) const {
  const auto n = [this](double v) { return numero_esatto(v, d_); };
  const QString sito =
      altitudine == 0
          ? QString()
          : QStringLiteral(", quella dell'atmosfera standard all'altitudine di %1 m").arg(n(altitudine));
  return QStringLiteral(
             "Le propriet\u00E0 dell'aria umida sono calcolate alla pressione atmosferica di %1 Pa%11; la "
             "pressione di saturazione del vapore \u00E8 ps = exp(b + a t / (c + t)), con a = %2, b = %3, c "
             "= %4 \u00B0C sotto 0 \u00B0C (ghiaccio) e a = %5, b = %6, c = %7 \u00B0C da 0 \u00B0C "
             "(acqua). L'aria esterna per occupante \u00E8 riportata a massa con %10 kg/m3; le portate in "
             "volume sono allo stato dell'aria indicato. In estate e in inverno l'aria esterna pi\u00F9 "
             "umida di quella ambiente \u00E8 trattata dal ciclo estivo, che la deumidifica, quella meno "
             "umida "
             "dal ciclo invernale; nel regime intermedio il ciclo \u00E8 quello estivo. In entrambi la "
             "portata parte da quella dell'aria esterna e cresce del 10 % finch\u00E9 la mandata sta entro "
             "12 K dalla temperatura ambiente. Ciclo invernale: l'aria esterna si miscela con l'aria ripresa "
             "dall'ambiente (M), \u00E8 riscaldata (2), umidificata adiabaticamente fino a saturazione (1) e "
             "riscaldata fino alla mandata (I). Ciclo estivo: la miscela M \u00E8 raffreddata e "
             "deumidificata dalla batteria fredda fino allo stato saturo 1 al punto di rugiada della "
             "mandata, "
             "non sotto 5 \u00B0C, e riscaldata fino alla mandata I. Energia primaria: la potenza della "
             "batteria calda divisa per %8 e per il "
             "rendimento istantaneo del generatore, pi\u00F9 %12 W di ausiliari elettrici divisi per %9; la "
             "potenza della batteria fredda divisa per %8 e per il COP istantaneo del gruppo frigorifero, "
             "pi\u00F9 %12 W, il tutto diviso per %9; la potenza delle lampade divisa per %9, il fattore "
             "dell'energia elettrica.")
      .arg(numero_fisso(p_atm, 0, d_), n(ps_ghiaccio.a), n(ps_ghiaccio.b), n(ps_ghiaccio.c), n(ps_acqua.a),
           n(ps_acqua.b), n(ps_acqua.c), n(static_cast<double>(divisore_batterie)),
           n(static_cast<double>(fattore_elettrico)))
      .arg(n(static_cast<double>(densita_aria_esterna)))
      .arg(sito)
      .arg(potenza_ausiliari);
}

// A design case on the unit's page.
CasoFoglio Composizione::caso_foglio(QString titolo, const CasoProgetto& c) const {
  CasoFoglio f;
  f.titolo = std::move(titolo);
  f.voci = {
      voce("Ciclo", testo(c.ciclo), ""),
      voce("Portata d'aria di mandata", numero_fisso(c.portata_tot, 4, d_), "kg/s"),
      voce("Portata d'aria di mandata, in volume allo stato I", numero_fisso(c.portata_tot_m3_h, 1, d_),
           "m3/h"),
      voce("Portata d'aria esterna", numero_fisso(c.portata_ve, 4, d_), "kg/s"),
      voce("Portata d'aria esterna, in volume allo stato E", numero_fisso(c.portata_ve_m3_h, 1, d_), "m3/h"),
      potenza("Batteria fredda", -c.pot_BF, "sottratti"),
      potenza("Batteria calda", c.pot_BC, "forniti"),
  };
  if (c.portata_condensa) {
    f.voci.push_back(voce("Acqua di condensa della batteria fredda", numero_fisso(*c.portata_condensa, 6, d_),
                          "kg/s", "scaricati"));
  }
  if (c.rapporto_sensibile) {
    f.voci.push_back(
        voce("Rapporto sensibile della batteria fredda", numero_fisso(*c.rapporto_sensibile, 3, d_), ""));
  }
  if (c.portata_umidificazione) {
    f.voci.push_back(
        voce("Acqua dell'umidificatore", numero_fisso(*c.portata_umidificazione, 6, d_), "kg/s", "aggiunti"));
  }
  f.stati = stati_in_ordine(c.stati());
  if (c.mandata_non_raggiungibile) f.avviso = avviso_mandata(c.M, c.I);
  return f;
}

}  // namespace

// Gives only the name, the unit and whether the value is a percentage. A caller that finds
// percento set must scale the number itself, as the design basis does with in_percento; otherwise
// 0.7 would appear as 0.7 % instead of 70 %.
NomeParametro nome_parametro(const ParametroProgetto& p) {
  // A key's suffix names its unit: _frac a fraction.
  NomeParametro n{testo(p.nome), testo(p.unita), p.chiave.ends_with("_frac")};
  if (n.percento) n.unita = QStringLiteral("%");
  return n;
}

namespace {

// The title block, the design basis and the method: how every sheet begins. `base` is the basis as given,
// `in_uso` as the run used it (a year's holds its site's altitude): a key the basis leaves out shows the
// value the run took, marked with its source where that was not the built-in value; a plant figure left out
// is not shown. The method names the pressure p_atm [Pa] of the site's altitude [m]. A year's sheet (`anno`)
// has no current condition, so no hour of it, and its humidities from the weather file (`da_meteo`, basis
// keys) take the sheet's digits.
DatiFoglio Composizione::intestazione_e_base(const IntestazioneFoglio& intestazione, const Progetto& base,
                                             const Progetto& in_uso, double p_atm, double altitudine,
                                             bool anno, const std::vector<std::string>& da_meteo) const {
  DatiFoglio f;
  f.progetto = intestazione.progetto;
  f.stanza = intestazione.stanza;
  f.autore = intestazione.autore;
  f.data = intestazione.data.toString(Qt::ISODate);
  f.versione = intestazione.versione;
  // The file's name: where it lay on the author's disk says nothing to the reader.
  f.base_progetto = intestazione.file_progetto.isEmpty() ? QStringLiteral("parametri di progetto predefiniti")
                                                         : QFileInfo(intestazione.file_progetto).fileName();

  for (const ParametroProgetto& p : parametri_progetto()) {
    // A plant figure the basis leaves to the design cases.
    if (p.tipo == TipoParametro::facoltativo && !p.presente(base)) continue;
    if (anno && p.chiave == "ora_h") continue;  // each hour of a year is the file's
    const NomeParametro n = nome_parametro(p);
    const auto valore = [&n, this](double v) { return numero_esatto(n.percento ? in_percento(v) : v, d_); };
    const double usato = p.in_calcolo(in_uso);
    // A value the run took from its own data (the hours' solar gain) has digits that say nothing beyond the
    // sheet's own.
    const bool ricavato = !p.presente(base) && p.presente(in_uso);
    QString testo_valore = valore(usato);
    if (n.percento) {
      testo_valore = umidita_di_base(usato, tra(da_meteo, p.chiave));
    } else if (ricavato && usato != std::trunc(usato)) {
      testo_valore = numero_fisso(usato, 1, d_);
    }
    VoceFoglio v{n.nome, testo_valore, n.unita, {}};
    if (p.tipo == TipoParametro::facoltativo) {
      // A plant figure has no built-in value: without it the design case sizes the plant.
      v.nota = QStringLiteral("* (dal caso di progetto)");
    } else if (ricavato) {
      v.nota = QStringLiteral("* (%1)").arg(testo(p.fonte));
    } else if (usato != p.in_calcolo(Progetto{})) {
      v.nota = QStringLiteral("* (%1)").arg(valore(p.in_calcolo(Progetto{})));
    }
    f.parametri.push_back(v);
  }
  f.metodo = metodo(p_atm, altitudine);
  return f;
}

// The field of an input as the run converted it, in the field's own unit.
VoceFoglio Composizione::ingresso(const DescrizioneCampo& c, const Ingressi& ingressi) const {
  const double v = c.convertito(ingressi);
  return voce(c.voce, c.intero ? QString::number(static_cast<qint64>(v)) : numero_esatto(v, d_), c.unita);
}

// The page of the data that choose the unit: the installed powers, the design supply flow and both design
// cases, whose records must have their humidities.
// What sized an installed power, where it was not its own design case: the plant's figure, or for a heater
// the summer post-heating that the heating load ratio then uses.
QString origine(const std::string& o) {
  // Each text begins with a space because callers append it directly to a name. A code other than
  // these two gives an empty string, which pagina_unita reads as the power's own design case.
  return o == "base_di_progetto"            ? QStringLiteral(" (base di progetto)")
         : o == "post_riscaldamento_estivo" ? QStringLiteral(" (post-riscaldamento estivo)")
                                            : QString();
}

void Composizione::pagina_unita(DatiFoglio& f, const Dimensionamento& dim, const Progetto& base,
                                const std::vector<std::string>& da_meteo) const {
  const OrigineInstallate o = origine_installate(dim.dopo_invernale);
  const QString risc = origine(o.pos);
  const QString raffr = origine(o.neg);
  f.unita = {
      potenza(QStringLiteral("Potenza termica installata") +
                  (risc.isEmpty() ? QStringLiteral(" (caso invernale)") : risc),
              o.pot_inst_pos_usata, ""),
      potenza(QStringLiteral("Potenza frigorifera installata") +
                  (raffr.isEmpty() ? QStringLiteral(" (caso estivo)") : raffr),
              -dim.pot_inst_neg, ""),
      voce("Portata di mandata di progetto, la maggiore dei due casi",
           numero_fisso(portata_mandata_progetto(dim.caso_estivo, dim.caso_invernale), 1, d_), "m3/h"),
  };
  const auto titolo = [&](const char* caso, double t, double ur, std::string_view chiave_ur, double tA) {
    return QStringLiteral("%1: esterno %2 \u00B0C e %3 %, ambiente %4 \u00B0C")
        .arg(QString::fromUtf8(caso), numero_esatto(t, d_), umidita_di_base(ur, tra(da_meteo, chiave_ur)),
             numero_esatto(tA, d_));
  };
  f.casi = {
      caso_foglio(titolo("Caso estivo di progetto", base.t_prog_est, base.ur_prog_est, "ur_prog_est_frac",
                         base.t_est_giorno),
                  dim.caso_estivo),
      caso_foglio(titolo("Caso invernale di progetto", base.t_prog_inv, base.ur_prog_inv, "ur_prog_inv_frac",
                         base.t_inv_giorno),
                  dim.caso_invernale),
  };
}

DatiFoglio Composizione::foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa) const {
  const RichiestaCorsa& richiesta = corsa.richiesta;
  const Risultati& r = corsa.risultati();
  const Progetto& base = richiesta.base;
  DatiFoglio f = intestazione_e_base(intestazione, base, base, r.p_atm, r.altitudine);

  // The fields as the run converted them, in the fields' own units (the humidity as the percentage typed,
  // the other gains without the occupants' share).
  for (const DescrizioneCampo& c : campi_descritti) f.ingressi.push_back(ingresso(c, corsa.ingressi()));

  f.grafico = grafico_del_ciclo(r.ciclo, r.stati(), r.p_atm, d_);
  f.stati = stati_in_ordine(r.stati());

  const QString origine_risc = origine(r.origine_pot_inst_pos);
  const QString origine_raffr = origine(r.origine_pot_inst_neg);
  f.risultati = {
      potenza(QStringLiteral("Potenza termica installata") + origine_risc, r.pot_inst_pos_usata, ""),
      potenza(QStringLiteral("Potenza frigorifera installata") + origine_raffr, -r.pot_inst_neg, ""),
      voce("Regime", testo(r.regime), ""),
      voce("Ciclo", testo(r.ciclo), ""),
      voce("Portata d'aria di mandata", numero_fisso(r.portata_tot, 4, d_), "kg/s"),
      voce("Portata d'aria esterna", numero_fisso(r.portata_ve, 4, d_), "kg/s"),
      // The balance holds heat lost as positive; the sheet turns it to the loads' convention.
      voce("Carico sensibile: trasmissione, apporti interni e solari, aria esterna",
           numero_fisso(-(static_cast<long double>(r.carico_sens) / 1000), 3, d_), "kW"),
      voce("Carico sensibile: trasmissione, apporti interni e solari", numero_fisso(r.Q_tr, 3, d_), "kW"),
      voce("Carico totale dell'ambiente, sensibile e latente", numero_fisso(r.Q_amb, 3, d_), "kW"),
      potenza("Batteria calda", static_cast<long double>(r.pot_BC) / 1000, "forniti"),
      potenza("Batteria fredda", -(static_cast<long double>(r.pot_BF) / 1000), "sottratti"),
      voce("Potenza primaria per il riscaldamento",
           numero_fisso(static_cast<long double>(r.EP_BC) / 1000, 3, d_), "kW"),
      voce("Potenza primaria per il raffrescamento",
           numero_fisso(static_cast<long double>(r.EP_BF) / 1000, 3, d_), "kW"),
      voce("Potenza primaria per l'illuminazione",
           numero_fisso(static_cast<long double>(r.EPill) / 1000, 3, d_), "kW"),
  };
  f.convenzione = QStringLiteral(
      "Carichi: positivi quando portano calore nell'ambiente, negativi quando ne sottraggono. Potenze delle "
      "batterie: quanto forniscono o sottraggono all'aria.");
  if (r.mandata_non_raggiungibile) f.avviso = avviso_mandata(r.M, r.I);

  pagina_unita(f, corsa.dimensionamento(), base);
  if (intestazione.appendice) f.rapporto = corsa.rapporto;
  return f;
}

// The composer of a year's sheet: the year's description, its results and its hours, kept with the decimal
// symbol; its parts of the page "Fabbisogno annuo" each from them.
class ComposizioneAnno : Composizione {
 public:
  ComposizioneAnno(const DescrizioneAnno& a, const RisultatoAnno& r, const OreAnno& ore,
                   const std::string& decimale)
      : Composizione(decimale), a_(a), r_(r), ore_(ore) {}

  // The year's sheet (componi_foglio_anno).
  DatiFoglio foglio(const IntestazioneFoglio& intestazione) const;

 private:
  TabellaFoglio tabella_mesi(QString titolo, std::initializer_list<ColonnaMese> colonne) const;
  VoceFoglio picco(const char* nome, const Picco& p, double scala, int decimali, const char* unita) const;
  QString avviso_potenze() const;
  void luogo_del_anno(AnnoFoglio& anno) const;
  void metodo_del_anno(AnnoFoglio& anno) const;
  void mesi_del_anno(AnnoFoglio& anno) const;
  void totali_del_anno(AnnoFoglio& anno) const;
  void picchi_del_anno(AnnoFoglio& anno) const;
  void limiti_del_anno(AnnoFoglio& anno) const;
  void figure_del_anno(AnnoFoglio& anno) const;

  const DescrizioneAnno& a_;
  const RisultatoAnno& r_;
  const OreAnno& ore_;
};

}  // namespace

DatiFoglio componi_foglio(const IntestazioneFoglio& intestazione, const Corsa& corsa) {
  return Composizione(corsa.richiesta.separatori.decimal).foglio(intestazione, corsa);
}

namespace {

// The year's months and the year itself in `colonne`, each with the sheet's heading and the digits of the
// summary's column of the same quantity.
TabellaFoglio ComposizioneAnno::tabella_mesi(QString titolo,
                                             std::initializer_list<ColonnaMese> colonne) const {
  QStringList testata{QStringLiteral("Mese")};
  for (const ColonnaMese& c : colonne) testata << QString::fromUtf8(c.titolo);
  TabellaFoglio t{std::move(titolo), testata, {}};
  const auto riga = [&](QString nome, const SommeAnno& m) {
    QStringList celle{std::move(nome)};
    for (const ColonnaMese& c : colonne) celle << testo_colonna(c, m, d_);
    t.righe.push_back(celle);
  };
  for (int k = 1; k <= 12; ++k) riga(testo(nome_mese(k)), r_.mesi[static_cast<std::size_t>(k - 1)]);
  riga(QStringLiteral("anno"), r_.anno);
  return t;
}

// Hours are whole counts, so they need neither decimals nor the sheet's decimal symbol.
VoceFoglio ore(const char* nome, std::int32_t n) {
  return voce(nome, QString::number(n), "h");
}

VoceFoglio ComposizioneAnno::picco(const char* nome, const Picco& p, double scala, int decimali,
                                   const char* unita) const {
  if (!p.ora) return voce(nome, QStringLiteral("\u2014"), unita, "nessuna ora");
  return {QString::fromUtf8(nome), numero_fisso(static_cast<long double>(p.valore) * scala, decimali, d_),
          QString::fromUtf8(unita), quando_ora(*p.ora)};
}

// The note of the unit's page where hours of the year ask a coil for more than its installed power: how
// many, and the largest power with its hour.
QString ComposizioneAnno::avviso_potenze() const {
  const auto kW = [this](long double W) { return numero_fisso(W / 1000, 3, d_); };
  QStringList oltre;
  if (r_.anno.ore_oltre_raffrescamento > 0 && r_.picco_BF.ora)
    oltre
        << QStringLiteral(
               "in %1 ore la batteria fredda deve sottrarre pi\u00F9 della potenza frigorifera installata di "
               "%2 kW, fino a %3 kW (%4)")
               .arg(r_.anno.ore_oltre_raffrescamento)
               .arg(numero_fisso(-r_.dimensionamento.pot_inst_neg, 3, d_), kW(r_.picco_BF.valore),
                    quando_ora(*r_.picco_BF.ora));
  if (r_.anno.ore_oltre_riscaldamento > 0 && r_.picco_BC.ora)
    oltre << QStringLiteral(
                 "in %1 ore la batteria calda deve fornire pi\u00F9 della potenza termica installata di %2 "
                 "kW, fino a %3 kW (%4)")
                 .arg(r_.anno.ore_oltre_riscaldamento)
                 .arg(numero_fisso(r_.dimensionamento.pot_inst_pos, 3, d_), kW(r_.picco_BC.valore),
                      quando_ora(*r_.picco_BC.ora));
  if (oltre.isEmpty()) return {};
  return QStringLiteral("Ore dell'anno oltre la potenza installata: %1.")
      .arg(oltre.join(QStringLiteral("; ")));
}

// The parts of the year's page, each from the year's description `a`, its results `r` and the sheet's
// decimal symbol `d`: where and how the year ran (the weather file, the site, the schedule, the apertures and
// the room's mass); how the hours are computed; the monthly tables; the year's energies and hours; its peaks;
// the hours beyond what the unit gives; the pictures of the year.
void ComposizioneAnno::luogo_del_anno(AnnoFoglio& anno) const {
  const Progetto& base = *a_.base;
  anno.luogo << QStringLiteral("Localit\u00E0: %1").arg(luogo_anno(a_.meteo->stazione, d_))
             << QStringLiteral("File meteo: %1, %2 ore; %3")
                    .arg(QFileInfo(a_.file_meteo).fileName())
                    .arg(a_.meteo->ore.size())
                    .arg(irradiazione_mancante_anno(r_));
  if (!a_.progetto_da_meteo.isEmpty())
    anno.luogo << QStringLiteral("Dal file meteo: %1").arg(a_.progetto_da_meteo);
  anno.luogo << QStringLiteral("Sito: %1").arg(sito_anno(r_.sito, d_))
             << QStringLiteral("%1: %2").arg(testo(nome_funzionamento), funzionamento_anno(base))
             << (a_.aperture.empty() ? QStringLiteral("Aperture: nessuna, nessun guadagno solare nell'anno")
                                     : QStringLiteral("Aperture: %1").arg(testo(a_.aperture)));
  if (r_.massa && r_.rete) {
    // The room's mass and the network made from it, in the summary's words.
    const Massa& m = *r_.massa;
    const Rete5R1C& k = *r_.rete;
    const auto n = [this](double v, int decimali) { return numero_fisso(v, decimali, d_); };
    anno.luogo << QStringLiteral(
                      "Massa: %1C_m/A_f %2 kJ/(m\u00B2 K), A_m/A_f %3; A_f %4 m\u00B2, A_t %5 m\u00B2%6")
                      .arg(m.classe.empty() ? QString() : QStringLiteral("classe %1, ").arg(testo(m.classe)),
                           n(m.C_m_per_A_f, 1), n(m.A_m_per_A_f, 2), n(m.A_f, 2), n(k.A_t, 2),
                           m.A_t ? QString()
                                 : QStringLiteral(" (%1 A_f)").arg(n(static_cast<double>(A_t_per_A_f), 1)))
               << QStringLiteral(
                      "Rete [W/K]: H_tr_is %1, H_tr_ms %2, H_tr_em %3 (opache %4), H_tr_w %5, H_ve %6 "
                      "(%7 ricambi/h di %8 m\u00B3) + %9 dell'aria esterna dell'unit\u00E0 a impianto acceso")
                      .arg(n(k.H_tr_is, 2), n(k.H_tr_ms, 2), n(k.H_tr_em, 2), n(k.H_tr_op, 2), n(k.H_tr_w, 2),
                           n(k.H_ve, 2), n(m.ricambi, 2), n(m.volume, 1), n(k.H_ve_unita, 2));
  }
}

void ComposizioneAnno::metodo_del_anno(AnnoFoglio& anno) const {
  anno.metodo = QStringLiteral(
      "I casi di progetto sono calcolati una volta; ogni ora con l'impianto acceso \u00E8 poi la condizione "
      "attuale di un calcolo con il mese, il giorno, l'ora, la temperatura a bulbo secco, l'umidit\u00E0 "
      "relativa e il guadagno solare dell'ora. Il guadagno solare \u00E8 la somma, sulle aperture, dell'area "
      "per l'irradianza totale sulla loro superficie: diretta, diffusa dal cielo (modello di Perez) e "
      "riflessa dal terreno con l'albedo della base. Un'energia \u00E8 la somma delle potenze delle ore, "
      "ciascuna tenuta per un'ora; un'ora il cui calcolo si ferma non aggiunge energia.");
  if (r_.rete)
    anno.metodo +=
        QStringLiteral(
            " La stanza ha massa termica: aria, superfici interne e massa sono tre nodi (H_tr_is = %1 A_t, "
            "H_tr_ms = %2 A_m, H_tr_em dalle parti opache, H_tr_w delle finestre, H_ve delle infiltrazioni "
            "e, a impianto acceso, dell'aria esterna "
            "dell'unit\u00E0); "
            "met\u00E0 degli apporti interni va all'aria, il resto e il guadagno solare alla massa e alle "
            "superfici; la massa avanza ora per ora con la regola dei trapezi e l'anno corre due volte, "
            "cos\u00EC che il 1\u00B0 gennaio parta dalla massa del 31 dicembre. Ogni ora con l'impianto "
            "acceso il fabbisogno ideale tiene l'aria al punto di consegna di riscaldamento o di "
            "raffrescamento del periodo quando ne uscirebbe (zero in mezzo), ed \u00E8 il carico della "
            "stanza "
            "che l'unit\u00E0 tratta; a impianto spento l'aria \u00E8 libera.")
            .arg(numero_fisso(static_cast<double>(h_is), 2, d_),
                 numero_fisso(static_cast<double>(h_ms), 1, d_));
}

void ComposizioneAnno::mesi_del_anno(AnnoFoglio& anno) const {
  using M = const SommeAnno&;
  anno.mesi = {
      tabella_mesi(
          QStringLiteral("Energia per mese [kWh]"),
          {
              {"Batteria calda, riscaldamento", 1, [](M m) { return m.Q_BC_riscaldamento_kWh; }},
              {"Batteria calda, post-riscaldamento", 1, [](M m) { return m.Q_BC_post_riscaldamento_kWh; }},
              {"Batteria fredda, sottratta", 1, [](M m) { return m.Q_BF_kWh; }},
              {"Primaria, riscaldamento", 1, [](M m) { return m.EP_BC_riscaldamento_kWh; }},
              {"Primaria, post-riscaldamento", 1, [](M m) { return m.EP_BC_post_riscaldamento_kWh; }},
              {"Primaria, raffrescamento", 1, [](M m) { return m.EP_BF_kWh; }},
              {"Primaria, illuminazione", 1, [](M m) { return m.EPill_kWh; }},
              {"Primaria, totale", 1, [](M m) { return m.EP_kWh; }},
          }),
      tabella_mesi(
          QStringLiteral("Ore per mese [h]"),
          {
              {"Impianto acceso", -1, [](M m) -> double { return m.ore_acceso; }},
              {"Riscaldamento", -1, [](M m) -> double { return m.ore_riscaldamento; }},
              {"Post-riscaldamento", -1, [](M m) -> double { return m.ore_post_riscaldamento; }},
              {"Raffrescamento", -1, [](M m) -> double { return m.ore_raffrescamento; }},
              {"Oltre la potenza termica", -1, [](M m) -> double { return m.ore_oltre_riscaldamento; }},
              {"Oltre la potenza frigorifera", -1, [](M m) -> double { return m.ore_oltre_raffrescamento; }},
              {"Oltre la portata di progetto", -1, [](M m) -> double { return m.ore_oltre_portata; }},
              {"Fermate", -1, [](M m) -> double { return m.ore_fermate; }},
          }),
  };
  if (r_.rete)
    anno.mesi.push_back(tabella_mesi(
        QStringLiteral("Fabbisogno ideale per mese"),
        {
            {"Fabbisogno ideale di riscaldamento [kWh]", 1, [](M m) { return m.fabbisogno_risc_kWh; }},
            {"Fabbisogno ideale di raffrescamento [kWh]", 1, [](M m) { return m.fabbisogno_raffr_kWh; }},
            {"Ore con fabbisogno di riscaldamento [h]", -1,
             [](M m) -> double { return m.ore_fabbisogno_risc; }},
            {"Ore con fabbisogno di raffrescamento [h]", -1,
             [](M m) -> double { return m.ore_fabbisogno_raffr; }},
        }));
}

void ComposizioneAnno::totali_del_anno(AnnoFoglio& anno) const {
  const SommeAnno& y = r_.anno;
  const auto kWh = [this](const char* nome, double v, const char* nota = "") {
    return voce(nome, numero_fisso(v, 1, d_), "kWh", nota);
  };
  anno.totali = {
      kWh("Energia primaria per il riscaldamento", y.EP_BC_riscaldamento_kWh),
      kWh("Energia primaria per il post-riscaldamento", y.EP_BC_post_riscaldamento_kWh),
      kWh("Energia primaria per il raffrescamento", y.EP_BF_kWh),
      kWh("Energia primaria per l'illuminazione", y.EPill_kWh),
      kWh("Energia primaria totale", y.EP_kWh),
      kWh("Energia della batteria calda per il riscaldamento", y.Q_BC_riscaldamento_kWh, "fornita"),
      kWh("Energia della batteria calda per il post-riscaldamento", y.Q_BC_post_riscaldamento_kWh, "fornita"),
      kWh("Energia della batteria fredda", y.Q_BF_kWh, "sottratta"),
      ore("Ore con l'impianto acceso", y.ore_acceso),
      ore("Ore di riscaldamento (ciclo invernale)", y.ore_riscaldamento),
      ore("Ore di post-riscaldamento (ciclo estivo)", y.ore_post_riscaldamento),
      ore("Ore di raffrescamento", y.ore_raffrescamento),
  };
  if (r_.rete) {
    anno.totali.push_back(kWh("Fabbisogno ideale di riscaldamento", y.fabbisogno_risc_kWh, "della stanza"));
    anno.totali.push_back(kWh("Fabbisogno ideale di raffrescamento", y.fabbisogno_raffr_kWh, "della stanza"));
  }
}

void ComposizioneAnno::picchi_del_anno(AnnoFoglio& anno) const {
  anno.picchi = {
      picco("Picco della batteria calda, fornita", r_.picco_BC, 1e-3L, 3, "kW"),
      picco("Picco della batteria fredda, sottratta", r_.picco_BF, 1e-3L, 3, "kW"),
      picco("Portata di mandata massima", r_.picco_portata, 1, 4, "kg/s"),
  };
  if (r_.rete) {
    anno.picchi.push_back(
        picco("Picco del fabbisogno ideale di riscaldamento", r_.picco_fabbisogno_risc, 1e-3L, 3, "kW"));
    anno.picchi.push_back(
        picco("Picco del fabbisogno ideale di raffrescamento", r_.picco_fabbisogno_raffr, 1e-3L, 3, "kW"));
  }
}

void ComposizioneAnno::limiti_del_anno(AnnoFoglio& anno) const {
  const SommeAnno& y = r_.anno;
  anno.limiti = {
      ore("Ore oltre la potenza termica installata", y.ore_oltre_riscaldamento),
      ore("Ore oltre la potenza frigorifera installata", y.ore_oltre_raffrescamento),
      ore("Ore oltre la portata di mandata di progetto", y.ore_oltre_portata),
      ore("Ore con la mandata non raggiungibile senza deumidificare (ciclo invernale, portata oltre quella "
          "di progetto quanto pi\u00F9 l'aria esterna \u00E8 umida)",
          y.ore_mandata_non_raggiungibile),
      ore("Ore fermate: il calcolo dell'ora si \u00E8 interrotto", y.ore_fermate),
  };
}

void ComposizioneAnno::figure_del_anno(AnnoFoglio& anno) const {
  const FigureAnno figure{&r_, &ore_, d_};
  for (const ParteAnno parte : parti_anno) {
    anno.figure.push_back({QSizeF(dimensione_parte(parte)), [figure, parte](QPainter& p, const QRectF& dove) {
                             disegna_parte(p, dove, parte, figure);
                           }});
  }
}

DatiFoglio ComposizioneAnno::foglio(const IntestazioneFoglio& intestazione) const {
  const Progetto& base = *a_.base;
  DatiFoglio f = intestazione_e_base(intestazione, base, r_.base, r_.sito.p_atm, r_.sito.altitudine, true,
                                     a_.chiavi_da_meteo);
  for (std::size_t i = 0; i < campi_descritti.size(); ++i) {
    if (i == campo::t_esterna || i == campo::ur_esterna || i == campo::rad_sol) continue;
    f.ingressi.push_back(ingresso(campi_descritti[i], *a_.ingressi));
  }
  f.ingressi.push_back(voce("Aperture (orientamento=m\u00B2)",
                            a_.aperture.empty() ? QStringLiteral("nessuna") : testo(a_.aperture), ""));

  // The design cases' records without the humidities the year did not need.
  Dimensionamento dim = r_.dimensionamento;
  completa_umidita(dim.caso_estivo);
  completa_umidita(dim.caso_invernale);
  pagina_unita(f, dim, base, a_.chiavi_da_meteo);
  f.unita.push_back({QStringLiteral("Guadagno solare del caso estivo di progetto"),
                     numero_fisso(r_.guadagno_estivo.valore, 1, d_), QStringLiteral("W"),
                     fonte_guadagno_estivo(r_.guadagno_estivo)});
  f.avviso_unita = avviso_potenze();

  AnnoFoglio anno;
  luogo_del_anno(anno);
  metodo_del_anno(anno);
  mesi_del_anno(anno);
  totali_del_anno(anno);
  picchi_del_anno(anno);
  limiti_del_anno(anno);
  figure_del_anno(anno);
  f.anno = std::move(anno);
  return f;
}

}  // namespace

DatiFoglio componi_foglio_anno(const IntestazioneFoglio& intestazione, const DescrizioneAnno& a,
                               const RisultatoAnno& r, const OreAnno& ore_anno, const std::string& d) {
  return ComposizioneAnno(a, r, ore_anno, d).foglio(intestazione);
}

}  // namespace quorvex
