#include "files/regional.h"

#include <QLocale>

namespace quorvex {

Separators separatori_regionali() {
  const QLocale locale = QLocale::system();
  const QString decimal = locale.decimalPoint();
  QString group = locale.groupSeparator();
  const QString punto = decimal.isEmpty() ? QStringLiteral(".") : decimal;
  // A grouping symbol equal to the decimal one could not be told apart from it: take the other usual one.
  if (group.isEmpty() || group == punto)
    group = punto == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
  return Separators{punto.toStdString(), group.toStdString()};
}

}  // namespace quorvex
