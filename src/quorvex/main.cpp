// Quorvex: the main window, whose first activation opens the calculation window. The console report of
// every calculation goes to standard output.
#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "comp_EP/process_state.h"
#include "files/design_json.h"
#include "files/file_write.h"
#include "files/rooms_csv.h"
#include "files/standard_descriptors.h"
#include "quorvex/lingua.h"
#include "quorvex/quorvex1.h"

namespace {

const char* const descrizione =
    "Quorvex sizes the air conditioning of one room served by an all-air handling\n"
    "unit. It opens its main window and, over it, the calculation window \"Calcolo\n"
    "EP\": type the seven values into its fields and press \"Calcola\". The\n"
    "calculation studies the summer and winter design cases and the current\n"
    "outdoor condition, draws the current condition's air-treatment cycle on the\n"
    "Mollier chart with a table of results, and writes every intermediate\n"
    "quantity to the console report on standard output (CR LF line ends). A field\n"
    "that is not a number, or a calculation that cannot go on, shows its message\n"
    "in a message box and the window stays usable. \"chiudi\" closes the\n"
    "calculation window; the main window's button ends the program.\n"
    "\n"
    "The fields, in the order the calculation reads them (quorvex-calc --help\n"
    "gives the range of each):\n"
    "  n. occupanti                     number of occupants\n"
    "  t esterna [\xC2\xB0"
    "C]                   outdoor air temperature, from \xE2\x88\x92"
    "50 to 50 \xC2\xB0"
    "C\n"
    "  UR esterna [%]                   outdoor relative humidity; above 100: a\n"
    "                                   vapour pressure, the value / 100 in Pa\n"
    "  U medio involucro [W/(m2 K)]     mean thermal transmittance of the room's\n"
    "                                   dispersing envelope\n"
    "  Sup. disp. [m2]                  area of the dispersing envelope\n"
    "  Radiazione Solare entrante [W]   solar gain entering the room\n"
    "  potenza altre fonti interne [W]  heat of the other internal sources\n"
    "  Aperture (orientamento=m\xC2\xB2)       the room's solar apertures, for a year:\n"
    "                                   ORIENTATION[/TILT]=AREA items separated by\n"
    "                                   spaces (S=2 E/90=1.5), as quorvex-calc\n"
    "                                   --aperture\n"
    "\n"
    "The window's context menu (right button) also saves the chart, writes the\n"
    "calculation sheet, edits the design basis, saves and opens the room, and\n"
    "runs a year of hours: \"Anno tipo da file meteo...\" asks for an EnergyPlus\n"
    "weather file (.epw) and opens the year's window, where the hours of the room\n"
    "as typed run with a progress bar (\"Annulla\" stops them); it then shows\n"
    "the monthly table and the year's pictures, and saves the hourly table, the\n"
    "year's results, the pictures and the year's calculation sheet (PDF or\n"
    "printer), as quorvex-calc --weather writes them. With \"Usa le condizioni\n"
    "di progetto del file meteo\" checked, the year takes the weather file's\n"
    "design conditions where the basis's file gives none (quorvex-calc\n"
    "--design-from-weather).\n"
    "\n"
    "Qt's own options (-display, -platform, -style, -reverse ...) are taken as by\n"
    "every Qt program.";

// What --help prints after the options; the manual page takes its EXIT STATUS, ENVIRONMENT and EXAMPLES
// sections from here.
const char* const epilogo =
    "\n"
    "Exit status:\n"
    "  0    the main window was closed\n"
    "  1    --help or --version could not be written, or no display is named\n"
    "  2    a usage error: an unknown option, more than one room file, a --design\n"
    "       or room file that cannot be read\n"
    "  134  a display named but out of reach: Qt stops the program with its\n"
    "       message and an abort signal\n"
    "\n"
    "Environment:\n"
    "  LC_ALL, LC_NUMERIC, LANG  the first one set names the locale whose decimal\n"
    "                            separator the fields take: 0.5 under C or\n"
    "                            en_US.UTF-8, 0,5 under it_IT.UTF-8\n"
    "  DISPLAY, WAYLAND_DISPLAY  the display the windows open on\n"
    "  QT_QPA_PLATFORM           the Qt platform (xcb, wayland ...) when not the\n"
    "                            default\n"
    "\n"
    "Examples:\n"
    "  Keep the console report of the session in a file while working:\n"
    "    quorvex | tee report.txt\n"
    "  Type the values with the decimal comma:\n"
    "    LC_ALL=it_IT.UTF-8 quorvex\n"
    "  Open a room saved with \"Salva dati...\", on the design basis it names:\n"
    "    quorvex room.csv\n"
    "  Start on the design basis of an office:\n"
    "    quorvex --design office.json\n"
    "  Open on it a room file written without a \"design\" column:\n"
    "    quorvex --design office.json by-hand.csv\n";

// --help and --version answer before Qt connects to a display, so that they work where there is none
// (a build machine, a remote terminal). Qt's own options are taken by QApplication later.
bool chiede_solo_testo(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help" || a == "-v" || a == "--version") return true;
  }
  return false;
}

// True when nothing names a display for Qt: no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM and no
// -platform argument. Qt would then end the program with an abort; saying so plainly is kinder. A display
// that is named but cannot be reached is still Qt's to report.
bool nessun_display(int argc, char** argv) {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* valore = std::getenv(v);
    if (valore && *valore) return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-platform" || a == "--platform" || a.starts_with("-platform=") || a.starts_with("--platform="))
      return false;
  }
  return true;
}

int run(int argc, char** argv) {
  // Before Qt opens its first descriptor: none of them may take the number of standard output.
  if (!quorvex::secure_standard_descriptors()) {
    std::fputs("quorvex: cannot open /dev/null for a closed standard descriptor\n", stderr);
    return 1;
  }
  // A report reader that goes away (a closed pipe) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  quorvex::install_temporary_cleanup();

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(descrizione));
  const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                       QStringLiteral("Show this help and exit."));
  const QCommandLineOption version_option({QStringLiteral("v"), QStringLiteral("version")},
                                          QStringLiteral("Show the version and exit."));
  const QCommandLineOption design_option(
      QStringLiteral("design"),
      QStringLiteral("Use the design basis of a JSON file (the keys of quorvex-calc --design). A room "
                     "file that names its own basis, as every file \"Salva dati...\" writes does, is "
                     "computed on that one."),
      QStringLiteral("FILE"));
  parser.addOption(help_option);
  parser.addOption(version_option);
  parser.addOption(design_option);
  parser.addPositionalArgument(QStringLiteral("FILE.csv"),
                               QStringLiteral("A room file saved by \"Salva dati...\" to open, on the "
                                              "design basis it names."),
                               QStringLiteral("[FILE.csv]"));

  if (chiede_solo_testo(argc, argv)) {
    QCoreApplication app(argc, argv);
    // Other arguments (Qt's -platform ...) do not matter here: the texts are all that is asked for.
    parser.parse(QCoreApplication::arguments());
    const std::string testo =
        parser.isSet(help_option)
            ? (parser.helpText() + QString::fromUtf8(epilogo)).toLocal8Bit().toStdString()
            : std::string("quorvex " QUORVEX_VERSION "\n");
    // Through the report's own sink: a standard output that was closed fails as one, not into /dev/null.
    quorvex::StandardOutputSink uscita;
    if (const int e = uscita.write(testo); e != 0) {
      std::fprintf(stderr, "quorvex: cannot write to standard output: %s\n", std::strerror(e));
      return 1;
    }
    return 0;
  }

  if (nessun_display(argc, argv)) {
    std::fputs(
        "quorvex: no display to open the windows on (DISPLAY and WAYLAND_DISPLAY are not set); "
        "start it in a graphical session, or use quorvex-calc\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvex"));
  // The launcher's name: on Wayland the desktop matches the window to its launcher and icon by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvex.Quorvex"));

  // quorvex [--design FILE] [FILE.csv]: the calculation window opens with that basis and that room. Both
  // are read here first, so that a file that does not read is said before any window opens.
  const bool letti = parser.parse(QApplication::arguments());
  const QStringList posizionali = parser.positionalArguments();
  if (!letti || posizionali.size() > 1) {
    const QString problema = letti ? QStringLiteral("one room file at most") : parser.errorText();
    std::fprintf(stderr, "quorvex: %s\nTry 'quorvex --help' for more information.\n", qPrintable(problema));
    return 2;
  }
  QString problema;
  const QString design = parser.value(design_option);
  if (!design.isEmpty() && !quorvex::leggi_progetto(design, &problema)) {
    std::fprintf(stderr, "quorvex: %s\n", qPrintable(problema));
    return 2;
  }
  const QString dati = posizionali.isEmpty() ? QString() : posizionali.front();
  if (!dati.isEmpty() &&
      !quorvex::leggi_stanze(dati, quorvex::Campi{}, &problema, quorvex::CelleCampi::testi)) {
    std::fprintf(stderr, "quorvex: %s\n", qPrintable(problema));
    return 2;
  }
  // The process state, owned here for the whole run and handed to the windows.
  quorvex::ProcessState stato;
  stato.progetto_all_avvio = design;
  stato.dati_all_avvio = dati;
  // Qt's own texts (the file dialogs' buttons and labels) in the windows' language. The command line above
  // keeps the language of --help.
  quorvex::installa_traduzioni_qt();

  // Closing the main window, from Button1 or the title bar, ends the message loop and the program.
  quorvex::TQuorvex1 main_window(stato);
  main_window.show();
  return QApplication::exec();
}

}  // namespace

// Memory the system refuses ends the program with a message, not an abort.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quorvex: not enough memory\n", stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvex: %s\n", e.what());
    return 1;
  }
}
