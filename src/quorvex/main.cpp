// Quorvex: the main window, whose first activation opens the calculation window. The console report of
// every calculation goes to standard output.
#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdio>

#include "comp_EP/comp_EP.h"
#include "files/design_json.h"
#include "files/rooms_csv.h"
#include "quorvex/quorvex1.h"

int main(int argc, char** argv) {
  // A report reader that goes away (a closed pipe) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvex"));

  // quorvex [--design FILE] [FILE.csv]: the calculation window opens with that basis and that room. Both
  // are read here first, so that a file that does not read is said before any window opens.
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption design_option(QStringLiteral("design"),
                                         QStringLiteral("Use the design basis of a JSON file."),
                                         QStringLiteral("FILE"));
  parser.addOption(design_option);
  parser.addPositionalArgument(QStringLiteral("FILE.csv"),
                               QStringLiteral("A room file saved by \"Salva dati...\" to open."),
                               QStringLiteral("[FILE.csv]"));
  parser.process(app);
  const QStringList posizionali = parser.positionalArguments();
  if (posizionali.size() > 1) {
    std::fprintf(stderr, "quorvex: one room file at most\n");
    return 2;
  }
  QString problema;
  const QString design = parser.value(design_option);
  if (!design.isEmpty() && !quorvex::leggi_progetto(design, &problema)) {
    std::fprintf(stderr, "quorvex: %s\n", qPrintable(problema));
    return 2;
  }
  const QString dati = posizionali.isEmpty() ? QString() : posizionali.front();
  if (!dati.isEmpty() && !quorvex::leggi_stanze(dati, quorvex::Campi{}, &problema)) {
    std::fprintf(stderr, "quorvex: %s\n", qPrintable(problema));
    return 2;
  }
  quorvex::apri_all_avvio(design, dati);

  // Closing the main window, from Button1 or the title bar, ends the message loop and the program.
  quorvex::TQuorvex1 main_window;
  main_window.show();
  return QApplication::exec();
}
