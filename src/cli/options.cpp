#include "cli/options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cstdio>
#include <thread>
#include <tuple>
#include <vector>

#include "cli/help_text.h"
#include "cli/messages.h"
#include "cli/options_massa.h"
#include "cli/shard.h"
#include "core/moist_air/moist_air.h"
#include "files/design_json.h"
#include "files/file_names.h"
#include "files/regional.h"

namespace quorvex::cli {

namespace {

// More threads than this would only share the same processors.
constexpr int max_jobs = 1024;

// The largest client side accepted, so that a picture stays within what an image can hold.
constexpr int max_lato = 16384;

// What a mode that does not take an option says of it, after "--name ".
constexpr const char* solo_singola =
    "is for a single room; with --rooms use --out, --report-dir, --png-dir, --svg-dir";
constexpr const char* solo_singola_foglio =
    "is for a single room; with --rooms use --sheet-dir, and each sheet names its room's nome";
constexpr const char* solo_stanze = "needs --rooms";
constexpr const char* solo_un_anno = "is for one room's year (--weather without --rooms)";

// A member of Argomenti that holds an option's text.
using Testo = QString Argomenti::*;

// One option: its name without dashes, its value's name (nullptr for none), its help, the modes that take
// it and what the others say of it, and where its text goes (nullptr: read on its own below).
struct Voce {
  // Also the key by which opzione() finds the entry, so a name changed here must change in those
  // calls too.
  const char* nome;
  // The text matters beyond the help: one that starts with "FILE", or is exactly "DIR", makes an
  // empty value an error (nomina_un_file).
  const char* valore;
  const char* aiuto;
  // A set of Modo bits, tested with & against the mode of the run.
  unsigned modi;
  // May be nullptr where no mode refuses the option, or where one of the two general reasons about
  // --weather covers each refusal; otherwise the message would end without a reason.
  const char* rifiuto;
  Testo testo;
  // What the parser returns when the option is not given; isSet() stays false for it.
  const char* predefinito = nullptr;
};

// Unions of the Modo bits, so each mode must keep a bit of its own.
constexpr unsigned tutti = singola | stanze | anno | anni;
constexpr unsigned una_stanza = singola | anno;
constexpr unsigned molte_stanze = stanze | anni;

// In the order --help lists them.
const std::array<Voce, 38> voci{{
    {"size", "WxH",
     "Width x height of the calculation window's client area in pixels, 1 to 16384 each (default 748x761, "
     "the window's own); the chart's scale and the positions follow it.",
     tutti, nullptr, nullptr, "748x761"},
    {"weather", "FILE.epw",
     "A year of hours: run the current condition of every hour of an EnergyPlus weather file (see above) "
     "instead of the typed outdoor condition.",
     anno | anni, nullptr, &Argomenti::weather},
    {"png", "FILE", "Write a PNG picture of the window's client area after the calculation.", singola,
     solo_singola, &Argomenti::png},
    {"svg", "FILE", "Write an SVG picture of the window's client area after the calculation.", singola,
     solo_singola, &Argomenti::svg},
    {"ops", "FILE", "Write the window's drawing operations as text (see above).", singola, solo_singola,
     &Argomenti::ops},
    {"results", "FILE",
     "Write the results as a JSON object after a normal end (see above); with --weather, the year's.",
     una_stanza, solo_singola, &Argomenti::results},
    {"hourly", "FILE.csv", "With --weather: write the table of the hours (see above).", anno,
     "is for one room's year; with --rooms use --hourly-dir", &Argomenti::hourly},
    {"report", "FILE",
     "With --weather: write the whole console report of the year (the design cases once, then every hour "
     "with the plant on).",
     anno, "is for one room's year", &Argomenti::report},
    {"year-png", "FILE",
     "With --weather: write the pictures of the year as one PNG: the primary energy of each month by use, "
     "the carpet of the coil powers hour by hour, the duration curve of the coil powers.",
     anno, "is for one room's year; with --rooms use --year-png-dir", &Argomenti::year_png},
    {"year-svg", "FILE", "With --weather: write the pictures of the year as one SVG.", anno,
     "is for one room's year; with --rooms use --year-svg-dir", &Argomenti::year_svg},
    {"design-from-weather", nullptr,
     "With --weather: take the design temperatures and the summer design humidity from the weather file's "
     "design conditions or, for a file without them, from its hours (the dry bulbs that 0.4 % of the hours "
     "lie below and above, and the mean relative humidity of the hours from the warm one up); the keys of "
     "--design still win.",
     anno | anni, nullptr, nullptr},
    {"sheet", "FILE.pdf",
     "Write the calculation sheet (A4 PDF) after a normal end; none when the run stops. With --weather, the "
     "sheet of the room's year: the inputs, the basis, the data that choose the unit and a page Fabbisogno "
     "annuo.",
     una_stanza, solo_singola_foglio, &Argomenti::sheet},
    {"sheet-dir", "DIR",
     "With --rooms: a calculation sheet per room that ends, named after its nome; with --weather too, the "
     "sheet of the room's year.",
     molte_stanze, solo_stanze, &Argomenti::sheet_dir},
    {"sheet-appendix", nullptr,
     "End the sheet (--sheet, or each one of --sheet-dir) with the console report as an appendix, line for "
     "line; without it the sheet has no appendix.",
     singola | stanze, nullptr, nullptr},
    {"project-name", "TEXT", "Project named in the sheet's title block.", tutti, nullptr,
     &Argomenti::project_name},
    {"room-name", "TEXT", "Room named in the sheet's title block and on every page.", una_stanza,
     solo_singola_foglio, &Argomenti::room_name},
    {"author", "TEXT", "Author named in the sheet's title block.", tutti, nullptr, &Argomenti::author},
    {"design", "FILE", "Read the design basis (climate, set-points, hours, plant figures) from a JSON file.",
     tutti, nullptr, nullptr},
    {"rooms", "FILE",
     "Run every room of a CSV file (columns nome, the field options without dashes, design); print a table "
     "of the rooms.",
     tutti, nullptr, &Argomenti::rooms},
    {"out", "FILE",
     "With --rooms: write every room's results to FILE.csv or FILE.json. With --merge: the whole run's "
     "file, or a folder to write it into under the name the shards were given.",
     molte_stanze | fusione, solo_stanze, &Argomenti::out},
    {"report-dir", "DIR",
     "With --rooms: write each room's report into DIR; with --weather too, the report of the room's year.",
     molte_stanze, solo_stanze, &Argomenti::report_dir},
    {"png-dir", "DIR", "With --rooms: write each room's picture as PNG into DIR.", stanze, solo_stanze,
     &Argomenti::png_dir},
    {"svg-dir", "DIR", "With --rooms: write each room's picture as SVG into DIR.", stanze, solo_stanze,
     &Argomenti::svg_dir},
    {"hourly-dir", "DIR", "With --rooms and --weather: write each room's table of the hours into DIR.", anni,
     "needs --rooms and --weather", &Argomenti::hourly_dir},
    {"year-png-dir", "DIR",
     "With --rooms and --weather: write each room's pictures of the year as PNG into DIR.", anni,
     "needs --rooms and --weather", &Argomenti::year_png_dir},
    {"year-svg-dir", "DIR",
     "With --rooms and --weather: write each room's pictures of the year as SVG into DIR.", anni,
     "needs --rooms and --weather", &Argomenti::year_svg_dir},
    {"jobs", "N", "With --rooms: run N rooms at a time (default: the number of processors).", molte_stanze,
     solo_stanze, nullptr},
    {"csv", "CONVENTION",
     "How the CSV files are written (--hourly, --out, --hourly-dir): \"standard\" (\",\" between cells, the "
     "decimal point) or \"excel-it\" (\";\" and the decimal comma, with a UTF-8 byte-order mark, as "
     "spreadsheets in Italy read them); lines end in CR LF either way. Without it the hourly tables are "
     "standard and a rooms run's files follow the rooms file's convention.",
     anno | molte_stanze, "is for the CSV files of a year or of a rooms run", nullptr},
    {"shard", "K/N",
     "With --rooms and --out: run only the K-th of N contiguous blocks of the rows (the whole file is still "
     "checked); the results go to FILE.K-of-N.csv (or .json) with a manifest FILE.K-of-N.manifest.json "
     "beside it (see above). 'env' takes K and N from an array job's environment.",
     molte_stanze, solo_stanze, nullptr},
    {"shards", "N",
     "With --shard env where the environment gives only the index (AWS Batch, Kubernetes): the number of "
     "shards.",
     molte_stanze, solo_stanze, nullptr},
    {"merge", nullptr,
     "Make the shards named after it (result files, manifests or folders of them) the whole run's: its "
     "table, its --out file byte for byte, its exit status.",
     fusione, nullptr, nullptr},
    {"aperture", "LIST",
     "With --weather: the room's solar apertures, ORIENTATION[/TILT]=AREA items separated by spaces: a "
     "compass point (N NE E SE S SO SW O W NO NW) or a bearing in degrees from north, the tilt from "
     "horizontal (90, a facade, unless given), the effective collecting area [m2].",
     anno | anni, nullptr, nullptr},
    {"massa", "CLASS|CM/AM",
     "With --weather: the room has thermal mass (see above): a class, molto-leggera, leggera, media, "
     "pesante or molto-pesante, or C_m/A_f in kJ/(m2 K) and A_m/A_f, e.g. 42.2/2.95; needs "
     "--sup-pavimento.",
     anno, solo_un_anno, &Argomenti::massa},
    {"sup-pavimento", "M2", "With --massa: the room's floor area A_f [m2], above zero.", anno, solo_un_anno,
     &Argomenti::sup_pavimento},
    {"ua-finestre", "W/K",
     "With --massa: the windows' U*A [W/K] (default 0); --u-medio x --sup-disp is then the opaque part.",
     anno, solo_un_anno, &Argomenti::ua_finestre},
    {"ricambi", "N",
     "With --massa and --volume: the infiltration's air changes per hour (default 0), at the outdoor "
     "temperature, besides the unit's outdoor air.",
     anno, solo_un_anno, &Argomenti::ricambi},
    {"volume", "M3", "With --massa and --ricambi: the room's air volume [m3].", anno, solo_un_anno,
     &Argomenti::volume},
    {"sup-interne", "M2",
     "With --massa: the area of the room's internal surfaces A_t [m2] (default 4.5 x --sup-pavimento).", anno,
     solo_un_anno, &Argomenti::sup_interne},
}};

// The options whose value names a file or a folder: an empty one names nothing.
bool nomina_un_file(const Voce& v) {
  // A flag has no value that could be empty, and the view below may not be built from a null
  // pointer.
  if (!v.valore) return false;
  const std::string_view valore = v.valore;
  return valore.starts_with("FILE") || valore == "DIR";
}

// "WxH": 1 to 6 ASCII digits a side, ASCII white space (space, tab, line feed, vertical tab, form feed,
// carriage return) allowed around each number; sides from 1 to max_lato. Read by hand because it runs at
// every start, where compiling a regular expression would cost more than the whole calculation.
std::optional<std::pair<int, int>> leggi_dimensione(const QString& text) {
  // Tab to carriage return are the consecutive codes 9 to 13, which covers the five control
  // characters in one range.
  const auto spazio = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  qsizetype i = 0;
  const qsizetype n = text.size();
  // One side and the white space around it; -1 unless it has 1 to 6 digits.
  const auto lato = [&] {
    while (i < n && spazio(text[i].unicode())) ++i;
    int value = 0;
    int digits = 0;
    // Digits past the sixth make the side invalid; they are counted, not added, so nothing overflows.
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
      // "1234567" stops adding at 123456 but counts seven digits, so the side is refused rather
      // than cut short.
      if (digits < 6) value = value * 10 + (text[i].unicode() - u'0');
    }
    while (i < n && spazio(text[i].unicode())) ++i;
    // Zero passes here, since -1 alone means a malformed side; the range check at the end refuses
    // it.
    return digits >= 1 && digits <= 6 ? value : -1;
  };
  const int w = lato();
  // The test for the end must come before text[i] is read: "748" alone leaves i at n.
  if (w < 0 || i == n || (text[i] != u'x' && text[i] != u'X')) return std::nullopt;
  ++i;
  const int h = lato();
  // Whatever follows the second side is an error, so "748x761x2" is refused, while " 748 x 761 "
  // gives 748 and 761.
  if (h < 0 || i != n) return std::nullopt;
  if (w < 1 || h < 1 || w > max_lato || h > max_lato) return std::nullopt;
  return std::make_pair(w, h);
}

// The value the help gives a key: the built-in one; for a key a basis may leave out, "none" (the run does
// without) or what a run takes then ("0; a year: the weather file's elevation").
QString valore_predefinito(const ParametroProgetto& k) {
  if (k.presente(Progetto{})) return QString::number(k.predefinito());
  if (k.tipo != TipoParametro::ricavabile) return QStringLiteral("none");
  QString v = QString::number(k.ripiego);
  if (!k.fonte_en.empty())
    v += QStringLiteral("; a year: %1")
             .arg(QLatin1String(k.fonte_en.data(), static_cast<qsizetype>(k.fonte_en.size())));
  return v;
}

// A key or word of the basis table (ASCII) as Qt text.
QLatin1String latino(std::string_view s) {
  return QLatin1String(s.data(), static_cast<qsizetype>(s.size()));
}

// The values a key in words takes, as the help says them: a choice's words with what each means
// ("\"giorno\": the plant runs in the day period; ..."), a set of weekdays' usual sets or a list.
QString valori_a_parole(const ParametroProgetto& k) {
  QStringList parole;
  for (const VoceParola& v : k.voci) {
    QString voce = QStringLiteral("\"%1\"").arg(latino(v.testo));
    if (k.tipo == TipoParametro::scelta) voce += QStringLiteral(": %1").arg(latino(v.significato));
    parole << voce;
  }
  if (k.tipo == TipoParametro::scelta) return parole.join(QStringLiteral("; "));
  return parole.join(QStringLiteral(", ")) + QStringLiteral(" or a list such as \"lun,mer,ven\"");
}

// `testo` broken between words into lines of at most 76 characters.
QString a_capo(const QString& testo) {
  QString s;
  QString riga;
  for (const QString& parola : testo.split(u' ')) {
    if (!riga.isEmpty() && riga.size() + 1 + parola.size() > 76) {
      s += riga + u'\n';
      riga.clear();
    }
    riga += (riga.isEmpty() ? QString() : QStringLiteral(" ")) + parola;
  }
  return s + riga;
}

// The design basis's keys: the number keys with their built-in values, a few to a line, then the keys in
// words with the words they take (the schedule of a year of hours), for the help text.
QString chiavi_progetto() {
  QString testo;
  QString riga = QStringLiteral(" ");
  QStringList a_parole;
  for (const ParametroProgetto& k : tabella_progetto()) {
    if (k.a_parole()) {
      a_parole << QStringLiteral("\"%1\" (%2)").arg(latino(k.chiave), valori_a_parole(k));
      continue;
    }
    const QString voce =
        QStringLiteral(" %1 (%2)")
            .arg(QString::fromLatin1(k.chiave.data(), static_cast<qsizetype>(k.chiave.size())),
                 valore_predefinito(k));
    if (riga.size() + voce.size() + 1 > 76) {
      testo += riga + QStringLiteral(",\n");
      riga = QStringLiteral(" ");
    } else if (riga.size() > 1) {
      riga += u',';
    }
    riga += voce;
  }
  testo += riga + u'.';
  if (a_parole.isEmpty()) return testo;
  return testo + u'\n' +
         a_capo(QStringLiteral("and, for a year of hours, %1.").arg(a_parole.join(QStringLiteral(" and "))));
}

// Returns the status so that a caller can report the error and build its Lettura in one
// expression.
int errore_d_uso(const QString& message, bool suggerisci_help = false) {
  report_error(message);
  if (suggerisci_help) std::fprintf(stderr, "Try 'quorvex-calc --help' for more information.\n");
  return exit_usage;
}

// The parser with the help and version options, every option of the table and each field's, in the order
// --help lists them.
struct Analisi {
  Analisi();
  // The option of the table named `nome`.
  const QCommandLineOption& opzione(std::string_view nome) const {
    for (std::size_t i = 0; i < voci.size(); ++i)
      if (voci[i].nome == nome) return opzioni[i];
    return help_option;  // not reached: every name asked for is in the table
  }
  bool data(std::string_view nome) const { return parser.isSet(opzione(nome)); }
  QString valore(std::string_view nome) const { return parser.value(opzione(nome)); }

  QCommandLineParser parser;
  // Not addHelpOption(): its --help-all would list Qt's own options, which this tool does not take.
  const QCommandLineOption help_option{{QStringLiteral("h"), QStringLiteral("help")},
                                       QStringLiteral("Displays help on commandline options.")};
  QCommandLineOption version_option{QStringLiteral("version")};  // set by the parser
  std::vector<QCommandLineOption> opzioni;                       // as voci
  std::vector<QCommandLineOption> opzioni_campi;                 // as campi_descritti
};

Analisi::Analisi() {
  parser.setApplicationDescription(
      QString::fromUtf8(descrizione).arg(chiavi_progetto(), QString::number(p_atm_standard)));
  parser.addOption(help_option);
  version_option = parser.addVersionOption();
  opzioni.reserve(voci.size());
  for (const Voce& v : voci) {
    if (!v.valore) {
      opzioni.emplace_back(QString::fromLatin1(v.nome), QString::fromUtf8(v.aiuto));  // a flag
    } else {
      opzioni.emplace_back(QString::fromLatin1(v.nome), QString::fromUtf8(v.aiuto),
                           QString::fromLatin1(v.valore),
                           v.predefinito ? QString::fromLatin1(v.predefinito) : QString());
    }
    parser.addOption(opzioni.back());
  }
  for (const DescrizioneCampo& c : campi_descritti) {
    opzioni_campi.emplace_back(QString::fromLatin1(c.opzione), QString::fromUtf8(c.descrizione),
                               QString::fromLatin1(c.valore));
    parser.addOption(opzioni_campi.back());
  }
}

// A step of the reading: nothing to go on, or the exit status it ends with (--help, --version, a usage error
// already said).
using Fine = std::optional<int>;

// The words themselves, --help, --version, and no argument that is not an option but the shards of --merge.
Fine analizza(Analisi& p, const QStringList& argomenti) {
  if (!p.parser.parse(argomenti)) return errore_d_uso(p.parser.errorText(), true);
  StandardOutputSink out;
  if (p.parser.isSet(p.help_option)) {
    const std::string testo = (p.parser.helpText() + QString::fromUtf8(epilogo)).toLocal8Bit().toStdString();
    return write_standard_output(out, "the help text", testo) ? exit_ok : exit_error;
  }
  if (p.parser.isSet(p.version_option))
    return write_standard_output(out, "the version", "quorvex-calc " QUORVEX_VERSION "\n") ? exit_ok
                                                                                           : exit_error;
  if (!p.data("merge") && !p.parser.positionalArguments().isEmpty())
    return errore_d_uso(
        QStringLiteral("unexpected argument '%1'").arg(p.parser.positionalArguments().first()), true);
  return std::nullopt;
}

// The values: the client size, the fields, the texts of the table's options, the design basis and the
// regional symbols.
Fine leggi_valori(const Analisi& p, Argomenti& a) {
  const auto dimensione = leggi_dimensione(p.valore("size"));
  if (!dimensione) {
    return errore_d_uso(QStringLiteral("invalid --size '%1': expected WxH with sides from 1 to %2")
                            .arg(p.valore("size"))
                            .arg(max_lato));
  }
  std::tie(a.W, a.H) = *dimensione;
  for (std::size_t i = 0; i < p.opzioni_campi.size(); ++i) {
    if (p.parser.isSet(p.opzioni_campi[i]))
      a.campi.*(campi_descritti[i].membro) = p.parser.value(p.opzioni_campi[i]).toStdString();
  }
  for (std::size_t i = 0; i < voci.size(); ++i) {
    if (!p.parser.isSet(p.opzioni[i])) continue;
    const QString valore = p.parser.value(p.opzioni[i]);
    if (nomina_un_file(voci[i]) && valore.isEmpty())
      return errore_d_uso(QStringLiteral("--%1: the value is empty; it must name a %2")
                              .arg(QLatin1String(voci[i].nome), std::string_view(voci[i].valore) == "DIR"
                                                                    ? QStringLiteral("folder")
                                                                    : QStringLiteral("file")));
    if (voci[i].testo) a.*(voci[i].testo) = valore;
  }
  if (p.data("design")) {
    QString problema;
    const std::optional<Progetto> letto = leggi_progetto(p.valore("design"), &problema, &a.chiavi_design);
    if (!letto) return errore_d_uso(problema);
    a.base = *letto;
    a.design = p.valore("design");
  }
  a.separatori = separatori_regionali();
  return std::nullopt;
}

// --merge: no field option, and the shards to merge.
Fine leggi_shard_da_unire(const Analisi& p, Argomenti& a) {
  for (std::size_t c = 0; c < p.opzioni_campi.size(); ++c) {
    if (!p.parser.isSet(p.opzioni_campi[c])) continue;
    return errore_d_uso(QStringLiteral("--%1 does not apply to --merge, which takes what the shards ran")
                            .arg(QLatin1String(campi_descritti[c].opzione)));
  }
  for (const QString& f : p.parser.positionalArguments()) a.shard_da_unire.push_back(f);
  if (a.shard_da_unire.empty())
    return errore_d_uso(QStringLiteral("--merge needs the shards: their result files, manifests or folders"));
  return std::nullopt;
}

// A year: the weather gives the outdoor condition of every hour, so its fields are not given.
Fine campi_dal_meteo(const Analisi& p) {
  for (const std::size_t c : {std::size_t{campo::t_esterna}, std::size_t{campo::ur_esterna}}) {
    if (!p.parser.isSet(p.opzioni_campi[c])) continue;
    return errore_d_uso(
        QStringLiteral("--%1 is not used with --weather: the weather file gives the outdoor %2 of every hour")
            .arg(QLatin1String(campi_descritti[c].opzione), c == campo::t_esterna
                                                                ? QStringLiteral("temperature")
                                                                : QStringLiteral("relative humidity")));
  }
  return std::nullopt;
}

// The mode, and no option that it does not take.
Fine leggi_modo(const Analisi& p, Argomenti& a) {
  const bool unione = p.data("merge");
  const bool meteo = p.data("weather");
  const bool molte = p.data("rooms");
  a.modo = unione ? fusione : meteo ? (molte ? anni : anno) : (molte ? stanze : singola);
  const bool modo_anno = a.modo == anno || a.modo == anni;
  const Modo senza_anno = molte ? stanze : singola;
  const Modo con_anno = molte ? anni : anno;
  for (std::size_t i = 0; i < voci.size(); ++i) {
    if (!p.parser.isSet(p.opzioni[i]) || (voci[i].modi & a.modo)) continue;
    // A year of hours takes the outdoor condition from the weather and draws nothing: the options of a
    // Calcola's outcome do not apply to it, and those of a year need the weather.
    const QString perche = unione
                               ? QStringLiteral("does not apply to --merge, which takes what the shards ran")
                           : modo_anno && (voci[i].modi & senza_anno)
                               ? QStringLiteral("does not apply to a year of hours (--weather)")
                           : !modo_anno && (voci[i].modi & con_anno) ? QStringLiteral("needs --weather")
                                                                     : QLatin1String(voci[i].rifiuto);
    return errore_d_uso(QStringLiteral("--%1 %2").arg(QLatin1String(voci[i].nome), perche));
  }
  if (unione) return leggi_shard_da_unire(p, a);
  if (modo_anno) return campi_dal_meteo(p);
  return std::nullopt;
}

// The room's mass, the flags, --jobs and --csv.
Fine leggi_scelte(const Analisi& p, Argomenti& a) {
  if (const std::optional<QString> e = leggi_opzioni_massa(a)) return errore_d_uso(*e);
  a.design_from_weather = p.data("design-from-weather");
  if (p.data("aperture")) a.campi.aperture = p.valore("aperture").toStdString();
  a.sheet_appendix = p.data("sheet-appendix");
  if (a.sheet_appendix && (a.modo == singola ? a.sheet.isEmpty() : a.sheet_dir.isEmpty())) {
    return errore_d_uso(a.modo == singola ? QStringLiteral("--sheet-appendix needs --sheet")
                                          : QStringLiteral("--sheet-appendix needs --sheet-dir"));
  }
  a.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (p.data("jobs")) {
    bool ok = false;
    const int n = p.valore("jobs").toInt(&ok);
    if (!ok || n < 1 || n > max_jobs) {
      return errore_d_uso(QStringLiteral("invalid --jobs '%1': expected a whole number from 1 to %2")
                              .arg(p.valore("jobs"))
                              .arg(max_jobs));
    }
    a.jobs = n;
  }
  if (p.data("csv")) {
    const QString c = p.valore("csv");
    if (c == QLatin1String("standard")) {
      a.csv = CsvConvention{};
    } else if (c == QLatin1String("excel-it")) {
      a.csv = CsvConvention{';', ",", true};
    } else {
      return errore_d_uso(QStringLiteral("invalid --csv '%1': expected standard or excel-it").arg(c));
    }
  }
  return std::nullopt;
}

// The outputs' names end in what they are, so that no output can be written over one of the run's inputs.
Fine controlla_suffissi(const Argomenti& a) {
  if (!a.hourly.isEmpty() && !a.hourly.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
    return errore_d_uso(QStringLiteral("invalid --hourly '%1': the name must end in .csv").arg(a.hourly));
  for (const auto& [nome, file, suffisso] :
       {std::tuple{"year-png", &a.year_png, ".png"}, std::tuple{"year-svg", &a.year_svg, ".svg"}}) {
    if (file->isEmpty() || file->endsWith(QLatin1String(suffisso), Qt::CaseInsensitive)) continue;
    return errore_d_uso(QStringLiteral("invalid --%1 '%2': the name must end in %3")
                            .arg(QLatin1String(nome), *file, QLatin1String(suffisso)));
  }
  // --merge may name a folder for the whole run's file.
  if (!a.out.isEmpty() && !(a.modo == fusione && QFileInfo(a.out).isDir()) &&
      !a.out.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
      !a.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
    return errore_d_uso(QStringLiteral("invalid --out '%1': the name must end in .csv or .json").arg(a.out));
  return std::nullopt;
}

// --shard and --shards: the shard's block, and its own result file beside --out.
Fine leggi_shard_chiesto(const Analisi& p, Argomenti& a) {
  if (p.data("shards") && !p.data("shard")) return errore_d_uso(QStringLiteral("--shards needs --shard env"));
  if (!p.data("shard")) return std::nullopt;
  if (a.out.isEmpty())
    return errore_d_uso(
        QStringLiteral("--shard needs --out: the shard's results and manifest go beside it, for --merge"));
  QString problema;
  const auto ks = leggi_shard(p.valore("shard"), p.data("shards") ? p.valore("shards") : QString(),
                              QProcessEnvironment::systemEnvironment(), &problema);
  if (!ks) return errore_d_uso(problema);
  std::tie(a.shard_k, a.shard_n) = *ks;
  a.out_intero = a.out;
  a.out = file_dello_shard(a.out, a.shard_k, a.shard_n);
  return std::nullopt;
}

}  // namespace

// Works on the raw arguments because the application object must exist before the command line is
// parsed. It may ask for more than the run needs, for instance when a value happens to start with
// "--png"; that costs start-up time but does not change what the options mean.
Applicazione applicazione_necessaria(int argc, char** argv) {
  bool immagine = false, anno = false, figure_anno = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Prefixes, so that "--png=FILE" and "--png-dir" count as well as "--png". A new option that
    // draws must start with one of these or be added here, or the run gets an application without
    // fonts.
    if (a.starts_with("--png") || a.starts_with("--svg") || a.starts_with("--sheet")) immagine = true;
    if (a.starts_with("--year-")) figure_anno = true;
    if (a.starts_with("--weather")) anno = true;
  }
  // A year's sheet holds its pictures.
  if (figure_anno || (anno && immagine)) return Applicazione::widgets;
  return immagine ? Applicazione::gui : Applicazione::core;
}

Lettura leggi_riga_di_comando(int argc, char** argv) {
  QStringList argomenti;
  // A file's name is the bytes given, whatever their encoding (file_names.h).
  for (int i = 0; i < argc; ++i) argomenti << nome_da_byte(argv[i]);
  Analisi p;
  if (const Fine f = analizza(p, argomenti)) return {std::nullopt, *f};
  Argomenti a;
  for (const auto& passo : {leggi_valori, leggi_modo, leggi_scelte})
    if (const Fine f = passo(p, a)) return {std::nullopt, *f};
  if (const Fine f = controlla_suffissi(a)) return {std::nullopt, *f};
  if (const Fine f = leggi_shard_chiesto(p, a)) return {std::nullopt, *f};
  return {std::move(a), exit_ok};
}

}  // namespace quorvex::cli
