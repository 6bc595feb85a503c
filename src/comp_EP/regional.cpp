/*
 * Takes the decimal and group symbols from the system locale, keeping the struct's default where
 * one is empty.
 */
#include "comp_EP/regional.h"

#include <QLocale>

namespace quorvex {

Separators separatori_regionali() {
  const QLocale locale = QLocale::system();
  Separators s;
  const QString decimal = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  if (!decimal.isEmpty()) s.decimal = decimal.toStdString();
  if (!group.isEmpty() && group != decimal) s.group = group.toStdString();
  // A kept default group can equal the locale's decimal: with both "," the group becomes ".", so
  // they always differ.
  if (s.group == s.decimal) s.group = s.decimal == "," ? "." : ",";
  return s;
}

}  // namespace quorvex
