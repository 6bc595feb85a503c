/*
 * Gives a run its calendar date.
 */
#include "sheet/intestazione.h"

#include <QDateTime>

#include "paint/reproducible.h"

namespace quorvex {

QDate data_della_corsa() {
  // The clock is read even when source_date() has a value.
  return source_date().value_or(QDateTime::currentDateTimeUtc()).date();
}

}  // namespace quorvex
