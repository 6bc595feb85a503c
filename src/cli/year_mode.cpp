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
#include "cli/pictures.h"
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

// The outputs of one room's year: none over one of the run's inputs, no two in one file. False when one is
// (said on standard error).
bool uscite_anno_ammesse(const Argomenti& a) {
  RunInputs ingressi;
  ingressi.add(a.weather, QStringLiteral("the weather file"));
  if (a.design) ingressi.add(*a.design, QStringLiteral("the design file"));
  return !refused(ingressi.refused_outputs({{"--hourly", a.hourly},
                                            {"--results", a.results},
                                            {"--report", a.report},
                                            {"--year-png", a.year_png},
                                            {"--year-svg", a.year_svg},
                                            {"--sheet", a.sheet}}));
}

// One room's year from its preparation to its files: the report (kept only when asked for; otherwise
// nothing is even formatted), the weather, the prepared year, the hourly table and the hours the pictures
// are drawn from, and the year's result.
struct AnnoDellaRiga {
  explicit AnnoDellaRiga(const Argomenti& a)
      : out(a.report.isEmpty() ? static_cast<OutputSink&>(scarta)
                               : static_cast<OutputSink&>(testo_rapporto)) {}
  StringSink testo_rapporto;
  DiscardSink scarta;
  Output out;
  QString problema;  // the weather reader's own words
  std::optional<AnnoMeteo> meteo;
  std::optional<AnnoPreparato> preparato;
  QByteArray orario;
  OreAnno ore;
  std::int32_t fermate = 0;
  std::optional<RisultatoAnno> risultato;
};

// A year refused before its hours, said on standard error; its exit status.
int riporta_rifiuto(const Argomenti& a, const RifiutoPreparazione& rifiuto, const QString& problema) {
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

// The year's outputs (none over an input, no two in one file), then the fields, the apertures, the weather
// file, its site and its design conditions, in the order the window refuses them too (the core's step). The
// exit status when the year is refused (said on standard error).
std::optional<int> prepara_anno_della_riga(const Argomenti& a, AnnoDellaRiga& c) {
  if (!uscite_anno_ammesse(a)) return exit_usage;
  DomandaPreparazione domanda;
  domanda.campi = a.campi;
  domanda.separatori = per_ogni_campo(a.separatori);
  domanda.separatori_aperture = a.separatori;
  domanda.base = a.base;
  domanda.da_meteo = a.design_from_weather;
  domanda.date = a.chiavi_design;
  domanda.W = a.W;
  domanda.H = a.H;
  RifiutoPreparazione rifiuto;
  c.preparato = prepara_anno(
      domanda, c.out,
      [&](std::string* errore) -> const AnnoMeteo* {
        c.meteo = leggi_meteo(a.weather, &c.problema);
        if (!c.meteo) *errore = c.problema.toStdString();
        return c.meteo ? &*c.meteo : nullptr;
      },
      &rifiuto);
  if (!c.preparato) return riporta_rifiuto(a, rifiuto, c.problema);
  c.preparato->richiesta.massa = a.massa_stanza;
  return std::nullopt;
}

// The year's hours (the core's run), each into the hourly table and the pictures' hours asked for. The exit
// status when the year stops before its hours (said on standard error).
std::optional<int> esegui_anno_della_riga(const Argomenti& a, AnnoDellaRiga& c) {
  const RichiestaAnno& r = c.preparato->richiesta;
  const CsvConvention convenzione = a.csv.value_or(CsvConvention{});
  if (!a.hourly.isEmpty()) c.orario = intestazione_oraria(r.massa.has_value(), convenzione);
  // The hours the pictures are drawn from, kept only for a picture or the sheet that holds them.
  const bool figure = !a.year_png.isEmpty() || !a.year_svg.isEmpty() || !a.sheet.isEmpty();
  if (figure) c.ore.ore.reserve(c.meteo->ore.size());
  try {
    if (r.massa && !massa_accettata(*r.massa, r.ingressi, r.base)) return exit_usage;
    c.risultato = esegui_anno(r, c.out, [&](const OraAnno& o) {
      if (o.esito == OraAnno::Esito::fermo) ++c.fermate;
      if (!a.hourly.isEmpty()) aggiungi_riga_oraria(c.orario, o, convenzione);
      if (figure) c.ore.aggiungi(o);
    });
  } catch (const CalcError& e) {
    report_error(QStringLiteral("the design cases stopped: %1").arg(QString::fromUtf8(e.what())));
    return exit_error;
  }
  return std::nullopt;
}

// The summary on standard output, then (only beside a whole summary, as in every mode) the files asked for:
// the hourly table, the results, the report, the pictures and the sheet; an hour that stopped ends the run
// with exit 1.
int scrivi_anno(const Argomenti& a, AnnoDellaRiga& c) {
  // What the summary, the results and the sheet say of the year's inputs.
  DescrizioneAnno d;
  d.file_meteo = a.weather;
  d.meteo = &*c.meteo;
  d.base = &c.preparato->richiesta.base;
  if (a.design) d.file_progetto = *a.design;
  d.progetto_da_meteo = QString::fromStdString(c.preparato->da_meteo);
  d.chiavi_da_meteo = c.preparato->chiavi_da_meteo;
  d.ingressi = &c.preparato->richiesta.ingressi;
  d.aperture = a.campi.aperture;
  StandardOutputSink stdout_sink;
  if (!write_standard_output(stdout_sink, "the summary", sommario_anno(d, *c.risultato))) {
    if (!a.hourly.isEmpty() || !a.results.isEmpty() || !a.report.isEmpty() || !a.year_png.isEmpty() ||
        !a.year_svg.isEmpty() || !a.sheet.isEmpty())
      report_error(no_output_without_report());
    return exit_error;
  }
  int status = exit_ok;
  const auto scrivi = [&](const QString& file, const QByteArray& dati) {
    if (file.isEmpty()) return;
    QString motivo;
    if (!write_whole_file(file, dati, &motivo)) {
      report_error(QStringLiteral("cannot write %1: %2").arg(file, motivo));
      status = exit_error;
    }
  };
  scrivi(a.hourly, c.orario);
  if (!a.results.isEmpty()) scrivi(a.results, anno_json(d, *c.risultato));
  if (!a.report.isEmpty()) scrivi(a.report, QByteArray::fromStdString(c.testo_rapporto.text));
  QString& problema = c.problema;
  const FigureAnno disegno{&*c.risultato, &c.ore, a.separatori.decimal};
  for (const auto& [file, formato] : {std::pair{&a.year_png, "png"}, std::pair{&a.year_svg, "svg"}}) {
    if (!file->isEmpty() && !salva_figure_anno(*file, formato, disegno, &problema)) {
      report_error(problema);
      status = exit_error;
    }
  }
  if (!a.sheet.isEmpty()) {
    // The sheet refers to what it is composed from: each lives until it is written.
    const IntestazioneFoglio intestazione = intestazione_della_riga(a, false);
    const FoglioAnno foglio = componi_foglio_anno(intestazione, d, *c.risultato, c.ore, a.separatori.decimal);
    if (!salva_foglio(a.sheet, foglio, &problema)) {
      report_error(problema);
      status = exit_error;
    }
  }
  if (c.fermate > 0) {
    report_error(QStringLiteral("%1 of %2 hours stopped; the hourly table names each one")
                     .arg(c.fermate)
                     .arg(c.meteo->ore.size()));
    status = exit_error;
  }
  return status;
}

}  // namespace

int year_mode(const Argomenti& a) {
  AnnoDellaRiga c(a);
  if (const std::optional<int> rifiutato = prepara_anno_della_riga(a, c)) return *rifiutato;
  if (const std::optional<int> fermato = esegui_anno_della_riga(a, c)) return *fermato;
  return scrivi_anno(a, c);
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

// A step of the run: nothing to go on, or the exit status it ends with (said on standard error).
using Fine = std::optional<int>;

// A rooms' years run: a first pass over the rooms reads each basis (as in a rooms run, with the weather's
// design conditions where asked at the pressure of its site), then every room's year through the ordered
// runner, the table, the result file and each room's pictures and sheet as they come back in input order.
class CorsaAnni {
 public:
  CorsaAnni(const Argomenti& argomenti, const AnnoMeteo& meteo_anno, RoomsFile& rooms);
  int esegui();

 private:
  bool prese_da_meteo(BaseAnni& b, const std::vector<std::string>& date, double p_atm);
  std::optional<SitoAnno> sito_di(const Progetto& b, const QString& dove) const;
  Fine primo_passaggio();
  Fine leggi_base(const Stanza& s);
  Fine base_delle_opzioni();
  Fine crea_cartelle() const;
  AnnoStanza lavoro(VoceAnno voce) const;
  DomandaPreparazione domanda_della_stanza(const Stanza& stanza, const BaseAnni& base) const;
  std::optional<RisultatoAnno> anno_della_stanza(const Stanza& stanza, const BaseAnni& base, AnnoStanza& e,
                                                 Output& out_anno, QByteArray& orario,
                                                 std::optional<AnnoPreparato>& preparato) const;
  void riga_della_stanza(AnnoStanza& e, const Stanza& stanza,
                         const std::optional<RisultatoAnno>& risultato) const;
  void file_della_stanza(AnnoStanza& e, const VoceAnno& voce, const QByteArray& orario,
                         const std::string& rapporto) const;
  void inizia();
  void consegna(AnnoStanza e);
  void conta(const AnnoStanza& e);
  void figure_della_stanza(AnnoStanza& e) const;
  bool prossima_voce(VoceAnno& v);
  int concludi();

  const Argomenti& a_;
  const AnnoMeteo& meteo_;
  RoomsFile* const file_;
  const CsvConvention convenzione_;
  const bool con_massa_;
  QString problema_;
  // A basis whose site the year cannot take (the weather file's elevation out of range, where the basis
  // gives no altitude) is refused before any room runs.
  const QDir cartella_rooms_;
  std::map<std::string, std::unique_ptr<BaseAnni>> basi_file_;
  BaseAnni base_cli_;
  RunInputs ingressi_;
  std::optional<ManifestoShard> manifesto_;
  std::size_t n_stanze_ = 0;
  std::size_t larghezza_ = 6;
  bool con_base_cli_ = false;  // a room without a design cell, which runs on the options' basis
  BloccoShard blocco_shard_;
  std::size_t n_corse_ = 0;  // the rooms this run runs
  // The hours are kept for the pictures and for the sheets, which hold them.
  const bool figure_;
  SafeFileNames nomi_file_;
  const bool json_;

  StandardOutputSink out_;
  bool tabella_scritta_ = true;
  std::optional<WholeFileStream> uscita_;
  double totali_[n_colonne_anno] = {};
  double totali_massa_[std::size(colonne_massa_anno)] = {};
  std::size_t concluse_ = 0, consegnate_ = 0, con_ore_fermate_ = 0;
  std::vector<QString> fermate_, problemi_;
  std::size_t n_fermate_ = 0, n_problemi_ = 0;
  // The second pass: the rooms as the first one read them, unless the file changed meanwhile.
  QString guasto_;
  std::size_t lette_ = 0;
};

CorsaAnni::CorsaAnni(const Argomenti& argomenti, const AnnoMeteo& meteo_anno, RoomsFile& rooms)
    : a_(argomenti),
      meteo_(meteo_anno),
      file_(&rooms),
      convenzione_(argomenti.csv ? *argomenti.csv : csv_convention_for(rooms.delimiter())),
      con_massa_(rooms.has_mass_columns()),
      cartella_rooms_(QFileInfo(argomenti.rooms).absoluteDir()),
      base_cli_{argomenti.base, {}, {}},
      figure_(!argomenti.year_png_dir.isEmpty() || !argomenti.year_svg_dir.isEmpty() ||
              !argomenti.sheet_dir.isEmpty()),
      json_(argomenti.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
  ingressi_.add(a_.weather, QStringLiteral("the weather file"));
  ingressi_.add(a_.rooms, QStringLiteral("the rooms file"));
  if (a_.design) ingressi_.add(*a_.design, QStringLiteral("the design file"));
  if (a_.shard_n > 0) {
    manifesto_.emplace(a_, "rooms-years");
    manifesto_->legge(a_.weather, QStringLiteral("the weather file"));
    manifesto_->legge(a_.rooms, QStringLiteral("the rooms file"));
    if (a_.design) manifesto_->legge(*a_.design, QStringLiteral("the design file"));
  }
}

// The keys progetto_da_meteo took where the design file (of the keys `date`) did not give them.
bool CorsaAnni::prese_da_meteo(BaseAnni& b, const std::vector<std::string>& date, double p_atm) {
  const std::optional<QString> prese = progetto_da_meteo(meteo_, date, p_atm, b.base, &problema_);
  if (!prese) return false;
  b.da_meteo = *prese;
  for (std::string_view k : chiavi_progetto_da_meteo)
    if (std::find(date.begin(), date.end(), k) == date.end()) b.chiavi_da_meteo.emplace_back(k);
  return true;
}

std::optional<SitoAnno> CorsaAnni::sito_di(const Progetto& b, const QString& dove) const {
  try {
    return sito_dell_anno(b, meteo_.stazione);
  } catch (const CalcError& e) {
    report_error(QStringLiteral("%1: %2").arg(dove, QString::fromUtf8(e.what())));
    return std::nullopt;
  }
}

// The first pass: every room read, the names' width, and each design file once.
Fine CorsaAnni::primo_passaggio() {
  Stanza s;
  while (file_->next(s, &problema_)) {
    ++n_stanze_;
    larghezza_ = std::max(larghezza_, std::min<std::size_t>(char_count(s.nome), 40));
    con_base_cli_ = con_base_cli_ || !s.design;
    if (!s.design || basi_file_.count(*s.design)) continue;
    if (const Fine f = leggi_base(s)) return f;
  }
  if (!problema_.isEmpty()) {
    report_error(problema_);
    return exit_usage;
  }
  return std::nullopt;
}

// The basis of the design cell of `s`, read for the first time (empty: the built-in basis).
Fine CorsaAnni::leggi_base(const Stanza& s) {
  std::unique_ptr<BaseAnni> p = std::make_unique<BaseAnni>();
  std::vector<std::string> date;
  if (!s.design->empty()) {
    const QString nome = cartella_rooms_.filePath(QString::fromStdString(*s.design));
    const std::optional<Progetto> letto_p = leggi_progetto(nome, &problema_, &date);
    if (!letto_p) {
      report_error(QStringLiteral("%1, line %2: %3").arg(a_.rooms).arg(s.riga).arg(problema_));
      return exit_usage;
    }
    p->base = *letto_p;
    ingressi_.add(nome, QStringLiteral("a design file of the rooms"));
    if (manifesto_) manifesto_->legge(nome, QStringLiteral("a design file of the rooms"));
  }
  const std::optional<SitoAnno> sito =
      sito_di(p->base, QStringLiteral("%1, line %2").arg(a_.rooms).arg(s.riga));
  if (!sito) return exit_usage;
  if (a_.design_from_weather && !prese_da_meteo(*p, date, sito->p_atm)) {
    report_error(problema_);
    return exit_usage;
  }
  basi_file_.emplace(*s.design, std::move(p));
  return std::nullopt;
}

// The options' basis, for the rooms without a design cell.
Fine CorsaAnni::base_delle_opzioni() {
  if (!con_base_cli_) return std::nullopt;
  const std::optional<SitoAnno> sito = sito_di(base_cli_.base, a_.weather);
  if (!sito) return exit_usage;
  if (a_.design_from_weather && !prese_da_meteo(base_cli_, a_.chiavi_design, sito->p_atm)) {
    report_error(problema_);
    return exit_usage;
  }
  return std::nullopt;
}

Fine CorsaAnni::crea_cartelle() const {
  for (const QString* dir :
       {&a_.hourly_dir, &a_.year_png_dir, &a_.year_svg_dir, &a_.report_dir, &a_.sheet_dir}) {
    if (QString motivo; !dir->isEmpty() && !make_folders(*dir, &motivo)) {
      report_error(QStringLiteral("cannot create the folder %1: %2").arg(*dir, motivo));
      return exit_error;
    }
  }
  return std::nullopt;
}

// On the worker: the room's year and everything made of it alone.
AnnoStanza CorsaAnni::lavoro(VoceAnno voce) const {
  const Stanza& stanza = voce.stanza;
  AnnoStanza e;
  e.linea = stanza.riga;
  e.nome_file = voce.nome_file;
  // The year's report, kept only for --report-dir.
  StringSink testo_rapporto;
  DiscardSink scarta;
  Output out_anno(a_.report_dir.isEmpty() ? static_cast<OutputSink&>(scarta)
                                          : static_cast<OutputSink&>(testo_rapporto));
  QByteArray orario;
  std::optional<AnnoPreparato> preparato;
  std::optional<RisultatoAnno> risultato =
      anno_della_stanza(stanza, *voce.base, e, out_anno, orario, preparato);
  riga_della_stanza(e, stanza, risultato);
  if (!a_.out.isEmpty())
    e.uscita = riga_anno_stanza(stanza.riga, stanza.nome, risultato ? &*risultato : nullptr, e.messaggio,
                                json_, convenzione_, con_massa_);
  if (risultato) file_della_stanza(e, voce, orario, testo_rapporto.text);
  if (risultato && figure_) {
    e.risultato = std::move(risultato);
    e.ingressi = preparato->richiesta.ingressi;
    e.nome_stanza = stanza.nome;
    e.aperture = stanza.campi.aperture;
    e.design = stanza.design;
    e.base = &voce.base->base;
    e.da = voce.base;
  }
  return e;
}

// The room's year prepared as one room's is: its cells, then its apertures (their numbers with the decimal
// mark their cell holds, as the field cells); its basis took the weather's design conditions and was checked
// against its site before any room ran.
DomandaPreparazione CorsaAnni::domanda_della_stanza(const Stanza& stanza, const BaseAnni& base) const {
  const bool virgola = stanza.campi.aperture.find(',') != std::string::npos;
  DomandaPreparazione domanda;
  domanda.campi = stanza.campi;
  domanda.separatori = separatori_della_stanza(stanza, a_.separatori);
  domanda.separatori_aperture = virgola ? Separators{",", "."} : Separators{".", ","};
  domanda.base = base.base;
  domanda.W = a_.W;
  domanda.H = a_.H;
  return domanda;
}

// The room's year (the core's preparation and run), its hours into `orario` (for --hourly-dir) and into the
// pictures' hours; nothing when it stopped before its hours (e.messaggio says why).
std::optional<RisultatoAnno> CorsaAnni::anno_della_stanza(const Stanza& stanza, const BaseAnni& base,
                                                          AnnoStanza& e, Output& out_anno, QByteArray& orario,
                                                          std::optional<AnnoPreparato>& preparato) const {
  std::optional<Massa> massa;
  const std::optional<QString> errore_massa = leggi_celle_massa(stanza.campi.massa, massa);
  RifiutoPreparazione rifiuto;
  // The hourly tables are standard unless --csv says otherwise.
  const CsvConvention convenzione_ore = a_.csv.value_or(CsvConvention{});
  if (!a_.hourly_dir.isEmpty()) orario = intestazione_oraria(massa.has_value(), convenzione_ore);
  std::optional<RisultatoAnno> risultato;
  preparato = prepara_anno(
      domanda_della_stanza(stanza, base), out_anno, [&](std::string*) { return &meteo_; }, &rifiuto);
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
      if (figure_) e.ore.ore.reserve(meteo_.ore.size());
      risultato = esegui_anno(preparato->richiesta, out_anno, [&](const OraAnno& o) {
        if (!a_.hourly_dir.isEmpty()) aggiungi_riga_oraria(orario, o, convenzione_ore);
        if (figure_) e.ore.aggiungi(o);
      });
    } catch (const CalcError& ec) {
      e.messaggio = ec.what();
    }
  }
  return risultato;
}

// The room's values and its line of the table.
void CorsaAnni::riga_della_stanza(AnnoStanza& e, const Stanza& stanza,
                                  const std::optional<RisultatoAnno>& risultato) const {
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
    riga_anno(e.riga, stanza.nome, e.ore_fermate == 0 ? "ok" : "ore!", v, larghezza_,
              e.con_massa ? fabbisogni : nullptr, con_massa_);
  } else {
    pad_right(e.riga, stanza.nome, larghezza_);
    e.riga += "  stop    ";
    e.riga += visible_text(e.messaggio);
    e.riga += '\n';
    e.nome = stanza.nome;
  }
}

// The room's own files written on the worker, in the order of a rooms run's: its hourly table, its report
// (the pictures and the sheet follow on the calling thread). e.problema: the first that could not be.
void CorsaAnni::file_della_stanza(AnnoStanza& e, const VoceAnno& voce, const QByteArray& orario,
                                  const std::string& rapporto) const {
  if (!a_.hourly_dir.isEmpty()) {
    const QString f = QDir(a_.hourly_dir).filePath(voce.nome_file + QStringLiteral(".csv"));
    QString motivo;
    // Never over one of the run's inputs (a room named as the rooms file, in its folder).
    if (const QString cosa = ingressi_.which(f); !cosa.isEmpty())
      e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
    else if (!a_.out.isEmpty() && same_file(f, a_.out))
      e.problema = QStringLiteral("cannot write %1: it is the --out file").arg(f);
    else if (!write_whole_file(f, orario, &motivo))
      e.problema = QStringLiteral("cannot write %1: %2").arg(f, motivo);
  }
  const auto di_stanza = [&](const QString& cartella, const char* estensione) {
    const QString f = QDir(cartella).filePath(voce.nome_file + QLatin1String(estensione));
    if (const QString cosa = ingressi_.which(f); !cosa.isEmpty() && e.problema.isEmpty())
      e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
    return f;
  };
  if (e.problema.isEmpty() && !a_.report_dir.isEmpty()) {
    const QString f = di_stanza(a_.report_dir, ".txt");
    QString motivo;
    if (e.problema.isEmpty() && !write_whole_file(f, QByteArray::fromStdString(rapporto), &motivo))
      e.problema = QStringLiteral("cannot write %1: %2").arg(f, motivo);
  }
}

// The table's header and the result file's start.
void CorsaAnni::inizia() {
  std::vector<TableColumn> colonne;
  for (const ColonnaAnno& c : colonne_anno) colonne.push_back({c.titolo, c.decimali});
  if (con_massa_)
    for (const char* c : colonne_massa_anno) colonne.push_back({c, 1});
  const std::string testata = table_header(larghezza_, colonne);
  tabella_scritta_ = write_standard_output(out_, "the table", testata);
  if (!a_.out.isEmpty()) {
    uscita_.emplace(a_.out);
    const QByteArray testa = intestazione_anni_stanze(json_, convenzione_, con_massa_);
    uscita_->append(testa);
    if (manifesto_) manifesto_->corpo(testa.size(), fine_anni_stanze(json_).size());
  }
  if (manifesto_) manifesto_->tabella(testata, larghezza_, colonne);
}

// On the calling thread, a room's year in input order: its table line, its row of the result file, the
// totals, its pictures and sheet, its stop and the file that failed.
void CorsaAnni::consegna(AnnoStanza e) {
  const std::size_t i = consegnate_++;
  if (tabella_scritta_) tabella_scritta_ = write_standard_output(out_, "the table", e.riga);
  if (uscita_) {
    if (json_) uscita_->append(i == 0 ? QByteArray("\n") : QByteArray(",\n"));
    uscita_->append(e.uscita);
  }
  if (manifesto_) {
    // The mass columns after the others; a room without mass adds nothing to their totals, as a zero.
    double v[n_colonne_anno + std::size(colonne_massa_anno)] = {};
    for (std::size_t c = 0; c < n_colonne_anno; ++c) v[c] = colonne_anno[c].valore(e);
    if (e.con_massa) {
      v[n_colonne_anno] = e.anno.fabbisogno_risc_kWh;
      v[n_colonne_anno + 1] = e.anno.fabbisogno_raffr_kWh;
    }
    manifesto_->riga(e.riga, e.concluso ? v : nullptr);
  }
  conta(e);
  if (e.risultato && e.problema.isEmpty()) figure_della_stanza(e);
  if (!e.problema.isEmpty() && n_problemi_++ < 20) problemi_.push_back(e.problema);
}

// The room's year in the totals, or its stop in the list.
void CorsaAnni::conta(const AnnoStanza& e) {
  if (e.concluso) {
    ++concluse_;
    for (std::size_t c = 0; c < n_colonne_anno; ++c) totali_[c] += colonne_anno[c].valore(e);
    if (e.con_massa) {
      totali_massa_[0] += e.anno.fabbisogno_risc_kWh;
      totali_massa_[1] += e.anno.fabbisogno_raffr_kWh;
    }
    if (e.ore_fermate > 0) ++con_ore_fermate_;
  } else if (n_fermate_++ < 20) {
    fermate_.push_back(QStringLiteral("riga %1, %2, %3")
                           .arg(e.linea)
                           .arg(QString::fromStdString(visible_text(e.nome)),
                                QString::fromStdString(visible_text(e.messaggio))));
  }
}

// The room's pictures and sheet, on the calling thread (Qt Charts lives in Qt Widgets). e.problema: the
// first that could not be written.
void CorsaAnni::figure_della_stanza(AnnoStanza& e) const {
  const FigureAnno disegno{&*e.risultato, &e.ore, a_.separatori.decimal};
  for (const auto& [dir, formato] :
       {std::pair{&a_.year_png_dir, "png"}, std::pair{&a_.year_svg_dir, "svg"}}) {
    if (dir->isEmpty() || !e.problema.isEmpty()) continue;
    const QString f = QDir(*dir).filePath(e.nome_file + QLatin1Char('.') + QLatin1String(formato));
    // Never over one of the run's inputs, as the hourly tables.
    if (const QString cosa = ingressi_.which(f); !cosa.isEmpty())
      e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
    else
      salva_figure_anno(f, formato, disegno, &e.problema);
  }
  if (!a_.sheet_dir.isEmpty() && e.problema.isEmpty()) {
    // As the room's own year would write it with --sheet, named after its nome.
    const QString file_progetto =
        e.design ? QString::fromStdString(*e.design) : a_.design.value_or(QString());
    DescrizioneAnno d;
    d.file_meteo = a_.weather;
    d.meteo = &meteo_;
    d.base = e.base;
    d.file_progetto = file_progetto;
    d.progetto_da_meteo = e.da->da_meteo;
    d.chiavi_da_meteo = e.da->chiavi_da_meteo;
    d.ingressi = &e.ingressi;
    d.aperture = e.aperture;
    const IntestazioneFoglio intestazione{a_.project_name,
                                          QString::fromStdString(e.nome_stanza),
                                          a_.author,
                                          QStringLiteral(QUORVEX_VERSION),
                                          file_progetto,
                                          data_della_corsa(),
                                          false};
    const QString f = QDir(a_.sheet_dir).filePath(e.nome_file + QStringLiteral(".pdf"));
    if (const QString cosa = ingressi_.which(f); !cosa.isEmpty())
      e.problema = QStringLiteral("cannot write %1: it is %2, which the run reads").arg(f, cosa);
    else
      salva_foglio(f, componi_foglio_anno(intestazione, d, *e.risultato, e.ore, a_.separatori.decimal),
                   &e.problema);
  }
}

// The next room of the second pass and its basis; false at the end or when the file no longer gives the
// rooms the first pass read (guasto says why).
bool CorsaAnni::prossima_voce(VoceAnno& v) {
  if (lette_ == n_stanze_ || !guasto_.isEmpty()) return false;
  if (!file_->next(v.stanza, &guasto_)) {
    if (guasto_.isEmpty()) guasto_ = QStringLiteral("%1: it has fewer rooms than it had").arg(a_.rooms);
    return false;
  }
  ++lette_;
  if (!v.stanza.design && !con_base_cli_) {
    guasto_ = QStringLiteral("%1, line %2: a room without a design cell that was not there before")
                  .arg(a_.rooms)
                  .arg(v.stanza.riga);
    return false;
  }
  if (!v.stanza.design) {
    v.base = &base_cli_;
  } else if (const auto it = basi_file_.find(*v.stanza.design); it != basi_file_.end()) {
    v.base = it->second.get();
  } else {
    guasto_ = QStringLiteral("%1, line %2: a design file that was not there before")
                  .arg(a_.rooms)
                  .arg(v.stanza.riga);
    return false;
  }
  if (!a_.hourly_dir.isEmpty() || !a_.report_dir.isEmpty() || figure_)
    v.nome_file = nomi_file_.next(v.stanza.nome);
  return true;
}

// The end of the run: the totals, the result file in place, standard error and the shard's manifest; the
// exit status.
int CorsaAnni::concludi() {
  if (guasto_.isEmpty() && !file_->unchanged())
    guasto_ = QStringLiteral("%1: it changed while the rooms ran").arg(a_.rooms);
  int status = exit_ok;
  std::string totale;
  riga_anno(totale, "totale", std::to_string(concluse_) + "/" + std::to_string(n_corse_), totali_, larghezza_,
            totali_massa_, con_massa_);
  if (tabella_scritta_) tabella_scritta_ = write_standard_output(out_, "the table", totale);
  if (!tabella_scritta_) status = exit_error;
  if (!finish_rooms_file(guasto_, uscita_, a_.out, fine_anni_stanze(json_), problemi_, n_problemi_))
    status = exit_error;
  // A shard that wrote all it had to is done, also when some of its rooms stopped: the merge's status says
  // so for the whole run.
  const int status_shard = status;
  riporta_fine_stanze({.anni = true,
                       .stanze = n_corse_,
                       .n_fermate = n_fermate_,
                       .fermate = &fermate_,
                       .con_ore_fermate = con_ore_fermate_});
  if (n_fermate_ > 0 || con_ore_fermate_ > 0) status = exit_error;
  if (manifesto_) return manifesto_->scrivi(status_shard, concluse_, n_fermate_, con_ore_fermate_, fermate_);
  return status;
}

int CorsaAnni::esegui() {
  if (const Fine f = primo_passaggio()) return *f;
  if (const Fine f = base_delle_opzioni()) return *f;
  if (refused(ingressi_.output_over_input({{"--out", a_.out}}))) return exit_usage;
  // A shard runs its block of the rows; the whole run, all of them.
  if (manifesto_) manifesto_->imposta_righe(n_stanze_);
  blocco_shard_ = manifesto_ ? manifesto_->blocco() : BloccoShard{0, n_stanze_};
  n_corse_ = blocco_shard_.righe();
  if (const Fine f = crea_cartelle()) return *f;
  inizia();
  file_->rewind();
  // Rooms' years differ in length and go out in the rooms' order, so one long year holds every later result
  // back. A year held back is its table row and, with pictures or sheets, its hours (some 200 KB): four years
  // per job keep the workers busy behind a long one then (with 2 per job, 8 jobs idled a fifth of the time);
  // without them a year held back is a few hundred bytes, and 16 per job keep 15 jobs busy behind it (with
  // 4, 15 jobs took 1.2 times as long as 15 processes each given a fifteenth of the rooms).
  const auto leggi_voce = [this](VoceAnno& v) { return prossima_voce(v); };
  const std::size_t anni_per_job = figure_ ? 4 : 16;
  run_in_order<VoceAnno, AnnoStanza>(
      a_.jobs, anni_per_job * static_cast<std::size_t>(a_.jobs),
      [&](VoceAnno& v) { return prossima_del_blocco(blocco_shard_, lette_, leggi_voce, v); },
      [this](VoceAnno voce) { return lavoro(std::move(voce)); },
      [this](AnnoStanza e) { consegna(std::move(e)); });
  return concludi();
}

}  // namespace

int rooms_year_mode(const Argomenti& a) {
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
  return CorsaAnni(a, *meteo, *file).esegui();
}

}  // namespace quorvex::cli
