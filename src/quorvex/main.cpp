// Quorvex: the main window, whose first activation opens the calculation window. The console report of
// every calculation goes to standard output.
#include <QApplication>
#include <csignal>
#include <cstdio>

#include "files/standard_descriptors.h"
#include "quorvex/quorvex1.h"

int main(int argc, char** argv) {
  // Before Qt opens its first descriptor: none of them may take the number of standard output.
  if (!quorvex::secure_standard_descriptors()) {
    std::fputs("quorvex: cannot open /dev/null for a closed standard descriptor\n", stderr);
    return 1;
  }
  // A report reader that goes away (a closed pipe) must give the report's I/O error, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvex"));

  // Closing the main window, from Button1 or the title bar, ends the message loop and the program.
  quorvex::TQuorvex1 main_window;
  main_window.show();
  return QApplication::exec();
}
