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
#include <string>
#include <string_view>

namespace quorvex {

// The text of a file's `bytes` as UTF-8 without a byte-order mark: the bytes themselves when they are UTF-8,
// else their Windows-1252 reading. A file that starts with a UTF-16 or UTF-32 byte-order mark gives nothing,
// and `error` says which encoding it is.
std::optional<QByteArray> utf8_text(QByteArray bytes, QString* error);

// The encoding of a file read a piece at a time, as utf8_text tells it of the whole: `refusal` from its
// first bytes (a UTF-16 or UTF-32 mark), then whether all its pieces together are valid UTF-8. A character
// may be split between two pieces.
class Utf8Check {
 public:
  void add(std::string_view piece);
  // Whether every piece added, and what ends the last, is valid UTF-8.
  bool valid() const { return valid_ && resto_.empty(); }
  // Whether a byte already added is not UTF-8, whatever follows.
  bool broken() const { return !valid_; }

 private:
  std::string resto_;  // the start of a character that the last piece cut
  bool valid_ = true;
};
// The message for bytes that start with a UTF-16 or UTF-32 byte-order mark; empty for any other start (the
// first four bytes, or all when there are fewer, are enough).
QString encoding_refusal(std::string_view start);
// The UTF-8 text of Windows-1252 bytes.
std::string windows_1252_to_utf8(std::string_view bytes);

// `text` (UTF-8) for a message: every control character written as an escape, \t \n \r for those, \xNN for
// the other C0 ones and DEL, \uNNNN for the C1 ones, so that a line break, a NUL or a terminal sequence in
// a file cannot cut, split or rewrite the message that quotes it.
QString escape_controls(std::string_view text);
QString escape_controls(const QString& text);

}  // namespace quorvex
