// The start of a program linked to Qt Core alone: bench/run.sh times quorvex-calc's start beside it. It makes
// a core application, as quorvex-calc does for a run without pictures, and writes a page of text to standard
// output, as --help does.
#include <QCoreApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string pagina;
  for (int i = 0; i < 120; ++i) pagina += "  --option VALUE    what the option does, in one line of text\n";
  std::fwrite(pagina.data(), 1, pagina.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
