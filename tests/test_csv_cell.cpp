// The one quoting of a CSV cell that every table the program writes uses: a cell is quoted exactly when a
// reader would otherwise split, join or trim it, and each reads back through the rooms file's reader as
// written, under either delimiter.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "files/csv_cell.h"
#include "files/rooms_csv.h"

namespace {

struct Caso {
  const char* nota;
  std::string testo;
  char delimitatore;
  std::string atteso;
};

const Caso casi[] = {
    {"plain text stays as it is", "Aula 1", ',', "Aula 1"},
    {"an empty cell stays empty", "", ',', ""},
    {"the delimiter in the text", "1,5", ',', "\"1,5\""},
    {"the other delimiter is no reason to quote", "1,5", ';', "1,5"},
    {"a ';' in a ';' table", "a;b", ';', "\"a;b\""},
    {"a quote is doubled inside quotes", "12\" pipe", ',', "\"12\"\" pipe\""},
    {"a line feed", "riga\nsotto", ',', "\"riga\nsotto\""},
    {"a carriage return", "riga\rsotto", ';', "\"riga\rsotto\""},
    {"a leading space", " Aula", ',', "\" Aula\""},
    {"a trailing space", "Aula ", ',', "\"Aula \""},
    {"a leading tab", "\tAula", ',', "\"\tAula\""},
    {"a trailing tab", "Aula\t", ';', "\"Aula\t\""},
    {"a space inside only", "a b", ';', "a b"},
    {"accented UTF-8 is no reason to quote", "Sal\xc3\xa0", ',', "Sal\xc3\xa0"},
};

TEST(CsvCell, QuotesOnlyWhatAReaderWouldSplitOrTrim) {
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    EXPECT_EQ(c.atteso, quorvex::csv_cell(c.testo, c.delimitatore));
    QByteArray s("x");
    quorvex::append_csv_cell(s, c.testo, c.delimitatore);
    EXPECT_EQ("x" + c.atteso, s.toStdString());
  }
}

// Each cell between two others, as a row of a table, read back by the reader of the rooms files.
TEST(CsvCell, ReadsBackAsWritten) {
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nota);
    QByteArray riga("prima");
    riga += c.delimitatore;
    quorvex::append_csv_cell(riga, c.testo, c.delimitatore);
    riga += c.delimitatore;
    riga += "dopo\r\n";
    QString errore;
    const auto righe = quorvex::csv_cells(riga, &errore);
    ASSERT_TRUE(righe) << errore.toStdString();
    ASSERT_EQ(1u, righe->size());
    const std::vector<std::string> attese = {"prima", c.testo, "dopo"};
    EXPECT_EQ(attese, righe->front().celle);
  }
}

}  // namespace
