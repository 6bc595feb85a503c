// quorvex-calc: the calculation window without a screen. It paints the window's chart once at the client size
// given, runs one "Calcola" on the seven field texts, and writes the console report to standard output byte
// for byte; or it runs every room of a rooms file. The options, their checks and --help follow from one
// table (options.h); each mode is one function (modes.h).
#include <QCoreApplication>
#include <QSize>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "cli/memory_guard.h"
#include "cli/messages.h"
#include "cli/modes.h"
#include "cli/options.h"
#include "cli/pictures.h"
#include "core/report/fp_fault.h"
#include "core/runner/ordered_runner.h"
#include "files/file_write.h"
#include "files/standard_descriptors.h"
#include "paint/reproducible.h"

namespace {

// Qt's own diagnostics (a missing runtime directory, font notes) are not part of this tool's interface:
// standard error carries only its messages. Qt's fatal errors still end the process.
void filter_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) quorvex::cli::report_error(message);
}

// What the process sets before anything else: false when a standard descriptor cannot be secured.
bool prepara_processo() {
  // Before Qt opens its first descriptor: none of them may take the number of standard output.
  if (!quorvex::secure_standard_descriptors()) {
    std::fputs("quorvex-calc: cannot open /dev/null for a closed standard descriptor\n", stderr);
    return false;
  }
  // A reader that goes away (| head) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  quorvex::install_temporary_cleanup();
  quorvex::cli::install_memory_guard();
  // A reproducible PDF states its date in UTC: Qt writes the local offset ("Z" in UTC, "+01'00'" in Rome),
  // and the date's length is kept when SOURCE_DATE_EPOCH replaces it, so two time zones gave two files.
  if (quorvex::source_date()) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  qInstallMessageHandler(filter_qt_messages);
  return true;
}

// Pictures and sheets without a font would show every character as an empty box: none is written, and the
// run stops before it starts. True when the run asks for none or a font draws text.
bool font_per_le_figure(const quorvex::cli::Argomenti& a) {
  using namespace quorvex::cli;
  if (!a.png.isEmpty() || !a.svg.isEmpty() || !a.sheet.isEmpty() || !a.png_dir.isEmpty() ||
      !a.svg_dir.isEmpty() || !a.sheet_dir.isEmpty() || !a.year_png.isEmpty() || !a.year_svg.isEmpty() ||
      !a.year_png_dir.isEmpty() || !a.year_svg_dir.isEmpty()) {
    // The one picture's page is made while fontconfig is still being set up on its own thread.
    if (a.modo == singola && !a.png.isEmpty()) prepare_png_page(QSize(a.W, a.H));
    QString motivo;
    if (!fonts_available(&motivo)) {
      report_error(motivo);
      return false;
    }
  }
  return true;
}

int run(int argc, char** argv) {
  using namespace quorvex::cli;
  if (!prepara_processo()) return exit_error;

  // The command line is this tool's alone: Qt is given the program's name only, so that no value (a field
  // typed as "-qmljsdebugger=0", a file named "-platform") is taken by Qt as an option of its own and
  // removed from the arguments.
  int argc_qt = 1;  // outlives the application, declared below
  char* argv_qt[] = {argv[0], nullptr};

  // Pictures need the font machinery of a GUI application, a year's charts Qt Widgets as well; without
  // them the lighter core one suffices, and the pictures' module, which brings Qt Gui, is never loaded.
  std::unique_ptr<QCoreApplication> app;
  const Applicazione serve = applicazione_necessaria(argc, argv);
  const quorvex::PicturesModule* figure = nullptr;
  if (serve != Applicazione::core) {
    QString motivo;
    figure = pictures_module(&motivo);
    if (!figure) {
      report_error(motivo);
      return exit_error;
    }
    // Off screen whatever the environment names: another platform ("minimal") may have no fonts at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // After the environment is set, before the application is made, ended before the application is.
  std::optional<FontWarmup> font;
  if (figure) font.emplace(*figure);
  if (figure)
    app = gui_application(*figure, argc_qt, argv_qt, serve == Applicazione::widgets);
  else
    app = std::make_unique<QCoreApplication>(argc_qt, argv_qt);
  QCoreApplication::setApplicationName(QStringLiteral("quorvex-calc"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEX_VERSION));

  const Lettura lettura = leggi_riga_di_comando(argc, argv);
  if (!lettura.argomenti) return lettura.status;
  const Argomenti& a = *lettura.argomenti;
  // A date for the sheets that cannot be read is said, not left for today's.
  if (!a.sheet.isEmpty() || !a.sheet_dir.isEmpty()) {
    if (const QString guasto = quorvex::source_date_fault(); !guasto.isEmpty()) {
      report_error(guasto);
      return exit_usage;
    }
  }
  if (!font_per_le_figure(a)) return exit_error;
  // Whatever Qt's start-up left in the floating-point state is not the calculation's.
  const quorvex::FloatingPointScope ambiente;
  switch (a.modo) {
    case stanze:
      return rooms_mode(a);
    case anno:
      return year_mode(a);
    case anni:
      return rooms_year_mode(a);
    case fusione:
      return merge_mode(a);
    case singola:
      break;
  }
  return single_run_mode(a);
}

}  // namespace

// Whatever the run could not get from the system ends with a message, not an abort: memory (a file of
// millions of rooms under a memory limit) or threads (more jobs than a process limit allows).
int main(int argc, char** argv) {
  using namespace quorvex::cli;
  try {
    return run(argc, argv);
  } catch (const quorvex::ThreadsNotStarted& e) {
    std::fprintf(stderr, "quorvex-calc: --jobs %zu: only %zu threads could be started (%s); ask for fewer\n",
                 e.asked(), e.started(), e.what());
    return exit_usage;
  } catch (const std::bad_alloc&) {
    std::fputs("quorvex-calc: not enough memory for this run\n", stderr);
    return exit_error;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvex-calc: %s\n", e.what());
    return exit_error;
  }
}
