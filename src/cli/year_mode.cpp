// quorvex-calc --weather: a year of hours, for one room or for every room of a rooms file.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/figure.h"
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
#include "core/year/preparazione.h"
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

namespace quorvex::cli {

namespace {

// The design conditions of the weather in the basis (the core's step), its messages as this tool's.
std::optional<QString> progetto_da_meteo(const AnnoMeteo& meteo, const std::vector<std::string>& date,
                                         double p_atm, Progetto& base, QString* errore) {
  std::string e;
  const std::optional<std::string> prese = quorvex::progetto_da_meteo(meteo, date, p_atm, base, &e);
  if (!prese) {
    *errore = QString::fromStdString(e);
    return std::nullopt;
  }
  return QString::fromStdString(*prese);
}

// The stop of a room's year before its hours: a refused field after its option (or column), else the
// message.
QString messaggio_di_campo(const ErroreCampo& e, bool colonna, const Campi& campi) {
  const QString m = QString::fromUtf8(e.what());
  if (e.campo() < 0 || e.campo() >= static_cast<int>(std::size(campi_descritti))) return m;
  return QStringLiteral("%1%2: %3%4")
      .arg(QLatin1String(colonna ? "" : "--"),
           QLatin1String(campi_descritti[static_cast<std::size_t>(e.campo())].opzione), m,
           QString::fromStdString(testo_rifiutato(campi, e.campo(), e.motivo())));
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
  // The report of the year: kept only when asked for; otherwise nothing is even formatted.
  StringSink testo_rapporto;
  DiscardSink scarta;
  Output out(a.report.isEmpty() ? static_cast<OutputSink&>(scarta)
                                : static_cast<OutputSink&>(testo_rapporto));
  // The fields, the apertures, the weather file, its site and its design conditions, in the order the
  // window refuses them too.
  DomandaPreparazione domanda;
  domanda.campi = a.campi;
  domanda.separatori = per_ogni_campo(a.separatori);
  domanda.separatori_aperture = a.separatori;
  domanda.base = a.base;
  domanda.da_meteo = a.design_from_weather;
  domanda.date = a.chiavi_design;
  domanda.W = a.W;
  domanda.H = a.H;
  QString problema;
  std::optional<AnnoMeteo> meteo;
  RifiutoPreparazione rifiuto;
  std::optional<AnnoPreparato> preparato = prepara_anno(
      domanda, out,
      [&](std::string* errore) -> const AnnoMeteo* {
        meteo = leggi_meteo(a.weather, &problema);
        if (!meteo) *errore = problema.toStdString();
        return meteo ? &*meteo : nullptr;
      },
      &rifiuto);
  if (!preparato) {
    const QString m = QString::fromStdString(rifiuto.messaggio);
    switch (rifiuto.dove) {
      case RifiutoPreparazione::Dove::campo:
        if (rifiuto.campo < 0) {
          report_error(QStringLiteral("the design cases stopped: %1").arg(m));
        } else {
          report_error(messaggio_di_campo(
              ErroreCampo(rifiuto.messaggio, rifiuto.campo, rifiuto.motivo, rifiuto.valore), false, a.campi));
        }
        return exit_error;
      case RifiutoPreparazione::Dove::aperture:
        report_error(QStringLiteral("--%1").arg(QString::fromStdString(visible_text(rifiuto.messaggio))));
        break;
      case RifiutoPreparazione::Dove::sito:
        report_error(QStringLiteral("%1: %2").arg(a.weather, m));
        break;
      case RifiutoPreparazione::Dove::meteo:
        report_error(problema);  // the reader's own words: a name that is no UTF-8 keeps its bytes there
        break;
      case RifiutoPreparazione::Dove::progetto_da_meteo:
        report_error(m);
        break;
    }
    return exit_usage;
  }
  RichiestaAnno& r = preparato->richiesta;
  r.massa = a.massa_stanza;
  const Progetto& base = r.base;
  const QString da_meteo = QString::fromStdString(preparato->da_meteo);
  const CsvConvention convenzione = a.csv.value_or(CsvConvention{});
  QByteArray orario =
      a.hourly.isEmpty() ? QByteArray() : intestazione_oraria(r.massa.has_value(), convenzione);
  // The hours the pictures are drawn from, kept only for a picture or the sheet that holds them.
  const bool figure = !a.year_png.isEmpty() || !a.year_svg.isEmpty() || !a.sheet.isEmpty();
  OreAnno ore;
  if (figure) ore.ore.reserve(meteo->ore.size());
  std::int32_t fermate = 0;
  std::optional<RisultatoAnno> risultato;
  try {
    if (r.massa && !massa_accettata(*r.massa, r.ingressi, base)) return exit_usage;
    risultato = esegui_anno(r, out, [&](const OraAnno& o) {
      if (o.esito == OraAnno::Esito::fermo) ++fermate;
      if (!a.hourly.isEmpty()) aggiungi_riga_oraria(orario, o, convenzione);
      if (figure) ore.aggiungi(o);
    });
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
  d.chiavi_da_meteo = preparato->chiavi_da_meteo;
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

// A basis of the rooms' years with what the weather's design conditions gave it (--design-from-weather).
struct BaseAnni {
  Progetto base;
  QString da_meteo;                          // the summary's words, empty when not asked
  std::vector<std::string> chiavi_da_meteo;  // the keys it took
};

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
  // What the room's sheet describes, kept with the year for it.
  Ingressi ingressi;
  std::string nome_stanza, aperture;
  std::optional<std::string> design;  // the room's design cell
  const Progetto* base = nullptr;
  const BaseAnni* da = nullptr;
};

// One room's year to run: its row, its basis and the name of its hourly table.
struct VoceAnno {
  Stanza stanza;
  const BaseAnni* base = nullptr;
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
  const CsvConvention convenzione = a.csv ? *a.csv : csv_convention_for(file->delimiter());
  const bool con_massa = file->has_mass_columns();

  // Each room's basis, as in a rooms run, with the weather's design conditions where asked at the pressure of
  // its site; a first pass over the rooms reads them all and each design file once, and the run reads the
  // rooms again. A basis whose site the year cannot take (the weather file's elevation out of range, where
  // the basis gives no altitude) is refused before any room runs.
  const QDir cartella_rooms = QFileInfo(a.rooms).absoluteDir();
  std::map<std::string, std::unique_ptr<BaseAnni>> basi_file;
  BaseAnni base_cli{a.base, {}, {}};
  // The keys progetto_da_meteo took where the design file (of the keys `date`) did not give them.
  const auto prese_da_meteo = [&](BaseAnni& b, const std::vector<std::string>& date, double p_atm) {
    const std::optional<QString> prese = progetto_da_meteo(*meteo, date, p_atm, b.base, &problema);
    if (!prese) return false;
    b.da_meteo = *prese;
    for (std::string_view k : chiavi_progetto_da_meteo)
      if (std::find(date.begin(), date.end(), k) == date.end()) b.chiavi_da_meteo.emplace_back(k);
    return true;
  };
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
      std::unique_ptr<BaseAnni> p = std::make_unique<BaseAnni>();
      std::vector<std::string> date;
      if (!s.design->empty()) {
        const QString nome = cartella_rooms.filePath(QString::fromStdString(*s.design));
        const std::optional<Progetto> letto_p = leggi_progetto(nome, &problema, &date);
        if (!letto_p) {
          report_error(QStringLiteral("%1, line %2: %3").arg(a.rooms).arg(s.riga).arg(problema));
          return exit_usage;
        }
        p->base = *letto_p;
        ingressi.add(nome, QStringLiteral("a design file of the rooms"));
        if (manifesto) manifesto->legge(nome, QStringLiteral("a design file of the rooms"));
      }
      const std::optional<SitoAnno> sito =
          sito_di(p->base, QStringLiteral("%1, line %2").arg(a.rooms).arg(s.riga));
      if (!sito) return exit_usage;
      if (a.design_from_weather && !prese_da_meteo(*p, date, sito->p_atm)) {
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
    const std::optional<SitoAnno> sito = sito_di(base_cli.base, a.weather);
    if (!sito) return exit_usage;
    if (a.design_from_weather && !prese_da_meteo(base_cli, a.chiavi_design, sito->p_atm)) {
      report_error(problema);
      return exit_usage;
    }
  }
  if (output_over_input(ingressi, {{"--out", a.out}})) return exit_usage;
  // A shard runs its block of the rows; the whole run, all of them.
  if (manifesto) manifesto->imposta_righe(n_stanze);
  const BloccoShard blocco_shard = manifesto ? manifesto->blocco() : BloccoShard{0, n_stanze};
  const std::size_t n_corse = blocco_shard.righe();  // the rooms this run runs

  // The hours are kept for the pictures and for the sheets, which hold them.
  const bool figure = !a.year_png_dir.isEmpty() || !a.year_svg_dir.isEmpty() || !a.sheet_dir.isEmpty();
  SafeFileNames nomi_file;
  for (const QString* dir : {&a.hourly_dir, &a.year_png_dir, &a.year_svg_dir, &a.report_dir, &a.sheet_dir}) {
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
    // The room's year prepared as one room's is: its cells, then its apertures (their numbers with the
    // decimal mark their cell holds, as the field cells); its basis took the weather's design conditions
    // and was checked against its site before any room ran.
    const bool virgola = stanza.campi.aperture.find(',') != std::string::npos;
    DomandaPreparazione domanda;
    domanda.campi = stanza.campi;
    domanda.separatori = separatori_della_stanza(stanza, a.separatori);
    domanda.separatori_aperture = virgola ? Separators{",", "."} : Separators{".", ","};
    domanda.base = voce.base->base;
    domanda.W = a.W;
    domanda.H = a.H;
    // The year's report, kept only for --report-dir.
    StringSink testo_rapporto;
    DiscardSink scarta;
    Output out(a.report_dir.isEmpty() ? static_cast<OutputSink&>(scarta)
                                      : static_cast<OutputSink&>(testo_rapporto));
    std::optional<Massa> massa;
    const std::optional<QString> errore_massa = leggi_celle_massa(stanza.campi.massa, massa);
    RifiutoPreparazione rifiuto;
    // The hourly tables are standard unless --csv says otherwise.
    const CsvConvention convenzione_ore = a.csv.value_or(CsvConvention{});
    QByteArray orario =
        a.hourly_dir.isEmpty() ? QByteArray() : intestazione_oraria(massa.has_value(), convenzione_ore);
    std::optional<RisultatoAnno> risultato;
    std::optional<AnnoPreparato> preparato = prepara_anno(
        domanda, out, [&](std::string*) { return &*meteo; }, &rifiuto);
    if (!preparato) {
      e.messaggio = rifiuto.dove == RifiutoPreparazione::Dove::campo && rifiuto.campo >= 0
                        ? messaggio_di_campo(
                              ErroreCampo(rifiuto.messaggio, rifiuto.campo, rifiuto.motivo, rifiuto.valore),
                              true, stanza.campi)
                              .toStdString()
                        : rifiuto.messaggio;
    } else if (errore_massa) {
      e.messaggio = errore_massa->toStdString();
    } else {
      try {
        RichiestaAnno& r = preparato->richiesta;
        r.massa = massa;
        if (r.massa) rete_della_stanza(*r.massa, r.ingressi, r.base);  // a network it cannot form stops it
        if (figure) e.ore.ore.reserve(meteo->ore.size());
        risultato = esegui_anno(preparato->richiesta, out, [&](const OraAnno& o) {
          if (!a.hourly_dir.isEmpty()) aggiungi_riga_oraria(orario, o, convenzione_ore);
          if (figure) e.ore.aggiungi(o);
        });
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
    // The room's own files, in the order of a rooms run's: the report (written as the hourly table), then
    // the pictures and the sheet on the calling thread.
    const auto di_stanza = [&](const QString& cartella, const char* estensione) {
      const QString f = QDir(cartella).filePath(voce.nome_file + QLatin1String(estensione));
      if (const QString cosa = ingressi.which(f); !cosa.isEmpty() && e.problema.isEmpty())
        e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
      return f;
    };
    if (risultato && e.problema.isEmpty() && !a.report_dir.isEmpty()) {
      const QString f = di_stanza(a.report_dir, ".txt");
      QString motivo;
      if (e.problema.isEmpty() &&
          !write_whole_file(f, QByteArray::fromStdString(testo_rapporto.text), &motivo))
        e.problema = QStringLiteral("cannot write %1: %2").arg(f, motivo);
    }
    if (risultato && figure) {
      e.risultato = std::move(risultato);
      e.ingressi = preparato->richiesta.ingressi;
      e.nome_stanza = stanza.nome;
      e.aperture = stanza.campi.aperture;
      e.design = stanza.design;
      e.base = &voce.base->base;
      e.da = voce.base;
    }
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
      if (!a.sheet_dir.isEmpty() && e.problema.isEmpty()) {
        // As the room's own year would write it with --sheet, named after its nome.
        const QString file_progetto =
            e.design ? QString::fromStdString(*e.design) : a.design.value_or(QString());
        DescrizioneAnno d;
        d.file_meteo = a.weather;
        d.meteo = &*meteo;
        d.base = e.base;
        d.file_progetto = file_progetto;
        d.progetto_da_meteo = e.da->da_meteo;
        d.chiavi_da_meteo = e.da->chiavi_da_meteo;
        d.ingressi = &e.ingressi;
        d.aperture = e.aperture;
        const IntestazioneFoglio intestazione{a.project_name, QString::fromStdString(e.nome_stanza),
                                              a.author,       QStringLiteral(QUORVEX_VERSION),
                                              file_progetto,  data_della_corsa(),
                                              false};
        const QString f = QDir(a.sheet_dir).filePath(e.nome_file + QStringLiteral(".pdf"));
        if (const QString cosa = ingressi.which(f); !cosa.isEmpty())
          e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
        else
          salva_foglio(f, componi_foglio_anno(intestazione, d, *e.risultato, e.ore, a.separatori.decimal),
                       &e.problema);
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
    if (!a.hourly_dir.isEmpty() || !a.report_dir.isEmpty() || figure)
      v.nome_file = nomi_file.next(v.stanza.nome);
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
  riporta_fine_stanze({.anni = true,
                       .stanze = n_corse,
                       .n_fermate = n_fermate,
                       .fermate = &fermate,
                       .con_ore_fermate = con_ore_fermate});
  if (n_fermate > 0 || con_ore_fermate > 0) status = exit_error;
  if (manifesto) return manifesto->scrivi(status_shard, concluse, n_fermate, con_ore_fermate, fermate);
  return status;
}

}  // namespace quorvex::cli
