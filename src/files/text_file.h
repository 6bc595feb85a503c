// Text files as editors and spreadsheets write them, and their text quoted in messages.
//
// A file is UTF-8, with or without a byte-order mark, or, when its bytes are not valid UTF-8, Windows-1252:
// what Excel on Windows writes as "CSV" in Western European languages. UTF-16 and UTF-32 are told by their
// byte-order marks and refused by name: read as bytes they would give NULs and stray characters instead of
// a message that says what the file is.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

namespace quorvex {

// The text of a file's `bytes` as UTF-8 without a byte-order mark: the bytes themselves when they are UTF-8,
// else their Windows-1252 reading. A file that starts with a UTF-16 or UTF-32 byte-order mark gives nothing,
// and `error` says which encoding it is.
std::optional<QByteArray> utf8_text(QByteArray bytes, QString* error);

// `text` (UTF-8) for a message: every control character written as an escape, \t \n \r for those, \xNN for
// the other C0 ones and DEL, \uNNNN for the C1 ones, so that a line break, a NUL or a terminal sequence in
// a file cannot cut, split or rewrite the message that quotes it.
QString escape_controls(std::string_view text);
QString escape_controls(const QString& text);

}  // namespace quorvex
