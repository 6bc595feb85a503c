// Quorvex: the main window, whose first activation opens the calculation window. The console report of
// every calculation goes to standard output.
#include <QApplication>
#include <csignal>

#include "quorvex/lingua.h"
#include "quorvex/quorvex1.h"

int main(int argc, char** argv) {
  // A report reader that goes away (a closed pipe) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvex"));
  quorvex::installa_traduzioni_qt();

  // Closing the main window, from Button1 or the title bar, ends the message loop and the program.
  quorvex::TQuorvex1 main_window;
  main_window.show();
  return QApplication::exec();
}
