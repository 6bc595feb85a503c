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

bool output_over_input(const RunInputs& ingressi,
                       std::initializer_list<std::pair<const char*, QString>> uscite) {
  for (const auto& [opzione, file] : uscite) {
    if (file.isEmpty()) continue;
    if (const QString cosa = ingressi.which(file); !cosa.isEmpty()) {
      report_error(QStringLiteral("%1 %2 is %3: an output may not replace what the run reads")
                       .arg(QLatin1String(opzione), file, cosa));
      return true;
    }
  }
  return false;
}

}  // namespace quorvex::cli
