// What a year of hours writes: the hourly table (CSV), the year as JSON, and the summary quorvex-calc prints.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/calculation/campi.h"
#include "core/calculation/progetto.h"
#include "core/year/anno.h"
#include "core/year/meteo.h"
#include "files/results_out.h"

namespace quorvex {

// What the outputs say of the year besides its results: where the weather came from, the basis and the room.
struct DescrizioneAnno {
  QString file_meteo;  // the weather file as named
  const AnnoMeteo* meteo = nullptr;
  const Progetto* base = nullptr;
  QString file_progetto;      // the design file, empty for the built-in basis
  QString progetto_da_meteo;  // what --design-from-weather took, empty when not asked
  const Ingressi* ingressi = nullptr;
  std::string aperture;  // the apertures as typed
  // The basis keys whose values --design-from-weather took ("ur_prog_est_frac" ...).
  std::vector<std::string> chiavi_da_meteo;
};

// The short Italian name of month `mese` (1 ... 12): "gen" ... "dic".
std::string_view nome_mese(int mese);

// The hour of a weather record as the summary names it: its day and the hour that ends at H,
// "17 apr, ore 11-12".
QString quando_ora(const OraMeteo& ora);

// The place of a weather station as the summary names it: "Venezia-Tessera, -, ITA (IGDG, WMO 161050),
// 45.50 N, 12.33 E, UTC+1, 10 m", its numbers with `decimale` as the decimal symbol.
QString luogo_anno(const Stazione& st, const std::string& decimale = ".");

// The hours of a year without their irradiation as the summary says them: "irradiazione mancante in 3 ore",
// followed by "(2 oltre quanto il cielo può dare nell'ora)" when some of them held more than the sky can give
// at the hour's sun.
QString irradiazione_mancante_anno(const RisultatoAnno& r);

// The plant's schedule of a basis as the summary says it: "giorno, ore 8-20; giorni attivi: tutti".
QString funzionamento_anno(const Progetto& b);

// The site of a year as the summary says it, its numbers with `decimale` as the decimal symbol:
// "altitudine 1650 m (dal file meteo), pressione atmosferica 83011 Pa" ("dalla base di progetto" where the
// basis gave it).
QString sito_anno(const SitoAnno& sito, const std::string& decimale = ".");

// Where the altitude of a year came from, as the files write it: "base_di_progetto" or "file_meteo".
std::string_view origine_altitudine(FonteAltitudine f);

// The solar gain of a year's summer design case as the summary says it, its numbers with `decimale` as the
// decimal symbol: "1633.2 W, massimo delle ore estive, 17 lug, ore 13-14" (the largest hourly gain through
// the apertures), "300.0 W, dalla base di progetto", "300.0 W, predefinito".
QString guadagno_estivo_anno(const GuadagnoEstivo& g, const std::string& decimale = ".");
// The same without its value: where it came from.
QString fonte_guadagno_estivo(const GuadagnoEstivo& g);

// Where it came from, as the files write it: "base_di_progetto", "predefinito", "ore_estive" or "ore_accese".
std::string_view origine_guadagno_estivo(FonteGuadagnoEstivo f);

// The columns of a month's line (and the year's) in the summary, in order: the heading, the decimals of
// the value (-1 for a count of hours) and the value.
struct ColonnaMese {
  const char* titolo;
  int decimali;
  double (*valore)(const SommeAnno&);
};
std::span<const ColonnaMese> colonne_mesi();
// A column's value as its cell shows it.
QString testo_colonna(const ColonnaMese& c, const SommeAnno& m, const std::string& decimale = ".");

// The hourly table: the header, then one row per hour of the file, CR LF. Columns mese, giorno, ora (the
// calculation's hour, 0 ... 23: the weather file's hour minus one), impianto (acceso, spento), taex_C,
// ur_frac, rad_sol_W, regime, ciclo, portata_tot_kg_s, carico_sens_W, pot_BC_W, pot_BF_W, EP_BC_W, EP_BF_W,
// EPill_W, esito (ok, spento, or the stop's message), mandata_non_raggiungibile; with `massa` (a room with
// thermal mass) also t_aria_C, t_massa_C (the mass at the hour's end) and fabbisogno_W (the ideal need,
// + heating, - cooling) of every hour. Numbers in the shortest form that reads back as the same double, the
// powers with the system's signs; a cell is empty where nothing was computed.
// In the convention `c` (its delimiter, decimal mark and byte-order mark), CR LF line ends either way.
QByteArray intestazione_oraria(bool massa = false, const CsvConvention& c = {});
void aggiungi_riga_oraria(QByteArray& s, const OraAnno& ora, const CsvConvention& c = {});

// The year as one JSON object: the weather file and its station, the site the year ran at ("altitudine_m",
// "p_atm_Pa", "origine_altitudine"), the basis as the year used it, the room, the sizing, the twelve months
// and the year (the quantities of the summary, units in the key names) and the peaks with their date and
// hour.
QByteArray anno_json(const DescrizioneAnno& d, const RisultatoAnno& r);

// The result file of the rooms' years (--rooms with --weather and --out): per room "nome", "esito" ("ok" or
// the stop before its hours), the sizing (pot_inst_neg_kW, pot_inst_pos_kW, portata_progetto_kg_s), the site
// (altitudine_m, p_atm_Pa, origine_altitudine) and the year's sums. CSV: a header, a row per room, CR LF;
// JSON: {"program", "version", "stanze": [...]}, the rooms joined by ",\n". A room's row or object is made
// apart, on the thread that ran its year. The CSV's first column is "riga", the rooms file's line, and it
// follows the rooms file's convention.
// With `massa` (a rooms file with the mass's columns) the CSV adds the columns of colonne_massa_stanze after
// the others, empty for a room without mass; a JSON room with mass adds its ideal needs to "anno" and its
// "massa" object.
QByteArray intestazione_anni_stanze(bool json, const CsvConvention& c = {}, bool massa = false);
QByteArray riga_anno_stanza(int riga, std::string_view nome, const RisultatoAnno* r,
                            std::string_view messaggio, bool json, const CsvConvention& c = {},
                            bool massa = false);
QByteArray fine_anni_stanze(bool json);

// The summary: the weather file's place and coordinates, the basis, the site's altitude and pressure and
// where the altitude came from, the installed powers, a line per month and the year's line, then the peaks
// with their date and hour. Lines end in "\n".
std::string sommario_anno(const DescrizioneAnno& d, const RisultatoAnno& r);

}  // namespace quorvex
