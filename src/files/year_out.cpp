/*
 * Turns a computed year into its outputs: CSV or JSON for a list of rooms, an hourly CSV, one JSON
 * document for a single room, and a text summary. The list of rooms is built in pieces that the
 * caller joins: header, one row per room, then the end. One table of sums, campi_somma, drives the
 * JSON sums, the header of the rooms' CSV and its rows, so these stay in step; the summary has its
 * own table, colonne_mesi. When the year has a mass network, the functions of year_massa_out add
 * their members and lines. No function keeps state, so the flags and the CSV convention must be
 * passed alike to the header and to its rows.
 */
#include "files/year_out.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cstdio>

#include "core/report/number_forms.h"
#include "files/csv_cell.h"
#include "files/results_out.h"
#include "files/text_file.h"
#include "files/year_massa_out.h"

namespace quorvex {

namespace {

constexpr std::array<const char*, 12> nomi_mesi = {"gen", "feb", "mar", "apr", "mag", "giu",
                                                   "lug", "ago", "set", "ott", "nov", "dic"};

// Formats with a point first and then swaps it for the convention's decimal character, so the cell
// reads as a number where the comma is the decimal mark.
void numero(QByteArray& s, double v, const CsvConvention& c = {}) {
  std::string t = forma_esatta(v);
  if (c.decimal[0] != '.') std::replace(t.begin(), t.end(), '.', c.decimal[0]);
  s.append(t.data(), static_cast<qsizetype>(t.size()));
}

QString q(std::string_view t) {
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// The hour of a record as the summary and the JSON name it: its day and the hour that ends at H.
QString quando(const OraMeteo& o) {
  return QStringLiteral("%1 %2, ore %3-%4")
      .arg(o.giorno)
      .arg(QString::fromLatin1(nomi_mesi[static_cast<std::size_t>(o.mese - 1)]))
      .arg(o.ora - 1, 2, 10, QLatin1Char('0'))
      .arg(o.ora, 2, 10, QLatin1Char('0'));
}

QJsonObject somme_json(const SommeAnno& s);

// The cells of a room with mass at the end of an hour's row: the air, the mass, the ideal need.
void celle_massa(QByteArray& s, const OraAnno& o, const CsvConvention& c) {
  // The row decides by its own con_massa, whereas intestazione_oraria decides by its parameter.
  // The two must agree, or the rows are three cells shorter or longer than the header.
  if (!o.con_massa) return;
  for (const double v : {o.t_aria, o.t_massa, o.fabbisogno}) {
    s += c.delimiter;
    numero(s, v, c);
  }
}

QJsonObject picco_json(const Picco& p) {
  QJsonObject o;
  // A peak that no hour set gives an empty object, so a reader can tell it from a peak of 0.
  if (!p.ora) return o;
  o.insert(QStringLiteral("valore"), p.valore);
  o.insert(QStringLiteral("mese"), p.ora->mese);
  o.insert(QStringLiteral("giorno"), p.ora->giorno);
  // The hour is written by its start, 0 to 23, as in the hourly CSV: the record's hour 15, which
  // runs from 14 to 15, is written as 14.
  o.insert(QStringLiteral("ora"), p.ora->ora - 1);
  return o;
}

// Appends `t` right-aligned in `larghezza` characters.
void a_destra(std::string& s, std::string_view t, std::size_t larghezza) {
  if (t.size() < larghezza) s.append(larghezza - t.size(), ' ');
  s += t;
}

// The year's sums by name, in the order the files write them. The heating coil's two parts come after the
// sums the files wrote before them, so that a column keeps its place in the rooms' CSV; its totals stay.
struct CampoSomma {
  const char* chiave;
  // A plain function pointer, so the entries must be lambdas without captures. The hour counts
  // name double as their return type to convert to this one signature.
  double (*valore)(const SommeAnno&);
};
// The order here is the column order of the rooms' CSV, for both header and cells. A new sum
// belongs at the end, where it moves none of the other sums; the columns of site and mass still
// shift after it.
const CampoSomma campi_somma[] = {
    {"ore_acceso", [](const SommeAnno& m) -> double { return m.ore_acceso; }},
    {"ore_riscaldamento", [](const SommeAnno& m) -> double { return m.ore_riscaldamento; }},
    {"ore_raffrescamento", [](const SommeAnno& m) -> double { return m.ore_raffrescamento; }},
    {"Q_BC_kWh", [](const SommeAnno& m) { return m.Q_BC_kWh; }},
    {"Q_BF_kWh", [](const SommeAnno& m) { return m.Q_BF_kWh; }},
    {"EP_BC_kWh", [](const SommeAnno& m) { return m.EP_BC_kWh; }},
    {"EP_BF_kWh", [](const SommeAnno& m) { return m.EP_BF_kWh; }},
    {"EPill_kWh", [](const SommeAnno& m) { return m.EPill_kWh; }},
    {"EP_kWh", [](const SommeAnno& m) { return m.EP_kWh; }},
    {"ore_oltre_riscaldamento", [](const SommeAnno& m) -> double { return m.ore_oltre_riscaldamento; }},
    {"ore_oltre_raffrescamento", [](const SommeAnno& m) -> double { return m.ore_oltre_raffrescamento; }},
    {"ore_oltre_portata", [](const SommeAnno& m) -> double { return m.ore_oltre_portata; }},
    {"ore_fermate", [](const SommeAnno& m) -> double { return m.ore_fermate; }},
    {"ore_post_riscaldamento", [](const SommeAnno& m) -> double { return m.ore_post_riscaldamento; }},
    {"Q_BC_riscaldamento_kWh", [](const SommeAnno& m) { return m.Q_BC_riscaldamento_kWh; }},
    {"Q_BC_post_riscaldamento_kWh", [](const SommeAnno& m) { return m.Q_BC_post_riscaldamento_kWh; }},
    {"EP_BC_riscaldamento_kWh", [](const SommeAnno& m) { return m.EP_BC_riscaldamento_kWh; }},
    {"EP_BC_post_riscaldamento_kWh", [](const SommeAnno& m) { return m.EP_BC_post_riscaldamento_kWh; }},
    {"ore_mandata_non_raggiungibile",
     [](const SommeAnno& m) -> double { return m.ore_mandata_non_raggiungibile; }},
};

// The columns of the site and the summer design gain in the rooms' years file, after the sums.
constexpr const char* colonne_sito[] = {"altitudine_m", "p_atm_Pa", "origine_altitudine", "rad_sol_est_W",
                                        "origine_rad_sol_est"};

// The sizing of a year: the installed powers, the design flow, the summer design case's solar gain, where it
// came from and, for an hour's, which hour.
void dimensionamento_json(QJsonObject& o, const RisultatoAnno& r) {
  // The powers keep their stored sign here, and the CSV row does the same; the summary turns the
  // sign of the cooling one.
  o.insert(QStringLiteral("pot_inst_neg_kW"), r.dimensionamento.pot_inst_neg);
  o.insert(QStringLiteral("pot_inst_pos_kW"), r.dimensionamento.pot_inst_pos);
  o.insert(QStringLiteral("portata_progetto_kg_s"), r.portata_progetto);
  o.insert(QStringLiteral("rad_sol_est_W"), r.guadagno_estivo.valore);
  o.insert(QStringLiteral("origine_rad_sol_est"), q(origine_guadagno_estivo(r.guadagno_estivo.fonte)));
  // The hour is present only when the gain was taken from one. The gain and its hour are packed as
  // a peak so that the object has the same members as those under "picchi".
  if (r.guadagno_estivo.ora)
    o.insert(QStringLiteral("ora_rad_sol_est"),
             picco_json({r.guadagno_estivo.valore, r.guadagno_estivo.ora}));
}

QJsonObject somme_json(const SommeAnno& s) {
  QJsonObject o;
  for (const CampoSomma& c : campi_somma) {
    const double v = c.valore(s);
    // The prefix alone chooses the JSON type: a key starting with "ore_" is written as an integer,
    // any other as a real. A new count of hours therefore needs that prefix.
    const std::string_view k = c.chiave;
    // The hours are counts, the energies reals.
    if (k.starts_with("ore_")) {
      o.insert(QLatin1String(c.chiave), static_cast<qint64>(v));
    } else {
      o.insert(QLatin1String(c.chiave), v);
    }
  }
  return o;
}

}  // namespace

// Takes 1 to 12 and does not check it: 0 would wrap to a huge index. The view points to a string
// literal, so it stays valid after the call.
std::string_view nome_mese(int mese) {
  return nomi_mesi[static_cast<std::size_t>(mese - 1)];
}

// Gives the file-local quando to the other sources; the mass's summary uses it to word its peaks
// as the other peaks are worded.
QString quando_ora(const OraMeteo& ora) {
  return quando(ora);
}

// The columns of a room's mass in the rooms' years CSV, after the others.
constexpr const char* colonne_massa_stanze[] = {"fabbisogno_ideale_risc_kWh",
                                                "fabbisogno_ideale_raffr_kWh",
                                                "picco_ideale_risc_kW",
                                                "picco_ideale_raffr_kW",
                                                "massa_classe",
                                                "C_m_per_A_f_kJ_m2K",
                                                "A_m_per_A_f",
                                                "sup_pavimento_m2"};

// For JSON this opens the object and its "stanze" array and leaves both open: the rows go inside,
// and fine_anni_stanze must close them. For CSV it is the full header line, with `massa` adding
// the 8 mass columns.
QByteArray intestazione_anni_stanze(bool json, const CsvConvention& c, bool massa) {
  if (json) return "{\n\"program\": \"quorvex-calc\",\n\"version\": \"" QUORVEX_VERSION "\",\n\"stanze\": [";
  QByteArray s = c.byte_order_mark ? "\xEF\xBB\xBF" : "";
  for (const char* k :
       {"riga", "nome", "esito", "pot_inst_neg_kW", "pot_inst_pos_kW", "portata_progetto_kg_s"}) {
    // The first column has no delimiter before it; each later one brings its own, which is also
    // how the rows are built.
    if (std::string_view(k) != "riga") s += c.delimiter;
    s += k;
  }
  for (const CampoSomma& k : campi_somma) {
    s += c.delimiter;
    s += k.chiave;
  }
  // The site comes after the columns the file always had, so that they keep their places.
  for (const char* k : colonne_sito) {
    s += c.delimiter;
    s += k;
  }
  for (const char* k : colonne_massa_stanze) {
    if (!massa) break;
    s += c.delimiter;
    s += k;
  }
  s += "\r\n";
  return s;
}

// One room's row. A null `r` means the year failed, and `messaggio` then takes the place of "ok"
// as the outcome. In CSV the cells must follow the header's order exactly, and `massa` must be the
// value given to the header; in JSON `riga`, `c` and `massa` are not used.
QByteArray riga_anno_stanza(int riga, std::string_view nome, const RisultatoAnno* r,
                            std::string_view messaggio, bool json, const CsvConvention& c, bool massa) {
  if (json) {
    QJsonObject o;
    o.insert(QStringLiteral("nome"), q(nome));
    o.insert(QStringLiteral("esito"), r ? QStringLiteral("ok") : q(messaggio));
    if (r) {
      QJsonObject dimensionamento;
      dimensionamento_json(dimensionamento, *r);
      o.insert(QStringLiteral("dimensionamento"), dimensionamento);
      o.insert(QStringLiteral("altitudine_m"), r->sito.altitudine);
      o.insert(QStringLiteral("p_atm_Pa"), r->sito.p_atm);
      o.insert(QStringLiteral("origine_altitudine"), q(origine_altitudine(r->sito.fonte)));
      QJsonObject anno = somme_json(r->anno);
      // The ideal needs follow the network alone, while the "massa" object needs the inputs too. A
      // room without mass simply lacks these members.
      if (r->rete) {
        aggiungi_fabbisogni_json(anno, r->anno);
        aggiungi_picchi_ideali_json(anno, *r);
        if (r->massa) o.insert(QStringLiteral("massa"), massa_json(*r->massa, *r->rete));
      }
      o.insert(QStringLiteral("anno"), anno);
    }
    // Compact form is a single line without a line end. The row carries no comma either, so the
    // caller has to put the separators between the array's elements.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
  }
  QByteArray s = QByteArray::number(riga);
  const auto cella = [&](std::string_view t) {
    s += c.delimiter;
    append_csv_cell(s, t, c.delimiter);
  };
  const auto valore = [&](double v) {
    s += c.delimiter;
    const std::string t = forma_esatta(v, c.decimal);
    s.append(t.data(), static_cast<qsizetype>(t.size()));
  };
  cella(nome);
  cella(r ? std::string_view("ok") : messaggio);
  if (!r) {
    // Each delimiter opens one empty cell. After the three cells already written, the header still
    // has 3 sizing columns, 19 sums and 5 site columns, so 27 delimiters, or 35 with the 8 of the
    // mass. The sizes come from the tables, but the 3 must be changed by hand if a sizing column
    // is added.
    const std::size_t vuote =
        3 + std::size(campi_somma) + std::size(colonne_sito) + (massa ? std::size(colonne_massa_stanze) : 0);
    s.append(static_cast<qsizetype>(vuote), c.delimiter);
    s += "\r\n";
    return s;
  }
  for (const double v :
       {r->dimensionamento.pot_inst_neg, r->dimensionamento.pot_inst_pos, r->portata_progetto})
    valore(v);
  for (const CampoSomma& k : campi_somma) valore(k.valore(r->anno));
  valore(r->sito.altitudine);
  valore(r->sito.p_atm);
  cella(origine_altitudine(r->sito.fonte));
  valore(r->guadagno_estivo.valore);
  cella(origine_guadagno_estivo(r->guadagno_estivo.fonte));
  // In a list where only some rooms have mass, the header has the mass columns for all of them. A
  // room with mass fills them in the order of colonne_massa_stanze; one without gets 8 empty
  // cells, so every row has the same width.
  if (massa && r->rete && r->massa) {
    valore(r->anno.fabbisogno_risc_kWh);
    valore(r->anno.fabbisogno_raffr_kWh);
    valore(r->picco_fabbisogno_risc.valore / 1000);
    valore(r->picco_fabbisogno_raffr.valore / 1000);
    cella(r->massa->classe);
    valore(r->massa->C_m_per_A_f);
    valore(r->massa->A_m_per_A_f);
    valore(r->massa->A_f);
  } else if (massa) {
    s.append(static_cast<qsizetype>(std::size(colonne_massa_stanze)), c.delimiter);
  }
  s += "\r\n";
  return s;
}

// Closes the array and the object opened by intestazione_anni_stanze. A CSV needs no ending.
QByteArray fine_anni_stanze(bool json) {
  return json ? "\n]\n}\n" : "";
}

// The header has 18 columns, or 21 with mass. aggiungi_riga_oraria writes its cells by position,
// so a column added here needs its cell there, and the run of empty cells for an hour without
// results may need a new length.
QByteArray intestazione_oraria(bool massa, const CsvConvention& c) {
  QByteArray s = c.byte_order_mark ? "\xEF\xBB\xBF" : "";
  s += massa ? "mese,giorno,ora,impianto,taex_C,ur_frac,rad_sol_W,regime,ciclo,portata_tot_kg_s,"
               "carico_sens_W,pot_BC_W,pot_BF_W,EP_BC_W,EP_BF_W,EPill_W,esito,mandata_non_raggiungibile,"
               "t_aria_C,t_massa_C,fabbisogno_W\r\n"
             : "mese,giorno,ora,impianto,taex_C,ur_frac,rad_sol_W,regime,ciclo,portata_tot_kg_s,"
               "carico_sens_W,pot_BC_W,pot_BF_W,EP_BC_W,EP_BF_W,EPill_W,esito,mandata_non_raggiungibile\r\n";
  if (c.delimiter != ',') std::replace(s.begin(), s.end(), ',', c.delimiter);  // no name holds a comma
  return s;
}

// Appends one hour. The first seven cells are common to all outcomes; then an hour that is off or
// failed takes the short path and returns, and a computed one writes its results.
void aggiungi_riga_oraria(QByteArray& s, const OraAnno& o, const CsvConvention& c) {
  const char d = c.delimiter;
  s += QByteArray::number(o.meteo->mese);
  s += d;
  s += QByteArray::number(o.meteo->giorno);
  s += d;
  // The start of the hour, 0 to 23, as in picco_json.
  s += QByteArray::number(o.meteo->ora - 1);
  s += d;
  // Says whether the plant was meant to run, not whether the hour was solved: a failed hour is
  // "acceso" too, and its message stands in the "esito" column.
  s += o.esito == OraAnno::Esito::spento ? "spento" : "acceso";
  s += d;
  numero(s, o.taex, c);
  s += d;
  numero(s, o.urE, c);
  s += d;
  // With the plant off, the solar gain is written only for a room with mass; otherwise the cell
  // stays empty, which is not the same as a gain of 0.
  if (o.esito != OraAnno::Esito::spento || o.con_massa) numero(s, o.rad_sol, c);
  if (o.esito != OraAnno::Esito::ok) {
    // Nine empty cells from regime to EPill need ten delimiters, because the tenth opens the
    // "esito" cell written next.
    s.append(10, d);  // regime ... EPill: nothing was computed
    append_csv_cell(
        s, o.esito == OraAnno::Esito::spento ? std::string_view("spento") : std::string_view(o.messaggio),
        c.delimiter);
    // Opens the empty cell of "mandata_non_raggiungibile", so that the mass cells land under their
    // own titles.
    s += d;
    // A room with mass still has air, mass and need in an hour without plant results, so these
    // cells are written on this path too.
    celle_massa(s, o, c);
    s += "\r\n";
    return;
  }
  s += d;
  s.append(o.regime.data(), static_cast<qsizetype>(o.regime.size()));
  s += d;
  s.append(o.ciclo.data(), static_cast<qsizetype>(o.ciclo.size()));
  for (const double v : {o.portata_tot, o.carico_sens, o.pot_BC, o.pot_BF, o.EP_BC, o.EP_BF, o.EPill}) {
    s += d;
    numero(s, v, c);
  }
  s += d;
  s += "ok";
  s += d;
  s += o.mandata_non_raggiungibile ? "true" : "false";
  celle_massa(s, o, c);
  s += "\r\n";
}

// The whole year as one indented document. It reads d.meteo and d.ingressi without a check, so
// both must be set. Members tied to the mass appear only when the year has a network.
QByteArray anno_json(const DescrizioneAnno& d, const RisultatoAnno& r) {
  const Stazione& st = d.meteo->stazione;
  QJsonObject meteo;
  // Only the file's name goes in, without its folders, so the document does not change with the
  // place the file was read from. The summary shows the path as given.
  meteo.insert(QStringLiteral("file"), QFileInfo(d.file_meteo).fileName());
  meteo.insert(QStringLiteral("citta"), q(st.citta));
  meteo.insert(QStringLiteral("regione"), q(st.regione));
  meteo.insert(QStringLiteral("paese"), q(st.paese));
  meteo.insert(QStringLiteral("fonte"), q(st.fonte));
  meteo.insert(QStringLiteral("wmo"), q(st.wmo));
  meteo.insert(QStringLiteral("latitudine_deg"), st.latitudine);
  meteo.insert(QStringLiteral("longitudine_deg"), st.longitudine);
  meteo.insert(QStringLiteral("fuso_h"), st.fuso);
  meteo.insert(QStringLiteral("altitudine_m"), st.altitudine);
  meteo.insert(QStringLiteral("ore"), static_cast<qint64>(d.meteo->ore.size()));
  meteo.insert(QStringLiteral("ore_irradiazione_mancante"), r.ore_irradiazione_mancante);
  // Written only when there are such hours, so an absent member means 0.
  if (r.ore_irradiazione_impossibile > 0)
    meteo.insert(QStringLiteral("ore_irradiazione_impossibile"), r.ore_irradiazione_impossibile);

  QJsonObject stanza;
  stanza.insert(QStringLiteral("n_occupanti"), d.ingressi->n_occupanti);
  stanza.insert(QStringLiteral("U_medio_W_m2K"), d.ingressi->U_medio);
  stanza.insert(QStringLiteral("sup_disp_m2"), d.ingressi->sup_disp);
  stanza.insert(QStringLiteral("Q_int_W"), d.ingressi->Q_int);
  stanza.insert(QStringLiteral("aperture"), q(d.aperture));

  QJsonObject dimensionamento;
  dimensionamento_json(dimensionamento, r);

  QJsonArray mesi;
  for (std::size_t k = 0; k < 12; ++k) {
    QJsonObject m = somme_json(r.mesi[k]);
    // Months are numbered from 1 here, the array from 0.
    m.insert(QStringLiteral("mese"), static_cast<int>(k + 1));
    if (r.rete) aggiungi_fabbisogni_json(m, r.mesi[k]);
    mesi.append(m);
  }
  QJsonObject picchi;
  picchi.insert(QStringLiteral("pot_BC_W"), picco_json(r.picco_BC));
  picchi.insert(QStringLiteral("pot_BF_W"), picco_json(r.picco_BF));
  picchi.insert(QStringLiteral("portata_tot_kg_s"), picco_json(r.picco_portata));
  picchi.insert(QStringLiteral("portata_tot_mandata_non_raggiungibile_kg_s"),
                picco_json(r.picco_portata_non_raggiungibile));

  // QJsonObject keeps its members sorted by key, so the order of the inserts does not show in the
  // document, and a later insert with the same key replaces the earlier value.
  QJsonObject o;
  o.insert(QStringLiteral("program"), QStringLiteral("quorvex-calc"));
  o.insert(QStringLiteral("version"), QStringLiteral(QUORVEX_VERSION));
  o.insert(QStringLiteral("meteo"), meteo);
  o.insert(QStringLiteral("altitudine_m"), r.sito.altitudine);
  o.insert(QStringLiteral("p_atm_Pa"), r.sito.p_atm);
  o.insert(QStringLiteral("origine_altitudine"), q(origine_altitudine(r.sito.fonte)));
  QJsonObject progetto = progetto_json(r.base);
  if (!d.file_progetto.isEmpty())
    progetto.insert(QStringLiteral("file"), QFileInfo(d.file_progetto).fileName());
  o.insert(QStringLiteral("progetto"), progetto);
  o.insert(QStringLiteral("input"), stanza);
  o.insert(QStringLiteral("dimensionamento"), dimensionamento);
  o.insert(QStringLiteral("mesi"), mesi);
  QJsonObject anno = somme_json(r.anno);
  if (r.rete) {
    aggiungi_fabbisogni_json(anno, r.anno);
    aggiungi_picchi_ideali_json(anno, r);
    // These peaks stay in W with their hour, while the ones just added to "anno" are in kW without
    // it: 4500 W is 4500 here and 4.5 there.
    picchi.insert(QStringLiteral("fabbisogno_ideale_risc_W"), picco_json(r.picco_fabbisogno_risc));
    picchi.insert(QStringLiteral("fabbisogno_ideale_raffr_W"), picco_json(r.picco_fabbisogno_raffr));
    if (r.massa) o.insert(QStringLiteral("massa"), massa_json(*r.massa, *r.rete));
  }
  o.insert(QStringLiteral("anno"), anno);
  o.insert(QStringLiteral("picchi"), picchi);
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The columns of the month table, each with its title, its decimals and how to read its value; -1
// decimals marks a count of hours. The array is static, so the span stays valid after the return.
// The summary uses the title's length as the column's width, and counts it in bytes, so titles
// should stay ASCII.
std::span<const ColonnaMese> colonne_mesi() {
  static const ColonnaMese colonne[] = {
      {"acceso [h]", -1, [](const SommeAnno& m) -> double { return m.ore_acceso; }},
      {"risc. [h]", -1, [](const SommeAnno& m) -> double { return m.ore_riscaldamento; }},
      {"post-risc. [h]", -1, [](const SommeAnno& m) -> double { return m.ore_post_riscaldamento; }},
      {"raffr. [h]", -1, [](const SommeAnno& m) -> double { return m.ore_raffrescamento; }},
      {"Q_BC risc. [kWh]", 1, [](const SommeAnno& m) { return m.Q_BC_riscaldamento_kWh; }},
      {"Q_BC post-risc. [kWh]", 1, [](const SommeAnno& m) { return m.Q_BC_post_riscaldamento_kWh; }},
      {"Q_BF [kWh]", 1, [](const SommeAnno& m) { return m.Q_BF_kWh; }},
      {"EP_BC risc. [kWh]", 1, [](const SommeAnno& m) { return m.EP_BC_riscaldamento_kWh; }},
      {"EP_BC post-risc. [kWh]", 1, [](const SommeAnno& m) { return m.EP_BC_post_riscaldamento_kWh; }},
      {"EP_BF [kWh]", 1, [](const SommeAnno& m) { return m.EP_BF_kWh; }},
      {"EPill [kWh]", 1, [](const SommeAnno& m) { return m.EPill_kWh; }},
      {"EP [kWh]", 1, [](const SommeAnno& m) { return m.EP_kWh; }},
      {"oltre risc. [h]", -1, [](const SommeAnno& m) -> double { return m.ore_oltre_riscaldamento; }},
      {"oltre raffr. [h]", -1, [](const SommeAnno& m) -> double { return m.ore_oltre_raffrescamento; }},
      {"oltre portata [h]", -1, [](const SommeAnno& m) -> double { return m.ore_oltre_portata; }},
      {"fermate [h]", -1, [](const SommeAnno& m) -> double { return m.ore_fermate; }},
  };
  return colonne;
}

QString testo_colonna(const ColonnaMese& c, const SommeAnno& m, const std::string& decimale) {
  const double v = c.valore(m);
  // Negative decimals choose the integer form, where the decimal mark plays no part.
  return QString::fromStdString(c.decimali < 0 ? forma_intera(static_cast<std::int64_t>(v))
                                               : forma_fissa(v, c.decimali, decimale));
}

QString luogo_anno(const Stazione& st, const std::string& decimale) {
  // The sign becomes a letter: -33.87 gives "33.87 S" as a latitude, and as a longitude it would
  // end in W. Zero counts as N or E.
  const auto gradi = [&decimale](double v, char piu, char meno) {
    return QString::fromStdString(forma_fissa(v < 0 ? -v : v, 2, decimale)) + QLatin1Char(' ') +
           QLatin1Char(v < 0 ? meno : piu);
  };
  return QStringLiteral("%1, %2, %3 (%4, WMO %5), %6, %7, UTC%8%9, %10 m")
      .arg(q(st.citta), q(st.regione), q(st.paese), q(st.fonte), q(st.wmo), gradi(st.latitudine, 'N', 'S'),
           gradi(st.longitudine, 'E', 'W'), QLatin1String(st.fuso < 0 ? "" : "+"),
           QString::fromStdString(forma_esatta(st.fuso, decimale)))
      .arg(QString::fromStdString(forma_esatta(st.altitudine, decimale)));
}

QString sito_anno(const SitoAnno& sito, const std::string& decimale) {
  return QStringLiteral("altitudine %1 m (%2), pressione atmosferica %3 Pa")
      .arg(QString::fromStdString(forma_esatta(sito.altitudine, decimale)),
           sito.fonte == FonteAltitudine::file_meteo ? QStringLiteral("dal file meteo")
                                                     : QStringLiteral("dalla base di progetto"),
           QString::fromStdString(forma_fissa(sito.p_atm, 0, decimale)));
}

// The fixed key for JSON and CSV, kept apart from the Italian wording so that the sentence can
// change without breaking those who read the files.
std::string_view origine_altitudine(FonteAltitudine f) {
  return f == FonteAltitudine::file_meteo ? "file_meteo" : "base_di_progetto";
}

// The two sources based on hours need g.ora to be set, as it is dereferenced unchecked; the other
// two do not read it.
QString fonte_guadagno_estivo(const GuadagnoEstivo& g) {
  switch (g.fonte) {
    case FonteGuadagnoEstivo::base:
      return QStringLiteral("dalla base di progetto");
    case FonteGuadagnoEstivo::predefinito:
      return QStringLiteral("predefinito");
    case FonteGuadagnoEstivo::ore_estive:
      return QStringLiteral("massimo delle ore estive, %1").arg(quando(*g.ora));
    case FonteGuadagnoEstivo::ore_accese:
      return QStringLiteral("massimo delle ore con l'impianto acceso (nessuna estiva), %1")
          .arg(quando(*g.ora));
  }
  // Reached only by a value outside the four cases. There is no default case, so a compiler that
  // checks switches can point out an enumerator added later.
  return {};
}

QString guadagno_estivo_anno(const GuadagnoEstivo& g, const std::string& decimale) {
  return QStringLiteral("%1 W, %2")
      .arg(QString::fromStdString(forma_fissa(g.valore, 1, decimale)), fonte_guadagno_estivo(g));
}

// The key counterpart of fonte_guadagno_estivo, shared by the JSON and the rooms' CSV. It leaves
// out the hour, which only the JSON carries, in its own member.
std::string_view origine_guadagno_estivo(FonteGuadagnoEstivo f) {
  switch (f) {
    case FonteGuadagnoEstivo::base:
      return "base_di_progetto";
    case FonteGuadagnoEstivo::predefinito:
      return "predefinito";
    case FonteGuadagnoEstivo::ore_estive:
      return "ore_estive";
    case FonteGuadagnoEstivo::ore_accese:
      return "ore_accese";
  }
  return "";
}

QString irradiazione_mancante_anno(const RisultatoAnno& r) {
  QString t = QStringLiteral("irradiazione mancante in %1 ore").arg(r.ore_irradiazione_mancante);
  // The count of impossible hours is added in brackets only when it is above 0, the same rule as
  // in the JSON.
  if (r.ore_irradiazione_impossibile > 0)
    t += QStringLiteral(" (%1 oltre quanto il cielo pu\u00F2 dare nell'ora)")
             .arg(r.ore_irradiazione_impossibile);
  return t;
}

// Continuous running still shows the day's hours, because the night counts as outside them. The
// inner text is complete before the outer arg call, which fills %1 and %2 in one pass.
QString funzionamento_anno(const Progetto& b) {
  return QStringLiteral("%1; giorni attivi: %2")
      .arg(b.funzionamento == Funzionamento::continuo
               ? QStringLiteral("continuo (giorno %1-%2, notte fuori)").arg(b.ora_inizio).arg(b.ora_fine)
               : QStringLiteral("giorno, ore %1-%2").arg(b.ora_inizio).arg(b.ora_fine),
           QString::fromStdString(elenco_giorni(b.giorni_attivi)));
}

// The text summary: the inputs and sizing first, then the month table, then the peaks, and last
// the mass's part. d.meteo and d.base are dereferenced unchecked, so both must be set.
std::string sommario_anno(const DescrizioneAnno& d, const RisultatoAnno& r) {
  const Stazione& st = d.meteo->stazione;
  std::string s;
  const auto riga = [&s](const QString& t) {
    s += t.toStdString();
    s += '\n';
  };
  riga(QStringLiteral("Anno tipo: %1").arg(luogo_anno(st)));
  riga(QStringLiteral("File meteo: %1, %2 ore; %3")
           .arg(escape_controls(d.file_meteo))
           .arg(d.meteo->ore.size())
           .arg(irradiazione_mancante_anno(r)));
  riga(
      QStringLiteral("Base di progetto: %1")
          .arg(d.file_progetto.isEmpty() ? QStringLiteral("predefinita") : escape_controls(d.file_progetto)));
  if (!d.progetto_da_meteo.isEmpty()) riga(QStringLiteral("Dal file meteo: %1").arg(d.progetto_da_meteo));
  riga(QStringLiteral("Sito: %1").arg(sito_anno(r.sito)));
  riga(QStringLiteral("Funzionamento: %1").arg(funzionamento_anno(*d.base)));
  riga(d.aperture.empty()
           ? QStringLiteral(
                 "Aperture: nessuna, nessun guadagno solare nell'anno (il campo rad-sol non vale per "
                 "l'anno)")
           : QStringLiteral("Aperture: %1").arg(q(d.aperture)));
  riga(QStringLiteral("Guadagno solare del caso estivo di progetto: %1")
           .arg(guadagno_estivo_anno(r.guadagno_estivo)));
  // The cooling power is printed with its sign turned, so a stored -3.5 reads 3.500; the JSON and
  // the rooms' CSV keep the stored sign.
  riga(QStringLiteral(
           "Potenza installata: riscaldamento %1 kW, raffrescamento %2 kW; portata di progetto %3 kg/s")
           .arg(QString::fromStdString(forma_fissa(r.dimensionamento.pot_inst_pos, 3)),
                QString::fromStdString(forma_fissa(-r.dimensionamento.pot_inst_neg, 3)),
                QString::fromStdString(forma_fissa(r.portata_progetto, 4))));
  s += '\n';

  s += "mese";
  for (const ColonnaMese& c : colonne_mesi()) {
    s += "  ";
    s += c.titolo;
  }
  s += '\n';
  const auto linea = [&](std::string_view nome, const SommeAnno& m) {
    s += nome;
    // The names must have at most 4 characters, the width of "mese" and "anno": the subtraction is
    // unsigned, and a longer name would wrap to a huge count. "gen" gets one space.
    s.append(4 - nome.size(), ' ');
    for (const ColonnaMese& c : colonne_mesi()) {
      s += "  ";
      // Right-aligned under its title: "acceso [h]" has 10 characters, so "744" gets 7 spaces
      // before it.
      a_destra(s, testo_colonna(c, m).toStdString(), std::string_view(c.titolo).size());
    }
    s += '\n';
  };
  for (std::size_t k = 0; k < 12; ++k) linea(nomi_mesi[k], r.mesi[k]);
  linea("anno", r.anno);
  s += '\n';

  // `scala` takes the stored value to the printed unit: 1e-3 for W to kW, so 3200 reads 3.200, and
  // 1 for the flows, already in kg/s. A peak without an hour says so instead of printing a 0 that
  // would look like a result.
  const auto picco = [&](const char* nome, const Picco& p, double scala, int decimali, const char* unita) {
    if (!p.ora) {
      riga(QStringLiteral("%1: nessuna ora").arg(QLatin1String(nome)));
      return;
    }
    riga(QStringLiteral("%1: %2 %3, %4")
             .arg(QLatin1String(nome), QString::fromStdString(forma_fissa(p.valore * scala, decimali)),
                  QLatin1String(unita), quando(*p.ora)));
  };
  picco("Picco della batteria calda", r.picco_BC, 1e-3, 3, "kW");
  picco("Picco della batteria fredda", r.picco_BF, 1e-3, 3, "kW sottratti");
  picco("Portata di mandata massima", r.picco_portata, 1, 4, "kg/s");
  // Only a year with at least one such hour gets this line. The count comes from the year's sums,
  // the flow and its hour from the peak.
  if (const Picco& p = r.picco_portata_non_raggiungibile; p.ora)
    riga(QStringLiteral(
             "Ore con la mandata non raggiungibile: %1 (ciclo invernale: l'aria esterna non basta a portare "
             "via "
             "il vapore degli occupanti senza deumidificare, e la portata cresce quanto pi\u00F9 \u00E8 "
             "umida); la loro portata arriva a %2 kg/s, %3")
             .arg(r.anno.ore_mandata_non_raggiungibile)
             .arg(QString::fromStdString(forma_fissa(p.valore, 4)), quando(*p.ora)));
  if (r.rete) {
    s += '\n';
    // This text brings its own line ends, so it is appended directly and not through riga, which
    // would add one more.
    s += sommario_massa(r);
  }
  return s;
}

}  // namespace quorvex
