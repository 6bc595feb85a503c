#include "quorvex/lingua.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace quorvex {

QTranslator* installa_traduzioni_qt() {
  auto* traduzioni = new QTranslator(QCoreApplication::instance());
  // Italian whatever the user's locale: it is the language of every window of the program.
  if (traduzioni->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(traduzioni)) {
    return traduzioni;
  }
  delete traduzioni;
  return nullptr;
}

}  // namespace quorvex
