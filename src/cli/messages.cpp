#include "cli/messages.h"

#include <QtGlobal>
#include <cstdio>

namespace quorvex::cli {

void report_error(const QString& message) {
  std::fprintf(stderr, "quorvex-calc: %s\n", qPrintable(message));
}

bool write_standard_output(StandardOutputSink& out, const char* what, std::string_view text) {
  const int e = out.write(text);
  if (e == 0) return true;
  report_error(QStringLiteral("cannot write %1 to standard output: %2")
                   .arg(QString::fromLatin1(what), qt_error_string(e)));
  return false;
}

}  // namespace quorvex::cli
