// quorvex-calc: the calculation window without a screen. It paints the window's chart once at the client size
// given, runs one "Calcola" on the seven field texts, and writes the console report to standard output byte
// for byte. Exit status: 0 when the calculation ends normally, 1 when it stops with an error (its message on
// standard error), 2 for a usage error. --results writes the results as a JSON object after a normal end.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cli/man_page.h"
#include "cli/rooms_mode.h"
#include "comp_EP/calculation/calcolo.h"
#include "comp_EP/calculation/risultati.h"
#include "comp_EP/chart/grid.h"
#include "comp_EP/chart/recording_canvas.h"
#include "comp_EP/picture.h"
#include "comp_EP/regional.h"
#include "files/design_json.h"
#include "files/results_out.h"
#include "report/calc_error.h"
#include "report/output.h"

namespace {

using namespace quorvex;

constexpr int exit_ok = 0;
constexpr int exit_error = 1;
constexpr int exit_usage = 2;

struct Campo {
  const char* option;
  const char* description;
  std::string Campi::*field;
};

// The seven fields in the order of the window's Edit1 ... Edit7.
const Campo campi_cli[] = {
    {"occupanti", "Edit1: number of occupants.", &Campi::Edit1},
    {"t-esterna",
     "Edit2: outdoor temperature [\xC2\xB0"
     "C].",
     &Campi::Edit2},
    {"ur-esterna", "Edit3: outdoor relative humidity [%].", &Campi::Edit3},
    {"u-medio", "Edit4: mean envelope transmittance [W/(m2 K)].", &Campi::Edit4},
    {"sup-disp", "Edit5: dispersing envelope area [m2].", &Campi::Edit5},
    {"rad-sol", "Edit6: solar gain entering the room [W].", &Campi::Edit6},
    {"altre-fonti", "Edit7: power of other internal sources [W].", &Campi::Edit7},
};

const char* const descrizione =
    "Quorvex calculation without a window: paints the calculation window's Mollier chart once at the client\n"
    "size given, runs one \"Calcola\" on the seven field texts and writes the console report to standard\n"
    "output, byte for byte as the window's console shows it (CR LF line ends).\n"
    "\n"
    "Each field option is the text typed into the window's field, converted with the decimal separator of\n"
    "the user's locale (LC_ALL / LC_NUMERIC / LANG). A field not given keeps its initial text (\"Edit1\" "
    "...\n"
    "\"Edit7\") and fails its conversion exactly as in the window.\n"
    "\n"
    "Exit status: 0 when the calculation ends normally; 1 when it stops with an error, whose message goes "
    "to\n"
    "standard error (the report lines already written stay on standard output); 2 for a usage error.\n"
    "\n"
    "Pictures (--png, --svg) show the window's client area after the calculation: white background, the\n"
    "chart grid, then what the calculation drew. They are written also when the calculation stops with an\n"
    "error, with what was drawn until then. --ops lists the drawing operations as text: a line \"# paint\",\n"
    "the operations of the paint, a line \"# calcola\" and the operations of the calculation, one per line:\n"
    "pen R G B | style solid | style dot | move X Y | line X Y | ellipse X1 Y1 X2 Y2 | text X Y ESC STRING\n"
    "(ESC: the text's rotation in tenths of a degree, 0 for horizontal).\n"
    "\n"
    "--results writes a JSON object, only when the calculation ends normally (on an error no file is\n"
    "written and an existing one stays as it was). Units are part of the key names (_C degrees Celsius,\n"
    "_kg_kg kg/kg, _kJ_kg kJ/kg, _kg_s kg/s, _kW, _W, _frac a fraction). Keys: \"input\" (the fields as\n"
    "converted: n_occupanti, taex_C, ur_est_frac, U_medio_W_m2K, sup_disp_m2, rad_sol_W, Q_int_W, the last\n"
    "being Edit7 plus 65 W per occupant), pot_inst_neg_kW, pot_inst_pos_kW, and for the current condition\n"
    "\"regime\" (estivo, invernale or intermedio), \"ciclo\" (estivo or invernale), portata_ve_kg_s,\n"
    "portata_tot_kg_s, carico_sens_W, pot_BC_W, pot_BF_W, EP_BC_W, EP_BF_W, EPill_W and \"stati\": the air\n"
    "states E, A, I, M, 1, 2 of its cycle, each with t_C, x_kg_kg, h_kJ_kg. The temperature of M, and of I,\n"
    "1 and 2 after a winter cycle, follows from h and x. Numbers carry full double precision.\n"
    "\n"
    "--design reads a JSON object of design parameters; every key is optional and keeps the built-in value\n"
    "when absent. With --design, --results records the basis in use under \"progetto\". Keys (built-in\n"
    "value):\n"
    "%1\n"
    "\n"
    "--rooms runs every row of a CSV file (\",\" or \";\" between cells, a header naming the columns nome,\n"
    "occupanti, t-esterna, ur-esterna, u-medio, sup-disp, rad-sol, altre-fonti, design) as one \"Calcola\"\n"
    "and prints one line per room and a totals line. A field column that is absent takes the field option,\n"
    "else the field's initial text; a \"design\" cell names a design file for its row (empty: the built-in\n"
    "basis). Exit status with --rooms: 0 when every room ended, 1 when any stopped (standard error names\n"
    "them) or a file could not be written, 2 for a usage error or a file that cannot be read.\n"
    "\n"
    "Example:\n"
    "  quorvex-calc --occupanti 2 --t-esterna 30 --ur-esterna 60 --u-medio 0.5 --sup-disp 100 \\\n"
    "               --rad-sol 300 --altre-fonti 0 --png chart.png --results results.json";

// More threads than this would only share the same processors.
constexpr int max_jobs = 1024;

// The largest client side accepted, so that a picture stays within what an image can hold.
constexpr int max_lato = 16384;

// "WxH": 1 to 6 ASCII digits a side, ASCII white space (space, tab, line feed, vertical tab, form feed,
// carriage return) allowed around each number; sides from 1 to max_lato. Read by hand because it runs at
// every start, where compiling a regular expression would cost more than the whole calculation.
std::optional<std::pair<int, int>> leggi_dimensione(const QString& text) {
  const auto spazio = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  qsizetype i = 0;
  const qsizetype n = text.size();
  // One side and the white space around it; -1 unless it has 1 to 6 digits.
  const auto lato = [&] {
    while (i < n && spazio(text[i].unicode())) ++i;
    int value = 0;
    int digits = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
      value = value * 10 + (text[i].unicode() - u'0');
    while (i < n && spazio(text[i].unicode())) ++i;
    return digits >= 1 && digits <= 6 ? value : -1;
  };
  const int w = lato();
  if (w < 0 || i == n || (text[i] != u'x' && text[i] != u'X')) return std::nullopt;
  ++i;
  const int h = lato();
  if (h < 0 || i != n) return std::nullopt;
  if (w < 1 || h < 1 || w > max_lato || h > max_lato) return std::nullopt;
  return std::make_pair(w, h);
}

// The design basis's keys with their built-in values, a few to a line, for the help text.
QString chiavi_progetto() {
  QString testo;
  QString riga = QStringLiteral(" ");
  for (const ParametroProgetto& k : parametri_progetto()) {
    const QString voce =
        QStringLiteral(" %1 (%2)")
            .arg(QString::fromLatin1(k.chiave.data(), k.chiave.size()), QString::number(k.predefinito()));
    if (riga.size() + voce.size() + 1 > 104) {
      testo += riga + QStringLiteral(",\n");
      riga = QStringLiteral(" ");
    } else if (riga.size() > 1) {
      riga += u',';
    }
    riga += voce;
  }
  return testo + riga + u'.';
}

void errore(const QString& message) {
  std::fprintf(stderr, "quorvex-calc: %s\n", qPrintable(message));
}

// Qt's own diagnostics (a missing runtime directory, font notes) are not part of this tool's interface:
// standard error carries only its messages. Qt's fatal errors still end the process.
void filtra_messaggi_qt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) errore(message);
}

bool chiede_immagine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--png") || a.starts_with("--svg")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (| head) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  qInstallMessageHandler(filtra_messaggi_qt);

  // Pictures need the font machinery of a GUI application; without them the lighter core one suffices.
  std::unique_ptr<QCoreApplication> app;
  if (chiede_immagine(argc, argv)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QStringLiteral("quorvex-calc"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(descrizione).arg(chiavi_progetto()));
  const QCommandLineOption help_option = parser.addHelpOption();
  const QCommandLineOption version_option = parser.addVersionOption();
  const QCommandLineOption size_option(
      QStringLiteral("size"), QStringLiteral("Client size of the calculation window (default 748x761)."),
      QStringLiteral("WxH"), QStringLiteral("748x761"));
  const QCommandLineOption png_option(
      QStringLiteral("png"), QStringLiteral("Write the window's picture as PNG."), QStringLiteral("FILE"));
  const QCommandLineOption svg_option(
      QStringLiteral("svg"), QStringLiteral("Write the window's picture as SVG."), QStringLiteral("FILE"));
  const QCommandLineOption ops_option(
      QStringLiteral("ops"), QStringLiteral("Write the drawing operations as text."), QStringLiteral("FILE"));
  parser.addOption(size_option);
  parser.addOption(png_option);
  parser.addOption(svg_option);
  const QCommandLineOption results_option(QStringLiteral("results"),
                                          QStringLiteral("Write the results as JSON after a normal end."),
                                          QStringLiteral("FILE"));
  const QCommandLineOption design_option(
      QStringLiteral("design"),
      QStringLiteral("Read the design basis (climate, set-points, hours, plant figures) from a JSON file."),
      QStringLiteral("FILE"));
  const QCommandLineOption rooms_option(
      QStringLiteral("rooms"),
      QStringLiteral("Run every room of a CSV file (columns nome, the field options without dashes, design); "
                     "print a table of the rooms."),
      QStringLiteral("FILE"));
  const QCommandLineOption out_option(
      QStringLiteral("out"),
      QStringLiteral("With --rooms: write every room's results to FILE.csv or FILE.json."),
      QStringLiteral("FILE"));
  const QCommandLineOption report_dir_option(
      QStringLiteral("report-dir"), QStringLiteral("With --rooms: write each room's report into DIR."),
      QStringLiteral("DIR"));
  const QCommandLineOption png_dir_option(
      QStringLiteral("png-dir"), QStringLiteral("With --rooms: write each room's picture as PNG into DIR."),
      QStringLiteral("DIR"));
  const QCommandLineOption svg_dir_option(
      QStringLiteral("svg-dir"), QStringLiteral("With --rooms: write each room's picture as SVG into DIR."),
      QStringLiteral("DIR"));
  const QCommandLineOption jobs_option(
      QStringLiteral("jobs"),
      QStringLiteral("With --rooms: run N rooms at a time (default: the number of processors)."),
      QStringLiteral("N"));
  // The manual page is this help text laid out for man; the build writes it from here.
  QCommandLineOption man_option(QStringLiteral("man"), QStringLiteral("Print the manual page (roff)."));
  man_option.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(ops_option);
  parser.addOption(results_option);
  parser.addOption(man_option);
  for (const QCommandLineOption* o : {&design_option, &rooms_option, &out_option, &report_dir_option,
                                      &png_dir_option, &svg_dir_option, &jobs_option})
    parser.addOption(*o);
  std::vector<QCommandLineOption> field_options;
  for (const Campo& c : campi_cli) {
    field_options.emplace_back(QString::fromLatin1(c.option), QString::fromUtf8(c.description),
                               QStringLiteral("T"));
    parser.addOption(field_options.back());
  }

  if (!parser.parse(QCoreApplication::arguments())) {
    errore(parser.errorText());
    std::fprintf(stderr, "Try 'quorvex-calc --help' for more information.\n");
    return exit_usage;
  }
  if (parser.isSet(help_option)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_error;
  }
  if (parser.isSet(man_option)) {
    const std::string page =
        man_page("quorvex-calc", parser.helpText().toStdString(), QUORVEX_VERSION, QUORVEX_RELEASE_DATE);
    std::fputs(page.c_str(), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_error;
  }
  if (parser.isSet(version_option)) {
    std::printf("quorvex-calc %s\n", QUORVEX_VERSION);
    return std::fflush(stdout) == 0 ? exit_ok : exit_error;
  }
  if (!parser.positionalArguments().isEmpty()) {
    errore(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    std::fprintf(stderr, "Try 'quorvex-calc --help' for more information.\n");
    return exit_usage;
  }
  const auto dimensione = leggi_dimensione(parser.value(size_option));
  if (!dimensione) {
    errore(QStringLiteral("invalid --size '%1': expected WxH with sides from 1 to %2")
               .arg(parser.value(size_option))
               .arg(max_lato));
    return exit_usage;
  }
  const auto [W, H] = *dimensione;

  Campi campi;
  for (std::size_t i = 0; i < field_options.size(); ++i) {
    if (parser.isSet(field_options[i]))
      campi.*(campi_cli[i].field) = parser.value(field_options[i]).toStdString();
  }

  Progetto base;
  if (parser.isSet(design_option)) {
    QString problema;
    const std::optional<Progetto> letto = leggi_progetto(parser.value(design_option), &problema);
    if (!letto) {
      errore(problema);
      return exit_usage;
    }
    base = *letto;
  }

  const Separators separatori = separatori_regionali();

  if (parser.isSet(rooms_option)) {
    for (const QCommandLineOption* o : {&png_option, &svg_option, &ops_option, &results_option}) {
      if (parser.isSet(*o)) {
        errore(QStringLiteral("--%1 is for a single room; with --rooms use --out, --report-dir, --png-dir, "
                              "--svg-dir")
                   .arg(o->names().first()));
        return exit_usage;
      }
    }
    OpzioniRooms r;
    r.rooms = parser.value(rooms_option);
    r.predefiniti = campi;
    if (parser.isSet(design_option)) r.design = parser.value(design_option);
    r.base = base;
    r.W = W;
    r.H = H;
    r.separatori = separatori;
    r.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (parser.isSet(jobs_option)) {
      bool ok = false;
      const int n = parser.value(jobs_option).toInt(&ok);
      if (!ok || n < 1 || n > max_jobs) {
        errore(QStringLiteral("invalid --jobs '%1': expected a whole number from 1 to %2")
                   .arg(parser.value(jobs_option))
                   .arg(max_jobs));
        return exit_usage;
      }
      r.jobs = n;
    }
    r.out = parser.value(out_option);
    if (!r.out.isEmpty() && !r.out.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
        !r.out.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
      errore(QStringLiteral("invalid --out '%1': the name must end in .csv or .json").arg(r.out));
      return exit_usage;
    }
    r.report_dir = parser.value(report_dir_option);
    r.png_dir = parser.value(png_dir_option);
    r.svg_dir = parser.value(svg_dir_option);
    return esegui_rooms(r);
  }
  for (const QCommandLineOption* o :
       {&out_option, &report_dir_option, &png_dir_option, &svg_dir_option, &jobs_option}) {
    if (parser.isSet(*o)) {
      errore(QStringLiteral("--%1 needs --rooms").arg(o->names().first()));
      return exit_usage;
    }
  }

  Telaio telaio;
  // The window's paint, recorded for --ops. Its other effects (the frame, p_atm) are set again by the
  // calculation itself, so without --ops it would be work that nothing sees; the pictures paint their own.
  RecordingCanvas paint;
  if (parser.isSet(ops_option)) FormPaint(telaio, paint, W, H, separatori.decimal);

  FdSink stdout_sink(1);
  Output out(stdout_sink);
  Calcolo calcolo(telaio, out);
  calcolo.usa_progetto(base);
  RecordingCanvas disegno;
  int status = exit_ok;
  try {
    calcolo.calcolaClick(campi, W, H, separatori, disegno);
  } catch (const std::exception& e) {
    errore(QString::fromUtf8(e.what()));
    status = exit_error;
  }

  QString problema;
  if (parser.isSet(ops_option)) {
    std::string testo = "# paint\n";
    int escapement = 0;
    paint.append_text(testo, escapement);
    testo += "# calcola\n";
    disegno.append_text(testo, escapement);
    if (!write_whole_file(parser.value(ops_option), QByteArray::fromStdString(testo), &problema)) {
      errore(QStringLiteral("cannot write %1: %2").arg(parser.value(ops_option), problema));
      status = exit_error;
    }
  }
  if (parser.isSet(png_option) &&
      !save_png(parser.value(png_option), telaio, W, H, separatori.decimal, disegno, &problema)) {
    errore(problema);
    status = exit_error;
  }
  if (parser.isSet(svg_option) &&
      !save_svg(parser.value(svg_option), telaio, W, H, separatori.decimal, disegno, &problema)) {
    errore(problema);
    status = exit_error;
  }
  if (parser.isSet(results_option) && status == exit_ok) {
    QJsonObject r = risultati_json(risultati_di(calcolo));
    // The basis is recorded when one was given, so that results without --design stay as they always were.
    if (parser.isSet(design_option)) r.insert(QStringLiteral("progetto"), progetto_json(base));
    if (!write_whole_file(parser.value(results_option), QJsonDocument(r).toJson(QJsonDocument::Indented),
                          &problema)) {
      errore(QStringLiteral("cannot write %1: %2").arg(parser.value(results_option), problema));
      status = exit_error;
    }
  }
  return status;
}
