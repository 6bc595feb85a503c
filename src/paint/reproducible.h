// PDFs that come out byte for byte the same when they are made again from the same drawing, so that a
// sheet can be compared, checked in or signed. Two things in QPdfWriter's output vary from run to run: the
// order of its font objects, which follows a hash table and so the random seed that each process draws for
// Qt's hash tables, and the creation date, which it reads from the clock.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvex {

// While one lives, the hash tables that Qt makes take a fixed seed instead of the process's random one: a
// PDF made under one writes its fonts in the same order every time. Outside them the random seed stays, so
// that tables keyed by outside text (the names of a rooms file) cannot be flooded with chosen collisions.
// Any number may live at once, on any thread.
class FixedHashOrder {
 public:
  FixedHashOrder();
  ~FixedHashOrder();
  FixedHashOrder(const FixedHashOrder&) = delete;
  FixedHashOrder& operator=(const FixedHashOrder&) = delete;
};

// The moment SOURCE_DATE_EPOCH gives (whole seconds since 1970, UTC); nothing when it is unset, not a
// number, negative or beyond the year 9999.
std::optional<QDateTime> source_date();

// The message for a SOURCE_DATE_EPOCH that is set but is no count of seconds from 0 up to the end of the
// year 9999 (a date, a negative number, an empty text); empty when it is unset or valid.
QString source_date_fault();

// `pdf`, as QPdfWriter made it, with its creation date set to source_date() in UTC; unchanged without one.
// The date keeps its length (the clock's "Z" or "+hh'mm'" form becomes "Z" or "+00'00'"), so no offset in
// the cross-reference table moves.
QByteArray with_source_date(QByteArray pdf);

}  // namespace quorvex
