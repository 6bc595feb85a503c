// A cell of every CSV table the program writes (the rooms files, the rooms' result files, the hourly tables
// and the rooms' years), quoted one way so that each reads back as written: RFC 4180's quotes, as the rooms
// file's reader takes them.
#pragma once

#include <QByteArray>
#include <string>
#include <string_view>

namespace quorvex {

// One CSV cell: as it is, or in quotes (doubled inside) when it holds the delimiter, a quote, a line break,
// or space at either end.
std::string csv_cell(std::string_view testo, char delimitatore = ',');

// Appends csv_cell(`testo`, `delimitatore`) to `s`.
void append_csv_cell(QByteArray& s, std::string_view testo, char delimitatore = ',');

}  // namespace quorvex
