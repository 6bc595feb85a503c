// The calculation sheet: the document an engineer files with the project for one "Calcola" that ended, and
// signs. A4 pages, in this order: the title block, the seven inputs as converted, the design basis in use,
// the method, the chart of the current condition (zoomed on its cycle), the air states of the cycle, the
// results with a boxed note where the supply state cannot be reached; then a page of the data that choose
// the air-handling unit (the two design cases), a block for notes, place, date and signature, and, only when
// asked for, the console report as an appendix line for line in a monospaced font. Every page's foot names
// the project, the room and the date, and says "n / N".
//
// The sheet lays out text it is given: `DatiFoglio` holds every value already formatted and the chart
// already computed, so the layout knows nothing of the calculation, and `componi_foglio` (contenuto.h) fills
// it from a run.
#pragma once

#include <QByteArray>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sheet/grafico.h"

namespace quorvex {

// One line of a table: what, its value, its unit; `nota` says why it stands out (an empty one does not).
struct VoceFoglio {
  QString nome;
  QString valore;
  QString unita;
  QString nota;
};

// One air state: its name and the texts of t [°C], x [g/kg], h [kJ/kg], relative humidity [%], dew point
// [°C], wet-bulb temperature [°C] and specific volume [m3/kg].
struct StatoFoglio {
  QString nome;
  QString t, x, h, ur, t_rug, t_bu, v;
};

// A design case on the unit's page: its heading, its figures, its air states and, where its supply state
// cannot be reached, the note that says so.
struct CasoFoglio {
  QString titolo;
  std::vector<VoceFoglio> voci;
  std::vector<StatoFoglio> stati;
  QString avviso;
};

// A table of columns under its heading: the first column's cells left-aligned, the others right-aligned under
// their headings.
struct TabellaFoglio {
  QString titolo;
  QStringList testata;
  std::vector<QStringList> righe;
};

// A picture across the page, painted by `disegna` into the rectangle it is given; `dimensione` gives its
// shape, the width to the height.
struct FiguraFoglio {
  QSizeF dimensione;
  std::function<void(QPainter&, const QRectF&)> disegna;
};

// The page of a year of hours.
struct AnnoFoglio {
  QStringList luogo;                 // the weather file and its place, the plant's schedule, the apertures
  QString metodo;                    // how the year runs, in a paragraph
  std::vector<TabellaFoglio> mesi;   // the monthly tables
  std::vector<VoceFoglio> totali;    // the year's energies and hours
  std::vector<VoceFoglio> picchi;    // the peaks, each with its date and hour
  std::vector<VoceFoglio> limiti;    // the hours stopped or beyond what the unit gives
  std::vector<FiguraFoglio> figure;  // the year's pictures
};

struct DatiFoglio {
  // Title block.
  QString progetto;  // also on every page, as the room and the date
  QString stanza;    // the room's `nome`
  QString autore;
  QString data;           // date of the run, ISO 8601 (YYYY-MM-DD)
  QString versione;       // program version
  QString base_progetto;  // the design basis file's name, or the words for the built-in basis

  std::vector<VoceFoglio> ingressi;   // the seven fields as converted
  std::vector<VoceFoglio> parametri;  // the design basis, one line per parameter
  QString metodo;                     // how the calculation goes, in a paragraph
  GraficoFoglio grafico;              // the chart of the current condition's cycle
  std::vector<StatoFoglio> stati;     // E, M, 1, 2, I, A
  std::vector<VoceFoglio> risultati;  // results of the current condition and installed powers
  QString convenzione;                // how the loads' signs read, said once under the results
  QString avviso;                     // the results' boxed note; empty for none

  std::vector<VoceFoglio> unita;  // the unit's page: the installed powers and the design supply flow
  QString avviso_unita;           // its boxed note (a year's hours beyond the installed powers); empty: none
  std::vector<CasoFoglio> casi;   // and the design cases, summer then winter

  std::optional<AnnoFoglio> anno;  // the page of a year of hours; none for a "Calcola"

  std::string rapporto;  // the console report as written (CR LF line ends) for the appendix; empty: none
};

// Lays the sheet out on `device` (a QPdfWriter or a QPrinter, already set to its page size and margins)
// and paints every page. Returns false with a readable reason when the device cannot be painted on.
bool disegna_foglio(QPagedPaintDevice& device, const DatiFoglio& dati, QString* error);

// Sets a paged device to the sheet's page: A4 portrait with 15 mm margins. A printer keeps the page size
// its dialog chose; this is where it starts.
void imposta_pagina_foglio(QPagedPaintDevice& device);

// Readies a printer for the sheet before its dialog opens: A4 with the sheet's margins, the document named
// after the room.
void prepara_stampante(QPrinter& printer, const DatiFoglio& dati);

// The sheet as a PDF document; empty with a reason in `error` on failure.
QByteArray foglio_pdf(const DatiFoglio& dati, QString* error);

// Writes the sheet as a PDF file, whole or not at all. Returns false with a readable message on failure.
bool salva_foglio(const QString& file, const DatiFoglio& dati, QString* error);

}  // namespace quorvex
