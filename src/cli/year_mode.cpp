// quorvex-calc --weather: a year of hours, for one room or for every room of a rooms file.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/modes.h"
#include "cli/options_massa.h"
#include "cli/shard.h"
#include "cli/table_text.h"
#include "core/calculation/sequenza.h"
#include "core/moist_air/moist_air.h"
#include "core/report/calc_error.h"
#include "core/report/number_forms.h"
#include "core/report/visible_text.h"
#include "core/runner/ordered_runner.h"
#include "core/year/anno.h"
#include "core/year/aperture.h"
#include "core/year/progetto_ore.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/input_file.h"
#include "files/massa_testi.h"
#include "files/results_out.h"
#include "files/rooms_csv.h"
#include "files/standard_descriptors.h"
#include "files/weather.h"
#include "files/year_out.h"
#include "paint/year_pictures.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace quorvex::cli {

namespace {

using LD = long double;

// Whether the design file gave the key `chiave` (`date`: the keys it gave).
bool tra_le_date(const std::vector<std::string>& date, std::string_view chiave) {
  return std::find(date.begin(), date.end(), chiave) != date.end();
}

// The design conditions of a weather file without DESIGN CONDITIONS, from its hours (progetto_dalle_ore), in
// the basis where the --design file did not give the key. Returns what was taken, for the summary; nothing
// with `errore` set for a summer design humidity outside (0, 1] (the hours at or above the summer design
// temperature all dry).
std::optional<QString> progetto_dalle_ore_del_file(const AnnoMeteo& meteo,
                                                   const std::vector<std::string>& date, Progetto& base,
                                                   QString* errore) {
  const auto data = [&date](std::string_view chiave) { return tra_le_date(date, chiave); };
  const std::optional<ProgettoDalleOre> p = progetto_dalle_ore(meteo.ore);
  if (!p) {
    *errore = QStringLiteral("--design-from-weather: the weather file has no hours");
    return std::nullopt;
  }
  const auto n = [](double v) { return QString::fromStdString(forma_esatta(v)); };
  QStringList prese;
  if (!data("t_prog_inv_C")) {
    base.t_prog_inv = p->t_inv;
    prese << QStringLiteral("t_prog_inv_C %1 (lo 0.4 % delle ore \u00E8 sotto)").arg(n(p->t_inv));
  }
  if (!data("t_prog_est_C")) {
    base.t_prog_est = p->t_est;
    prese << QStringLiteral("t_prog_est_C %1 (lo 0.4 % delle ore \u00E8 sopra)").arg(n(p->t_est));
  }
  if (!data("ur_prog_est_frac")) {
    if (!(p->ur_est > 0 && p->ur_est <= 1)) {
      *errore = QStringLiteral(
                    "--design-from-weather: the %1 hours from %2 \u00B0C up have a mean relative humidity "
                    "of %3, outside (0, 1]")
                    .arg(p->ore_calde)
                    .arg(n(p->t_est), n(p->ur_est));
      return std::nullopt;
    }
    base.ur_prog_est = p->ur_est;
    prese << QStringLiteral("ur_prog_est_frac %1 (media delle %2 ore da %3 \u00B0C in su)")
                 .arg(QString::fromStdString(forma_fissa(p->ur_est, 4)))
                 .arg(p->ore_calde)
                 .arg(n(p->t_est));
  }
  if (prese.isEmpty()) return QStringLiteral("nulla: --design d\u00E0 ogni chiave");
  return QStringLiteral("ricavate dalle %1 ore (il file non d\u00E0 condizioni di progetto): %2")
      .arg(p->ore)
      .arg(prese.join(QStringLiteral(", ")));
}

// The design conditions of the weather file in the basis, where the --design file did not give the key:
// the winter design temperature is the heating 99.6 % dry bulb, the summer one the cooling 0.4 % dry bulb,
// and the summer design humidity that of the 0.4 % dry bulb with its mean coincident wet bulb (the
// psychrometric relation at the atmospheric pressure p_atm [Pa] of the year's site, sito_dell_anno). Returns
// what was taken, for the summary; nothing with `errore` set when they cannot be taken. A file without design
// conditions gives them from its hours.
std::optional<QString> progetto_da_meteo(const AnnoMeteo& meteo, const std::vector<std::string>& date,
                                         double p_atm, Progetto& base, QString* errore) {
  if (!meteo.progetto) return progetto_dalle_ore_del_file(meteo, date, base, errore);
  const CondizioniProgettoMeteo& c = *meteo.progetto;
  const auto data = [&date](std::string_view chiave) { return tra_le_date(date, chiave); };
  QStringList prese;
  if (!data("t_prog_inv_C")) {
    base.t_prog_inv = c.t_inv_996;
    prese << QStringLiteral("t_prog_inv_C %1 (riscaldamento 99.6 %)")
                 .arg(QString::fromStdString(forma_esatta(c.t_inv_996)));
  }
  if (!data("t_prog_est_C")) {
    base.t_prog_est = c.t_est_04;
    prese << QStringLiteral("t_prog_est_C %1 (raffrescamento 0.4 %)")
                 .arg(QString::fromStdString(forma_esatta(c.t_est_04)));
  }
  if (!data("ur_prog_est_frac")) {
    const double t = c.t_est_04, t_w = c.t_bu_04;
    try {
      const double x_s = x_ur(t_w, 1, p_atm);
      const double x =
          ((2501 - 2.326L * t_w) * x_s - 1.006L * (LD{t} - t_w)) / (2501 + 1.86L * t - 4.186L * t_w);
      const double ur = LD{p_atm} * x / (0.622L + x) / ps(t);
      if (!(ur > 0 && ur <= 1)) {
        *errore = QStringLiteral(
                      "--design-from-weather: the design wet bulb %1 \u00B0C at %2 \u00B0C gives a relative "
                      "humidity of %3, outside (0, 1]")
                      .arg(QString::fromStdString(forma_esatta(t_w)), QString::fromStdString(forma_esatta(t)),
                           QString::fromStdString(forma_esatta(ur)));
        return std::nullopt;
      }
      base.ur_prog_est = ur;
      prese << QStringLiteral("ur_prog_est_frac %1 (da %2 \u00B0C e bulbo umido %3 \u00B0C)")
                   .arg(QString::fromStdString(forma_fissa(ur, 4)), QString::fromStdString(forma_esatta(t)),
                        QString::fromStdString(forma_esatta(t_w)));
    } catch (const CalcError& e) {
      *errore = QStringLiteral("--design-from-weather: %1").arg(QString::fromUtf8(e.what()));
      return std::nullopt;
    }
  }
  return prese.isEmpty() ? QStringLiteral("nulla: --design d\u00E0 ogni chiave")
                         : prese.join(QStringLiteral(", "));
}

// The stop of a room's year before its hours: a refused field after its option (or column), else the
// message.
QString messaggio_di_campo(const ErroreCampo& e, bool colonna) {
  const QString m = QString::fromUtf8(e.what());
  if (e.campo() < 0 || e.campo() >= static_cast<int>(std::size(campi_descritti))) return m;
  return QStringLiteral("%1%2: %3")
      .arg(QLatin1String(colonna ? "" : "--"),
           QLatin1String(campi_descritti[static_cast<std::size_t>(e.campo())].opzione), m);
}

// Whether the year can form the room's network; else says why, before the year runs.
bool massa_accettata(const Massa& massa, const Ingressi& ingressi, const Progetto& base) {
  try {
    rete_della_stanza(massa, ingressi, base);
    return true;
  } catch (const CalcError& e) {
    report_error(QStringLiteral("--massa: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

}  // namespace

int esegui_anno(const Argomenti& a) {
  RunInputs ingressi;
  ingressi.add(a.weather, QStringLiteral("the weather file"));
  if (a.design) ingressi.add(*a.design, QStringLiteral("the design file"));
  if (output_over_input(ingressi, {{"--hourly", a.hourly},
                                   {"--results", a.results},
                                   {"--report", a.report},
                                   {"--year-png", a.year_png},
                                   {"--year-svg", a.year_svg},
                                   {"--sheet", a.sheet}}) ||
      outputs_one_file({{"--hourly", a.hourly},
                        {"--results", a.results},
                        {"--report", a.report},
                        {"--year-png", a.year_png},
                        {"--year-svg", a.year_svg},
                        {"--sheet", a.sheet}}))
    return exit_usage;
  QString problema;
  const std::optional<AnnoMeteo> meteo = leggi_meteo(a.weather, &problema);
  if (!meteo) {
    report_error(problema);
    return exit_usage;
  }
  Progetto base = a.base;
  // The site first: a weather file whose elevation the year cannot take is refused before anything runs.
  SitoAnno sito;
  try {
    sito = sito_dell_anno(base, meteo->stazione);
  } catch (const CalcError& e) {
    report_error(QStringLiteral("%1: %2").arg(a.weather, QString::fromUtf8(e.what())));
    return exit_usage;
  }
  QString da_meteo;
  if (a.design_from_weather) {
    const std::optional<QString> prese =
        progetto_da_meteo(*meteo, a.chiavi_design, sito.p_atm, base, &problema);
    if (!prese) {
      report_error(problema);
      return exit_usage;
    }
    da_meteo = *prese;
  }
  std::string errore_aperture;
  const std::optional<std::vector<Apertura>> aperture =
      leggi_aperture(a.campi.aperture, a.separatori, &errore_aperture);
  if (!aperture) {
    report_error(QStringLiteral("--%1").arg(QString::fromStdString(visible_text(errore_aperture))));
    return exit_usage;
  }

  // The report of the year: kept only when asked for; otherwise nothing is even formatted.
  StringSink testo_rapporto;
  DiscardSink scarta;
  Output out(a.report.isEmpty() ? static_cast<OutputSink&>(scarta)
                                : static_cast<OutputSink&>(testo_rapporto));
  RichiestaAnno r;
  r.meteo = &*meteo;
  r.base = base;
  r.aperture = *aperture;
  r.W = a.W;
  r.H = a.H;
  r.massa = a.massa_stanza;
  QByteArray orario = a.hourly.isEmpty() ? QByteArray() : intestazione_oraria(r.massa.has_value());
  // The hours the pictures are drawn from, kept only for a picture or the sheet that holds them.
  const bool figure = !a.year_png.isEmpty() || !a.year_svg.isEmpty() || !a.sheet.isEmpty();
  OreAnno ore;
  if (figure) ore.ore.reserve(meteo->ore.size());
  std::int32_t fermate = 0;
  std::optional<RisultatoAnno> risultato;
  try {
    r.ingressi = leggi_ingressi(a.campi, a.separatori, base, out, false);
    if (r.massa && !massa_accettata(*r.massa, r.ingressi, base)) return exit_usage;
    risultato = esegui_anno(r, out, [&](const OraAnno& o) {
      if (o.esito == OraAnno::Esito::fermo) ++fermate;
      if (!a.hourly.isEmpty()) aggiungi_riga_oraria(orario, o);
      if (figure) ore.aggiungi(o);
    });
  } catch (const ErroreCampo& e) {
    report_error(messaggio_di_campo(e, false));
    return exit_error;
  } catch (const CalcError& e) {
    report_error(QStringLiteral("the design cases stopped: %1").arg(QString::fromUtf8(e.what())));
    return exit_error;
  }

  DescrizioneAnno d;
  d.file_meteo = a.weather;
  d.meteo = &*meteo;
  d.base = &base;
  if (a.design) d.file_progetto = *a.design;
  d.progetto_da_meteo = da_meteo;
  if (a.design_from_weather) {
    for (const char* k : {"t_prog_inv_C", "t_prog_est_C", "ur_prog_est_frac"}) {
      if (!tra_le_date(a.chiavi_design, k)) d.chiavi_da_meteo.emplace_back(k);
    }
  }
  d.ingressi = &r.ingressi;
  d.aperture = a.campi.aperture;

  int status = exit_ok;
  StandardOutputSink stdout_sink;
  if (!write_standard_output(stdout_sink, "the summary", sommario_anno(d, *risultato))) {
    // Files go out only beside a whole summary, as in every mode.
    if (!a.hourly.isEmpty() || !a.results.isEmpty() || !a.report.isEmpty() || !a.year_png.isEmpty() ||
        !a.year_svg.isEmpty() || !a.sheet.isEmpty())
      report_error(no_output_without_report());
    return exit_error;
  }
  const auto scrivi = [&](const QString& file, const QByteArray& dati) {
    if (file.isEmpty()) return;
    QString motivo;
    if (!write_whole_file(file, dati, &motivo)) {
      report_error(QStringLiteral("cannot write %1: %2").arg(file, motivo));
      status = exit_error;
    }
  };
  scrivi(a.hourly, orario);
  if (!a.results.isEmpty()) scrivi(a.results, anno_json(d, *risultato));
  if (!a.report.isEmpty()) scrivi(a.report, QByteArray::fromStdString(testo_rapporto.text));
  const FigureAnno disegno{&*risultato, &ore, a.separatori.decimal};
  for (const auto& [file, formato] : {std::pair{&a.year_png, "png"}, std::pair{&a.year_svg, "svg"}}) {
    if (!file->isEmpty() && !salva_figure_anno(*file, formato, disegno, &problema)) {
      report_error(problema);
      status = exit_error;
    }
  }
  if (!a.sheet.isEmpty()) {
    const IntestazioneFoglio intestazione{a.project_name,
                                          a.room_name,
                                          a.author,
                                          QStringLiteral(QUORVEX_VERSION),
                                          a.design.value_or(QString()),
                                          data_della_corsa(),
                                          false};
    if (!salva_foglio(a.sheet, componi_foglio_anno(intestazione, d, *risultato, ore, a.separatori.decimal),
                      &problema)) {
      report_error(problema);
      status = exit_error;
    }
  }
  if (fermate > 0) {
    report_error(QStringLiteral("%1 of %2 hours stopped; the hourly table names each one")
                     .arg(fermate)
                     .arg(meteo->ore.size()));
    status = exit_error;
  }
  return status;
}

}  // namespace quorvex::cli

namespace quorvex::cli {

namespace {

// One room's year as the calling thread takes it: its table line, its result row, a file that failed.
struct AnnoStanza {
  bool concluso = false;  // the design cases ran and every hour was tried
  int linea = 0;          // the room's line in the rooms file
  std::string nome;       // its name, when it stopped
  std::int32_t ore_fermate = 0;
  std::string riga;
  QByteArray uscita;
  QString problema;
  std::string messaggio;  // the stop before the hours
  SommeAnno anno;
  double pot_inst_pos = 0, pot_inst_neg = 0, portata_progetto = 0;
  bool con_massa = false;  // the room's year had a mass
  // What the pictures of the year are drawn from, on the calling thread (Qt Charts lives in Qt Widgets):
  // kept only when they are asked for, and only until the room is delivered.
  std::optional<RisultatoAnno> risultato;
  OreAnno ore;
  QString nome_file;  // the room's name made safe, for its own files
};

// One room's year to run: its row, its basis and the name of its hourly table.
struct VoceAnno {
  Stanza stanza;
  const Progetto* base = nullptr;
  QString nome_file;
};

// The rooms' table of a weather year: a line per room with its installed powers, its design flow and its
// year's primary energy (the heating coil's as heating and post-heating), and the totals.
struct ColonnaAnno {
  const char* titolo;
  int decimali;
  double (*valore)(const AnnoStanza&);
};
constexpr ColonnaAnno colonne_anno[] = {
    {"pot_inst_pos [kW]", 3, [](const AnnoStanza& e) { return e.pot_inst_pos; }},
    {"pot_inst_neg [kW]", 3, [](const AnnoStanza& e) { return e.pot_inst_neg; }},
    {"portata_progetto [kg/s]", 4, [](const AnnoStanza& e) { return e.portata_progetto; }},
    {"EP_BC risc. [kWh]", 1, [](const AnnoStanza& e) { return e.anno.EP_BC_riscaldamento_kWh; }},
    {"EP_BC post-risc. [kWh]", 1, [](const AnnoStanza& e) { return e.anno.EP_BC_post_riscaldamento_kWh; }},
    {"EP_BF [kWh]", 1, [](const AnnoStanza& e) { return e.anno.EP_BF_kWh; }},
    {"EPill [kWh]", 1, [](const AnnoStanza& e) { return e.anno.EPill_kWh; }},
    {"EP [kWh]", 1, [](const AnnoStanza& e) { return e.anno.EP_kWh; }},
    {"fermate [h]", 0, [](const AnnoStanza& e) -> double { return e.ore_fermate; }},
};
constexpr std::size_t n_colonne_anno = std::size(colonne_anno);

// With a rooms file that has the mass's columns, the ideal needs after them, "-" for a room without mass.
constexpr const char* colonne_massa_anno[] = {"fabb. risc. [kWh]", "fabb. raffr. [kWh]"};

void riga_anno(std::string& s, std::string_view nome, std::string_view esito,
               const double (&v)[n_colonne_anno], std::size_t larghezza, const double* massa = nullptr,
               bool con_massa = false) {
  pad_right(s, nome, larghezza);
  s += "  ";
  pad_right(s, esito, 6);
  for (std::size_t c = 0; c < std::size(colonne_anno); ++c) {
    s += "  ";
    const std::string t = forma_fissa(v[c], colonne_anno[c].decimali);
    const std::size_t w = std::string_view(colonne_anno[c].titolo).size();
    if (t.size() < w) s.append(w - t.size(), ' ');
    s += t;
  }
  for (std::size_t c = 0; con_massa && c < std::size(colonne_massa_anno); ++c) {
    s += "  ";
    const std::string t = massa ? forma_fissa(massa[c], 1) : std::string("-");
    const std::size_t w = std::string_view(colonne_massa_anno[c]).size();
    if (t.size() < w) s.append(w - t.size(), ' ');
    s += t;
  }
  s += '\n';
}

}  // namespace

int esegui_anni(const Argomenti& a) {
  QString problema;
  const std::optional<AnnoMeteo> meteo = leggi_meteo(a.weather, &problema);
  if (!meteo) {
    report_error(problema);
    return exit_usage;
  }
  const std::unique_ptr<RoomsFile> file = RoomsFile::open(a.rooms, a.campi, &problema);
  if (!file) {
    report_error(problema);
    return exit_usage;
  }
  const CsvConvention convenzione = csv_convention_for(file->delimiter());
  const bool con_massa = file->has_mass_columns();

  // Each room's basis, as in a rooms run, with the weather's design conditions where asked at the pressure of
  // its site; a first pass over the rooms reads them all and each design file once, and the run reads the
  // rooms again. A basis whose site the year cannot take (the weather file's elevation out of range, where
  // the basis gives no altitude) is refused before any room runs.
  const QDir cartella_rooms = QFileInfo(a.rooms).absoluteDir();
  std::map<std::string, std::unique_ptr<Progetto>> basi_file;
  Progetto base_cli = a.base;
  const auto sito_di = [&](const Progetto& b, const QString& dove) -> std::optional<SitoAnno> {
    try {
      return sito_dell_anno(b, meteo->stazione);
    } catch (const CalcError& e) {
      report_error(QStringLiteral("%1: %2").arg(dove, QString::fromUtf8(e.what())));
      return std::nullopt;
    }
  };
  RunInputs ingressi;
  ingressi.add(a.weather, QStringLiteral("the weather file"));
  ingressi.add(a.rooms, QStringLiteral("the rooms file"));
  if (a.design) ingressi.add(*a.design, QStringLiteral("the design file"));
  std::optional<ManifestoShard> manifesto;
  if (a.shard_n > 0) {
    manifesto.emplace(a, "rooms-years");
    manifesto->legge(a.weather, QStringLiteral("the weather file"));
    manifesto->legge(a.rooms, QStringLiteral("the rooms file"));
    if (a.design) manifesto->legge(*a.design, QStringLiteral("the design file"));
  }
  std::size_t n_stanze = 0;
  std::size_t larghezza = 6;
  bool con_base_cli = false;  // a room without a design cell, which runs on the options' basis
  {
    Stanza s;
    while (file->next(s, &problema)) {
      ++n_stanze;
      larghezza = std::max(larghezza, std::min<std::size_t>(caratteri(s.nome), 40));
      con_base_cli = con_base_cli || !s.design;
      if (!s.design || basi_file.count(*s.design)) continue;
      std::unique_ptr<Progetto> p = std::make_unique<Progetto>();
      std::vector<std::string> date;
      if (!s.design->empty()) {
        const QString nome = cartella_rooms.filePath(QString::fromStdString(*s.design));
        const std::optional<Progetto> letto_p = leggi_progetto(nome, &problema, &date);
        if (!letto_p) {
          report_error(QStringLiteral("%1, line %2: %3").arg(a.rooms).arg(s.riga).arg(problema));
          return exit_usage;
        }
        *p = *letto_p;
        ingressi.add(nome, QStringLiteral("a design file of the rooms"));
        if (manifesto) manifesto->legge(nome, QStringLiteral("a design file of the rooms"));
      }
      const std::optional<SitoAnno> sito =
          sito_di(*p, QStringLiteral("%1, line %2").arg(a.rooms).arg(s.riga));
      if (!sito) return exit_usage;
      if (a.design_from_weather && !progetto_da_meteo(*meteo, date, sito->p_atm, *p, &problema)) {
        report_error(problema);
        return exit_usage;
      }
      basi_file.emplace(*s.design, std::move(p));
    }
    if (!problema.isEmpty()) {
      report_error(problema);
      return exit_usage;
    }
  }
  if (con_base_cli) {
    const std::optional<SitoAnno> sito = sito_di(base_cli, a.weather);
    if (!sito) return exit_usage;
    if (a.design_from_weather &&
        !progetto_da_meteo(*meteo, a.chiavi_design, sito->p_atm, base_cli, &problema)) {
      report_error(problema);
      return exit_usage;
    }
  }
  if (output_over_input(ingressi, {{"--out", a.out}})) return exit_usage;
  // A shard runs its block of the rows; the whole run, all of them.
  if (manifesto) manifesto->imposta_righe(n_stanze);
  const BloccoShard blocco_shard = manifesto ? manifesto->blocco() : BloccoShard{0, n_stanze};
  const std::size_t n_corse = blocco_shard.righe();  // the rooms this run runs

  const bool figure = !a.year_png_dir.isEmpty() || !a.year_svg_dir.isEmpty();
  SafeFileNames nomi_file;
  for (const QString* dir : {&a.hourly_dir, &a.year_png_dir, &a.year_svg_dir}) {
    if (QString motivo; !dir->isEmpty() && !make_folders(*dir, &motivo)) {
      report_error(QStringLiteral("cannot create the folder %1: %2").arg(*dir, motivo));
      return exit_error;
    }
  }
  const bool json = a.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);

  const auto lavoro = [&](VoceAnno voce) {
    const Stanza& stanza = voce.stanza;
    AnnoStanza e;
    e.linea = stanza.riga;
    e.nome_file = voce.nome_file;
    std::string errore_aperture;
    // The apertures' numbers with the decimal mark their cell holds, as the field cells.
    const bool virgola = stanza.campi.aperture.find(',') != std::string::npos;
    const std::optional<std::vector<Apertura>> aperture = leggi_aperture(
        stanza.campi.aperture, virgola ? Separators{",", "."} : Separators{".", ","}, &errore_aperture);
    std::optional<Massa> massa;
    const std::optional<QString> errore_massa = leggi_celle_massa(stanza.campi.massa, massa);
    DiscardSink scarta;
    Output out(scarta);
    RichiestaAnno r;
    r.meteo = &*meteo;
    r.base = *voce.base;
    r.massa = massa;
    r.W = a.W;
    r.H = a.H;
    QByteArray orario = a.hourly_dir.isEmpty() ? QByteArray() : intestazione_oraria(r.massa.has_value());
    std::optional<RisultatoAnno> risultato;
    if (!aperture) {
      e.messaggio = errore_aperture;
    } else if (errore_massa) {
      e.messaggio = errore_massa->toStdString();
    } else {
      r.aperture = *aperture;
      try {
        r.ingressi =
            leggi_ingressi(stanza.campi, separatori_della_stanza(stanza, a.separatori), r.base, out, false);
        if (r.massa) rete_della_stanza(*r.massa, r.ingressi, r.base);  // a network it cannot form stops it
        if (figure) e.ore.ore.reserve(meteo->ore.size());
        risultato = esegui_anno(r, out, [&](const OraAnno& o) {
          if (!a.hourly_dir.isEmpty()) aggiungi_riga_oraria(orario, o);
          if (figure) e.ore.aggiungi(o);
        });
      } catch (const ErroreCampo& ec) {
        e.messaggio = messaggio_di_campo(ec, true).toStdString();
      } catch (const CalcError& ec) {
        e.messaggio = ec.what();
      }
    }
    double v[n_colonne_anno] = {};
    if (risultato) {
      e.concluso = true;
      e.anno = risultato->anno;
      e.ore_fermate = risultato->anno.ore_fermate;
      e.pot_inst_pos = risultato->dimensionamento.pot_inst_pos;
      e.pot_inst_neg = risultato->dimensionamento.pot_inst_neg;
      e.portata_progetto = risultato->portata_progetto;
      for (std::size_t c = 0; c < n_colonne_anno; ++c) v[c] = colonne_anno[c].valore(e);
      e.con_massa = risultato->rete.has_value();
      const double fabbisogni[] = {e.anno.fabbisogno_risc_kWh, e.anno.fabbisogno_raffr_kWh};
      riga_anno(e.riga, stanza.nome, e.ore_fermate == 0 ? "ok" : "ore!", v, larghezza,
                e.con_massa ? fabbisogni : nullptr, con_massa);
    } else {
      pad_right(e.riga, stanza.nome, larghezza);
      e.riga += "  stop    ";
      e.riga += visible_text(e.messaggio);
      e.riga += '\n';
      e.nome = stanza.nome;
    }
    if (!a.out.isEmpty())
      e.uscita = riga_anno_stanza(stanza.riga, stanza.nome, risultato ? &*risultato : nullptr, e.messaggio,
                                  json, convenzione, con_massa);
    if (risultato && !a.hourly_dir.isEmpty()) {
      const QString f = QDir(a.hourly_dir).filePath(voce.nome_file + QStringLiteral(".csv"));
      QString motivo;
      // Never over one of the run's inputs (a room named as the rooms file, in its folder).
      if (const QString cosa = ingressi.which(f); !cosa.isEmpty())
        e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
      else if (!a.out.isEmpty() && same_file(f, a.out))
        e.problema = QStringLiteral("cannot write %1: it is the --out file").arg(f);
      else if (!write_whole_file(f, orario, &motivo))
        e.problema = QStringLiteral("cannot write %1: %2").arg(f, motivo);
    }
    if (risultato && figure) e.risultato = std::move(risultato);
    return e;
  };

  StandardOutputSink out;
  std::string testata;
  pad_right(testata, "nome", larghezza);
  testata += "  ";
  pad_right(testata, "esito", 6);
  for (const ColonnaAnno& c : colonne_anno) {
    testata += "  ";
    testata += c.titolo;
  }
  for (const char* c : colonne_massa_anno) {
    if (!con_massa) break;
    testata += "  ";
    testata += c;
  }
  testata += '\n';
  bool tabella_scritta = write_standard_output(out, "the table", testata);
  std::optional<WholeFileStream> uscita;
  if (!a.out.isEmpty()) {
    uscita.emplace(a.out);
    const QByteArray testa = intestazione_anni_stanze(json, convenzione, con_massa);
    uscita->append(testa);
    if (manifesto) manifesto->corpo(testa.size(), fine_anni_stanze(json).size());
  }
  if (manifesto) {
    std::vector<std::pair<int, std::size_t>> formati;
    for (const ColonnaAnno& c : colonne_anno)
      formati.emplace_back(c.decimali, std::string_view(c.titolo).size());
    for (const char* c : colonne_massa_anno)
      if (con_massa) formati.emplace_back(1, std::string_view(c).size());
    manifesto->tabella(testata, larghezza, formati);
  }
  double totali[n_colonne_anno] = {};
  double totali_massa[std::size(colonne_massa_anno)] = {};
  std::size_t concluse = 0, consegnate = 0, con_ore_fermate = 0;
  std::vector<QString> fermate, problemi;
  std::size_t n_fermate = 0, n_problemi = 0;
  const auto consegna = [&](AnnoStanza e) {
    const std::size_t i = consegnate++;
    if (tabella_scritta) tabella_scritta = write_standard_output(out, "the table", e.riga);
    if (uscita) {
      if (json) uscita->append(i == 0 ? QByteArray("\n") : QByteArray(",\n"));
      uscita->append(e.uscita);
    }
    if (manifesto) {
      // The mass columns after the others; a room without mass adds nothing to their totals, as a zero.
      double v[n_colonne_anno + std::size(colonne_massa_anno)] = {};
      for (std::size_t c = 0; c < n_colonne_anno; ++c) v[c] = colonne_anno[c].valore(e);
      if (e.con_massa) {
        v[n_colonne_anno] = e.anno.fabbisogno_risc_kWh;
        v[n_colonne_anno + 1] = e.anno.fabbisogno_raffr_kWh;
      }
      manifesto->riga(e.riga, e.concluso ? v : nullptr);
    }
    if (e.concluso) {
      ++concluse;
      for (std::size_t c = 0; c < n_colonne_anno; ++c) totali[c] += colonne_anno[c].valore(e);
      if (e.con_massa) {
        totali_massa[0] += e.anno.fabbisogno_risc_kWh;
        totali_massa[1] += e.anno.fabbisogno_raffr_kWh;
      }
      if (e.ore_fermate > 0) ++con_ore_fermate;
    } else if (n_fermate++ < 20) {
      fermate.push_back(QStringLiteral("riga %1, %2, %3")
                            .arg(e.linea)
                            .arg(QString::fromStdString(visible_text(e.nome)),
                                 QString::fromStdString(visible_text(e.messaggio))));
    }
    if (e.risultato && e.problema.isEmpty()) {
      const FigureAnno disegno{&*e.risultato, &e.ore, a.separatori.decimal};
      for (const auto& [dir, formato] :
           {std::pair{&a.year_png_dir, "png"}, std::pair{&a.year_svg_dir, "svg"}}) {
        if (dir->isEmpty() || !e.problema.isEmpty()) continue;
        const QString f = QDir(*dir).filePath(e.nome_file + QLatin1Char('.') + QLatin1String(formato));
        // Never over one of the run's inputs, as the hourly tables.
        if (const QString cosa = ingressi.which(f); !cosa.isEmpty())
          e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
        else
          salva_figure_anno(f, formato, disegno, &e.problema);
      }
    }
    if (!e.problema.isEmpty() && n_problemi++ < 20) problemi.push_back(e.problema);
  };
  // The second pass: the rooms as the first one read them, unless the file changed meanwhile.
  file->rewind();
  QString guasto;
  std::size_t lette = 0;
  // Rooms' years differ in length and go out in the rooms' order, so one long year holds every later result
  // back: a window of four years per job keeps the workers busy behind it (with 2 per job, 8 jobs idled a
  // fifth of the time). A year held back is its table row and, with pictures, its hours (some 200 KB).
  const auto leggi = [&](VoceAnno& v) {
    if (lette == n_stanze || !guasto.isEmpty()) return false;
    if (!file->next(v.stanza, &guasto)) {
      if (guasto.isEmpty()) guasto = QStringLiteral("%1: it has fewer rooms than it had").arg(a.rooms);
      return false;
    }
    ++lette;
    if (!v.stanza.design && !con_base_cli) {
      guasto = QStringLiteral("%1, line %2: a room without a design cell that was not there before")
                   .arg(a.rooms)
                   .arg(v.stanza.riga);
      return false;
    }
    if (!v.stanza.design) {
      v.base = &base_cli;
    } else if (const auto it = basi_file.find(*v.stanza.design); it != basi_file.end()) {
      v.base = it->second.get();
    } else {
      guasto = QStringLiteral("%1, line %2: a design file that was not there before")
                   .arg(a.rooms)
                   .arg(v.stanza.riga);
      return false;
    }
    if (!a.hourly_dir.isEmpty() || figure) v.nome_file = nomi_file.next(v.stanza.nome);
    return true;
  };
  run_in_order<VoceAnno, AnnoStanza>(
      a.jobs, 4 * static_cast<std::size_t>(a.jobs),
      [&](VoceAnno& v) { return prossima_del_blocco(blocco_shard, lette, leggi, v); }, lavoro, consegna);
  if (guasto.isEmpty() && !file->unchanged())
    guasto = QStringLiteral("%1: it changed while the rooms ran").arg(a.rooms);

  int status = exit_ok;
  std::string totale;
  riga_anno(totale, "totale", std::to_string(concluse) + "/" + std::to_string(n_corse), totali, larghezza,
            totali_massa, con_massa);
  if (tabella_scritta) tabella_scritta = write_standard_output(out, "the table", totale);
  if (!tabella_scritta) status = exit_error;
  if (!concludi_file_stanze(guasto, uscita, a.out, fine_anni_stanze(json), problemi, n_problemi))
    status = exit_error;
  // A shard that wrote all it had to is done, also when some of its rooms stopped: the merge's status says
  // so for the whole run.
  const int status_shard = status;
  if (n_fermate > 0) {
    report_error(QStringLiteral("%1 of %2 rooms stopped before their hours:").arg(n_fermate).arg(n_corse));
    for (const QString& f : fermate) report_error(f);
    if (n_fermate > fermate.size())
      report_error(QStringLiteral("... and %1 more (the table names each)").arg(n_fermate - fermate.size()));
    status = exit_error;
  }
  if (con_ore_fermate > 0) {
    report_error(
        QStringLiteral("%1 rooms had hours that stopped (column fermate; --hourly-dir names each hour)")
            .arg(con_ore_fermate));
    status = exit_error;
  }
  if (manifesto) return manifesto->scrivi(status_shard, concluse, n_fermate, con_ore_fermate, fermate);
  return status;
}

}  // namespace quorvex::cli
