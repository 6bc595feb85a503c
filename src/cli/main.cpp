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
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cli/rooms_mode.h"
#include "core/calculation/calcolo.h"
#include "core/calculation/risultati.h"
#include "core/chart/grid.h"
#include "core/chart/recording_canvas.h"
#include "core/report/calc_error.h"
#include "core/report/output.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/regional.h"
#include "files/results_out.h"
#include "files/standard_descriptors.h"
#include "paint/picture.h"
#include "sheet/contenuto.h"
#include "sheet/sheet.h"

namespace {

using namespace quorvex;

constexpr int exit_ok = 0;
constexpr int exit_error = 1;
constexpr int exit_usage = 2;

const char* const descrizione =
    "Quorvex's calculation without a window, for scripts and checks: runs one\n"
    "\"Calcola\" on the seven field values and writes the console report to\n"
    "standard output, byte for byte as the window's console shows it (CR LF line\n"
    "ends).\n"
    "\n"
    "The seven field options are the texts of the calculation window's fields,\n"
    "read as the window reads them: numbers with the decimal separator of the\n"
    "locale (see Environment). Give all seven: a field not given keeps the\n"
    "window's initial text (\"Edit1\" ... \"Edit7\"), which is not a number, so the\n"
    "calculation stops at that field as it would at an empty one.\n"
    "\n"
    "Pictures (--png, --svg) show the window's client area after the calculation:\n"
    "white background, the chart grid, then what the calculation drew. They are\n"
    "written also when the calculation stops with an error, with what was drawn\n"
    "until then. --ops lists the drawing operations as text: a line \"# paint\",\n"
    "the operations of the paint, a line \"# calcola\" and the operations of the\n"
    "calculation, one per line:\n"
    "pen R G B | style solid | style dot | move X Y | line X Y |\n"
    "ellipse X1 Y1 X2 Y2 | text X Y ESC STRING\n"
    "(ESC: the text's rotation in tenths of a degree, 0 for horizontal).\n"
    "\n"
    "--results writes a JSON object, only when the calculation ends normally (on\n"
    "an error no file is written and an existing one stays as it was). Units are\n"
    "part of the key names (_C degrees Celsius, _kg_kg kg/kg, _kJ_kg kJ/kg, _kg_s\n"
    "kg/s, _kW, _W, _Pa, _frac a fraction). Keys: \"input\" (the fields as\n"
    "converted: n_occupanti, taex_C, ur_est_frac, U_medio_W_m2K, sup_disp_m2,\n"
    "rad_sol_W, Q_int_W, the last being the other internal sources plus the\n"
    "occupants' heat; for a humidity above 100 ur_est_frac is the fraction\n"
    "computed from the vapour pressure, pv_est_Pa), pot_inst_neg_kW,\n"
    "pot_inst_pos_kW, and for the current condition \"regime\" (estivo, invernale\n"
    "or intermedio), \"ciclo\" (estivo or invernale), portata_ve_kg_s,\n"
    "portata_tot_kg_s, carico_sens_W, pot_BC_W, pot_BF_W, EP_BC_W, EP_BF_W,\n"
    "EPill_W and \"stati\": the air states E, A, I, M, 1, 2 of its cycle, each with\n"
    "t_C, x_kg_kg, h_kJ_kg. The temperature of M, and of I, 1 and 2 after a\n"
    "winter cycle, follows from h and x. Numbers carry full double precision.\n"
    "\n"
    "--design reads a JSON object of design parameters; every key is optional and\n"
    "keeps the built-in value when absent. With --design, --results records the\n"
    "basis in use under \"progetto\". Keys (built-in value):\n"
    "%1\n"
    "\n"
    "--rooms runs every row of a CSV file (\",\" or \";\" between cells, a header\n"
    "naming the columns nome, occupanti, t-esterna, ur-esterna, u-medio,\n"
    "sup-disp, rad-sol, altre-fonti, design) as one \"Calcola\" and prints one line\n"
    "per room and a totals line. A field column that is absent takes the field\n"
    "option, else the field's initial text; a \"design\" cell names a design file\n"
    "for its row (empty: the built-in basis).";

// What --help prints after the options: the exit statuses, the environment and examples. The manual page
// takes its EXIT STATUS, ENVIRONMENT and EXAMPLES sections from here.
const char* const epilogo =
    "\n"
    "Exit status:\n"
    "  0  the calculation ended normally; with --rooms, every room's did\n"
    "  1  the calculation stopped with an error, whose message is on standard error\n"
    "     (the report lines written before the stop stay on standard output), or\n"
    "     an output could not be written; with --rooms, a room stopped (standard\n"
    "     error names each one)\n"
    "  2  a usage error: an unknown option, a missing value, a bad --size or\n"
    "     --jobs, an argument without option, a --design or --rooms file that\n"
    "     cannot be read\n"
    "\n"
    "Environment:\n"
    "  LC_ALL, LC_NUMERIC, LANG  the first one set names the locale whose decimal\n"
    "                            separator the field values take: 0.5 under C or\n"
    "                            en_US.UTF-8, 0,5 under it_IT.UTF-8\n"
    "  QT_QPA_PLATFORM           not read: pictures and sheets are drawn on Qt's\n"
    "                            offscreen platform with the fonts fontconfig\n"
    "                            finds; with no font, none is written (exit 1)\n"
    "\n"
    "Examples:\n"
    "  Two occupants, 30 \xC2\xB0"
    "C and 60 % outdoors, U 0.5 W/(m2 K) over 100 m2, 300 W of\n"
    "  sun, no other gains; the report to report.txt, the chart as PNG and the\n"
    "  results as JSON:\n"
    "    quorvex-calc --occupanti 2 --t-esterna 30 --ur-esterna 60 \\\n"
    "      --u-medio 0.5 --sup-disp 100 --rad-sol 300 --altre-fonti 0 \\\n"
    "      --png chart.png --results results.json > report.txt\n"
    "  The same room under an Italian locale, which takes the decimal comma:\n"
    "    LC_ALL=it_IT.UTF-8 quorvex-calc --occupanti 2 --t-esterna 30 \\\n"
    "      --ur-esterna 60 --u-medio 0,5 --sup-disp 100 --rad-sol 300 \\\n"
    "      --altre-fonti 0\n"
    "  Every room of rooms.csv (here rows of nome and t-esterna, a sweep over the\n"
    "  outdoor temperature), the other fields from the options, the results as CSV:\n"
    "    quorvex-calc --rooms rooms.csv --occupanti 2 --ur-esterna 60 \\\n"
    "      --u-medio 0.5 --sup-disp 100 --rad-sol 300 --altre-fonti 0 \\\n"
    "      --out sweep.csv\n";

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
    // Digits past the sixth make the side invalid; they are counted, not added, so nothing overflows.
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
      if (digits < 6) value = value * 10 + (text[i].unicode() - u'0');
    }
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
    if (riga.size() + voce.size() + 1 > 76) {
      testo += riga + QStringLiteral(",\n");
      riga = QStringLiteral(" ");
    } else if (riga.size() > 1) {
      riga += u',';
    }
    riga += voce;
  }
  return testo + riga + u'.';
}

// Qt's own diagnostics (a missing runtime directory, font notes) are not part of this tool's interface:
// standard error carries only its messages. Qt's fatal errors still end the process.
void filter_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) errore(message);
}

// Writes `text` (`what`: the help text, the version, the manual page) to standard output. Returns the exit
// status; a failed write says why.
int write_text(const char* what, std::string_view text) {
  StandardOutputSink out;
  const int e = out.write(text);
  if (e == 0) return exit_ok;
  errore(QStringLiteral("cannot write the %1 to standard output: %2")
             .arg(QString::fromLatin1(what), qt_error_string(e)));
  return exit_error;
}

// Pictures and sheets without a font would show every character as an empty box: none is written, and the
// run stops before it starts. Returns false after saying why.
bool font_per_immagini() {
  QString motivo;
  if (fonts_available(&motivo)) return true;
  errore(motivo);
  return false;
}

bool chiede_immagine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--png") || a.starts_with("--svg") || a.starts_with("--sheet")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Before Qt opens its first descriptor: none of them may take the number of standard output.
  if (!secure_standard_descriptors()) {
    std::fputs("quorvex-calc: cannot open /dev/null for a closed standard descriptor\n", stderr);
    return exit_error;
  }
  // A reader that goes away (| head) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  install_temporary_cleanup();
  qInstallMessageHandler(filter_qt_messages);

  // The command line is this tool's alone: Qt is given the program's name only, so that no value (a field
  // typed as "-qmljsdebugger=0", a file named "-platform") is taken by Qt as an option of its own and
  // removed from the arguments.
  QStringList argomenti;
  for (int i = 0; i < argc; ++i) argomenti << QString::fromLocal8Bit(argv[i]);
  int argc_qt = 1;  // outlives the application, declared below
  char* argv_qt[] = {argv[0], nullptr};

  // Pictures need the font machinery of a GUI application; without them the lighter core one suffices.
  std::unique_ptr<QCoreApplication> app;
  if (chiede_immagine(argc, argv)) {
    // Off screen whatever the environment names: another platform ("minimal") may have no fonts at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc_qt, argv_qt);
  } else {
    app = std::make_unique<QCoreApplication>(argc_qt, argv_qt);
  }
  QCoreApplication::setApplicationName(QStringLiteral("quorvex-calc"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(descrizione).arg(chiavi_progetto()));
  // Not addHelpOption(): its --help-all would list Qt's own options, which this tool does not take.
  const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                       QStringLiteral("Displays help on commandline options."));
  parser.addOption(help_option);
  const QCommandLineOption version_option = parser.addVersionOption();
  const QCommandLineOption size_option(
      QStringLiteral("size"),
      QStringLiteral("Width x height of the calculation window's client area in pixels, 1 to 16384 each "
                     "(default 748x761, the window's own); the chart's scale and the positions follow it."),
      QStringLiteral("WxH"), QStringLiteral("748x761"));
  const QCommandLineOption png_option(
      QStringLiteral("png"),
      QStringLiteral("Write a PNG picture of the window's client area after the calculation."),
      QStringLiteral("FILE"));
  const QCommandLineOption svg_option(
      QStringLiteral("svg"),
      QStringLiteral("Write an SVG picture of the window's client area after the calculation."),
      QStringLiteral("FILE"));
  const QCommandLineOption ops_option(
      QStringLiteral("ops"), QStringLiteral("Write the window's drawing operations as text (see above)."),
      QStringLiteral("FILE"));
  parser.addOption(size_option);
  parser.addOption(png_option);
  parser.addOption(svg_option);
  const QCommandLineOption results_option(
      QStringLiteral("results"),
      QStringLiteral("Write the results as a JSON object after a normal end (see above)."),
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
  parser.addOption(ops_option);
  parser.addOption(results_option);
  const QCommandLineOption sheet_option(
      QStringLiteral("sheet"),
      QStringLiteral("Write the calculation sheet (A4 PDF) after a normal end; none when the run stops."),
      QStringLiteral("FILE.pdf"));
  const QCommandLineOption project_option(QStringLiteral("project-name"),
                                          QStringLiteral("Project named in the sheet's title block."),
                                          QStringLiteral("TEXT"));
  const QCommandLineOption room_option(
      QStringLiteral("room-name"), QStringLiteral("Room named in the sheet's title block and on every page."),
      QStringLiteral("TEXT"));
  const QCommandLineOption author_option(QStringLiteral("author"),
                                         QStringLiteral("Author named in the sheet's title block."),
                                         QStringLiteral("TEXT"));
  const QCommandLineOption sheet_dir_option(
      QStringLiteral("sheet-dir"),
      QStringLiteral("With --rooms: a calculation sheet per room that ends, named after its nome."),
      QStringLiteral("DIR"));
  for (const QCommandLineOption* o :
       {&sheet_option, &sheet_dir_option, &project_option, &room_option, &author_option})
    parser.addOption(*o);
  for (const QCommandLineOption* o : {&design_option, &rooms_option, &out_option, &report_dir_option,
                                      &png_dir_option, &svg_dir_option, &jobs_option})
    parser.addOption(*o);
  std::vector<QCommandLineOption> field_options;
  for (const DescrizioneCampo& c : campi_descritti) {
    field_options.emplace_back(QString::fromLatin1(c.opzione), QString::fromUtf8(c.descrizione),
                               QString::fromLatin1(c.valore));
    parser.addOption(field_options.back());
  }

  if (!parser.parse(argomenti)) {
    errore(parser.errorText());
    std::fprintf(stderr, "Try 'quorvex-calc --help' for more information.\n");
    return exit_usage;
  }
  if (parser.isSet(help_option)) {
    return write_text("help text",
                      (parser.helpText() + QString::fromUtf8(epilogo)).toLocal8Bit().toStdString());
  }
  if (parser.isSet(version_option)) return write_text("version", "quorvex-calc " QUORVEX_VERSION "\n");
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
      campi.*(campi_descritti[i].membro) = parser.value(field_options[i]).toStdString();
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
    for (const QCommandLineOption* o : {&sheet_option, &room_option}) {
      if (parser.isSet(*o)) {
        errore(QStringLiteral("--%1 is for a single room; with --rooms use --sheet-dir, and each sheet names "
                              "its room's nome")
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
    r.sheet_dir = parser.value(sheet_dir_option);
    r.intestazione = {parser.value(project_option),    {}, parser.value(author_option),
                      QStringLiteral(QUORVEX_VERSION), {}, data_della_corsa()};
    if ((!r.png_dir.isEmpty() || !r.svg_dir.isEmpty() || !r.sheet_dir.isEmpty()) && !font_per_immagini())
      return exit_error;
    return esegui_rooms(r);
  }
  for (const QCommandLineOption* o :
       {&out_option, &report_dir_option, &png_dir_option, &svg_dir_option, &sheet_dir_option, &jobs_option}) {
    if (parser.isSet(*o)) {
      errore(QStringLiteral("--%1 needs --rooms").arg(o->names().first()));
      return exit_usage;
    }
  }

  if ((parser.isSet(png_option) || parser.isSet(svg_option) || parser.isSet(sheet_option)) &&
      !font_per_immagini())
    return exit_error;
  Telaio telaio;
  // The window's paint, recorded for --ops. Its other effects (the frame, p_atm) are set again by the
  // calculation itself, so without --ops it would be work that nothing sees; the pictures paint their own.
  RecordingCanvas paint;
  if (parser.isSet(ops_option)) FormPaint(telaio, paint, W, H, separatori.decimal);

  StandardOutputSink stdout_sink;
  // The sheet's appendix is the report as it went to standard output.
  CopiaRapporto copia_rapporto(stdout_sink);
  Output out(stdout_sink);
  if (parser.isSet(sheet_option)) out.bind(copia_rapporto);
  Calcolo calcolo(telaio, out);
  calcolo.usa_progetto(base);
  RecordingCanvas disegno;
  int status = exit_ok;
  bool finito = false;
  try {
    calcolo.calcolaClick(campi, W, H, separatori, disegno);
    finito = true;
  } catch (const ErroreCampo& e) {
    // The option that carried the refused text, before the conversion's own message.
    const bool noto = e.campo() >= 0 && e.campo() < static_cast<int>(std::size(campi_descritti));
    errore(noto ? QStringLiteral("--%1: %2")
                      .arg(QLatin1String(campi_descritti[static_cast<std::size_t>(e.campo())].opzione),
                           QString::fromUtf8(e.what()))
                : QString::fromUtf8(e.what()));
    status = exit_error;
  } catch (const std::exception& e) {
    errore(QString::fromUtf8(e.what()));
    status = exit_error;
  }

  // The record of a run that ended, once for the results file and the sheet.
  std::optional<Risultati> risultati;
  if (finito && (parser.isSet(results_option) || parser.isSet(sheet_option)))
    risultati = risultati_di(calcolo);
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
    QJsonObject r = risultati_json(*risultati);
    // The basis is recorded when one was given, so that results without --design stay as they always were.
    if (parser.isSet(design_option)) r.insert(QStringLiteral("progetto"), progetto_json(base));
    if (!write_whole_file(parser.value(results_option), QJsonDocument(r).toJson(QJsonDocument::Indented),
                          &problema)) {
      errore(QStringLiteral("cannot write %1: %2").arg(parser.value(results_option), problema));
      status = exit_error;
    }
  }
  if (parser.isSet(sheet_option)) {
    if (!risultati) {
      errore(QStringLiteral("no sheet written: the calculation stopped"));
    } else {
      const IntestazioneFoglio intestazione{parser.value(project_option), parser.value(room_option),
                                            parser.value(author_option),  QStringLiteral(QUORVEX_VERSION),
                                            parser.value(design_option),  data_della_corsa()};
      const DatiFoglio foglio =
          componi_foglio(intestazione, campi, separatori, *risultati, calcolo.progetto_in_uso(), W, H,
                         disegno, std::move(copia_rapporto.testo));
      if (!salva_foglio(parser.value(sheet_option), foglio, &problema)) {
        errore(problema);
        status = exit_error;
      }
    }
  }
  return status;
}
