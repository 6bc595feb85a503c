// The rooms file (--rooms, the window's "Salva dati..." and "Apri dati..."): CSV with a header row naming the
// columns, one row per room. Columns: "nome", the seven field options without their dashes (occupanti,
// t-esterna, ur-esterna, u-medio, sup-disp, rad-sol, altre-fonti) and "design", a design basis file.
//
// The grammar, one for every reader of these files:
// - the text is UTF-8 (a byte-order mark is skipped) or, when it is not valid UTF-8, Windows-1252, as Excel
//   writes "CSV" in Western European languages; UTF-16 and UTF-32 are refused by name (files/text_file.h);
// - a line ends at LF, CR LF or a lone CR (old Mac spreadsheets end lines with CR alone); inside quotes each
//   of them is part of the cell;
// - the delimiter is "," or ";", whichever the first line with any character uses first outside quotes;
// - cells may be quoted as RFC 4180 says (a quoted cell may hold the delimiter, line breaks and doubled
//   quotes);
// - lines with no character and rows of nothing but delimiters (spreadsheets write both) are no rows;
// - header names are matched ignoring ASCII case and spaces or tabs around them; empty header cells after
//   the last name are no columns (spreadsheets write them), and a row's cells under them must be empty.
// A cell is the field's text exactly as typed.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation/calcolo.h"
#include "core/report/conversions.h"

namespace quorvex {

// The decimal mark a field's number is written with.
enum class Decimale : unsigned char {
  predefinito,  // no column for the field: its text is the command line's, in the command line's locale
  punto,        // "." (its cell holds no comma)
  virgola,      // "," (its cell holds a comma)
};

// The column of a field is its option without the dashes (campi_descritti).
struct Stanza {
  std::string nome;  // as written; the row's number (from 1) when the file has no "nome" column
  Campi campi;
  // The mark of each field's cell, in the order of campi_descritti. A number in a rooms file does not
  // depend on the locale: each cell is read with the mark it holds, so that its value is the one typing the
  // cell into the window of a locale with that mark gives.
  std::array<Decimale, 7> decimali{};
  // The "design" cell, when the file has that column (an empty cell: the built-in basis).
  std::optional<std::string> design;
  int riga = 0;  // the line of the file where the row starts (from 1)

  // The separators field `campo` (0 for Edit1 ... 6 for Edit7) is converted with: the comma with "." as
  // grouping, or the point with ",", as its cell holds; `predefiniti` (the command line's, from its locale)
  // for a field that has no column.
  Separators separatori_campo(std::size_t campo, const Separators& predefiniti) const;
};

// The cells of a CSV text by the grammar above: the rows (the header first), each with the line where it
// starts. Lines with no character at all are skipped; rows of nothing but delimiters are kept. On error
// returns nothing and sets `error` (line and what is wrong).
struct RigaCsv {
  int riga = 0;
  std::vector<std::string> celle;
};
std::optional<std::vector<RigaCsv>> csv_cells(const QByteArray& text, QString* error);

// What the reader makes of the seven field cells.
enum class CelleCampi {
  // Numbers as quorvex-calc --rooms runs them, each with the mark it holds. A cell that holds both a comma
  // and a point is an error, and so is one with thousands grouping: in a ";" file the comma is the decimal
  // mark; in a "," file a quoted cell with a comma is read with the decimal comma too (the window writes its
  // fields so under a locale with one), unless it reads as a grouped number with the point ("1,000"), which
  // the file cannot tell from a decimal comma.
  numeri,
  // The window's own fields: texts as typed, which the window's locale reads; no cell is refused for its
  // marks, so that every room the window saved opens again.
  testi,
};

// The rooms of a rooms file's text. A field column that is absent takes its text from `predefiniti` (the
// command-line option, or the field's initial text). An unknown or repeated column, a row with fewer cells
// than the header names or a text in a cell under no column, a file without a header, a file that is
// UTF-16 or UTF-32, and (for `numeri`) a field cell with both marks or with thousands grouping are errors;
// so is a file too large for the memory (never an abort).
// `delimitatore`, when given, receives the delimiter the file uses ("," or ";").
std::optional<std::vector<Stanza>> stanze_da_csv(const QByteArray& text, const Campi& predefiniti,
                                                 QString* error, CelleCampi celle = CelleCampi::numeri,
                                                 char* delimitatore = nullptr);

// Reads a rooms file; an error message starts with the file's name.
std::optional<std::vector<Stanza>> leggi_stanze(const QString& file, const Campi& predefiniti, QString* error,
                                                CelleCampi celle = CelleCampi::numeri,
                                                char* delimitatore = nullptr);

// A rooms file read a room at a time, in as many passes as its user needs, so that a file of any number of
// rooms takes the memory of one row: a regular file is read from the disk again at each pass, anything
// else (a pipe) is read whole into memory first; a character device (/dev/zero, a terminal) is refused.
// The rows, their faults and the rooms they give are those of leggi_stanze, which reads through it.
class RoomsFile {
 public:
  // Opens `file` and reads its header: nothing and `error` (starting with the file's name) when it cannot
  // be read, is a character device, is larger than 1 GiB, is UTF-16 or UTF-32, or has no valid header.
  static std::unique_ptr<RoomsFile> open(const QString& file, const Campi& predefiniti, QString* error,
                                         CelleCampi celle = CelleCampi::numeri);
  // The same over bytes in memory (no name in the errors), read `blocco` bytes at a time.
  static std::unique_ptr<RoomsFile> of_bytes(QByteArray bytes, const Campi& predefiniti, QString* error,
                                             CelleCampi celle = CelleCampi::numeri,
                                             std::size_t blocco = std::size_t{1} << 16);
  ~RoomsFile();
  RoomsFile(const RoomsFile&) = delete;
  RoomsFile& operator=(const RoomsFile&) = delete;

  // The next room into `stanza`: true when there was one; false at the end, or at a fault with `error` set
  // (its line and what is wrong).
  bool next(Stanza& stanza, QString* error);
  // Back to the first room, for another pass.
  void rewind();
  // A second reader of the same file from its first room, which reads on its own (another thread may read
  // with it while this one does): nothing and `error` when the header no longer reads as it did.
  std::unique_ptr<RoomsFile> another_reader(QString* error) const;
  // Whether the file is still as it was when opened (its length and time of change): rooms read in two
  // passes are the same rooms only then.
  bool unchanged() const;

  char delimiter() const;  // "," or ";"
  bool has_design_column() const;
  bool has_mass_columns() const;  // any of colonne_massa

 private:
  struct Stato;
  explicit RoomsFile(std::unique_ptr<Stato> s);
  std::unique_ptr<Stato> s_;
};

// The columns of a room's thermal mass for a year (Campi::massa), as the options without their dashes.
inline constexpr std::array<const char*, 6> colonne_massa = {"massa",   "sup-pavimento", "ua-finestre",
                                                             "ricambi", "volume",        "sup-interne"};

// A one-row rooms file: the header and the room's cells, quoted where needed, lines ending in CR LF. The
// "design" column is written only when `design` is given, the mass's columns only when one of them holds a
// text. A room whose cells are all empty gets its name
// quoted, so that its row is not one of nothing but delimiters.
QByteArray stanza_in_csv(const Stanza& stanza);

}  // namespace quorvex
