// The rooms file (--rooms, the window's "Salva dati..." and "Apri dati..."): CSV with a header row naming the
// columns, one row per room. Columns: "nome", the seven field options without their dashes (occupanti,
// t-esterna, ur-esterna, u-medio, sup-disp, rad-sol, altre-fonti) and "design", a design basis file. The
// delimiter is "," or ";", whichever the header uses first; cells may be quoted as RFC 4180 says (a quoted
// cell may hold the delimiter, line breaks and doubled quotes). A cell is the field's text exactly as typed.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/calculation/calcolo.h"

namespace quorvex {

// The column of a field is its option without the dashes (campi_descritti).
struct Stanza {
  std::string nome;  // as written; the row's number (from 1) when the file has no "nome" column
  Campi campi;
  // The "design" cell, when the file has that column (an empty cell: the built-in basis).
  std::optional<std::string> design;
  int riga = 0;  // the line of the file where the row starts (from 1)
};

// The cells of a CSV text: the rows (the header first), each with the line where it starts. Lines with no
// character at all are skipped. On error returns nothing and sets `error` (line and what is wrong).
struct RigaCsv {
  int riga = 0;
  std::vector<std::string> celle;
};
std::optional<std::vector<RigaCsv>> csv_cells(const QByteArray& text, QString* error);

// The rooms of a rooms file's text. A field column that is absent takes its text from `predefiniti` (the
// command-line option, or the field's initial text). An unknown or repeated column, a row with another
// number of cells than the header, or a file without a header is an error.
std::optional<std::vector<Stanza>> stanze_da_csv(const QByteArray& text, const Campi& predefiniti,
                                                 QString* error);

// Reads a rooms file; an error message starts with the file's name.
std::optional<std::vector<Stanza>> leggi_stanze(const QString& file, const Campi& predefiniti,
                                                QString* error);

// A one-row rooms file: the header and the room's cells, quoted where needed, lines ending in CR LF. The
// "design" column is written only when `design` is given.
QByteArray stanza_in_csv(const Stanza& stanza);

// One CSV cell: as it is, or in quotes (doubled inside) when it holds the delimiter, a quote, a line break,
// or space at either end.
std::string csv_cell(std::string_view testo, char delimitatore = ',');

}  // namespace quorvex
