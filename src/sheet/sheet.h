// The calculation sheet: the document an engineer files with the project for one "Calcola" that ended.
// A4 pages, in this order: the title block, the seven inputs as converted, the design basis in use, the
// chart of the current condition across the page width (painted by the same client-area routine as the
// window, as vector graphics), the air states of the cycle, the results, and the console report as an
// appendix line for line in a monospaced font. Every page carries the room and "n / N".
//
// The sheet lays out text it is given: `DatiFoglio` holds every value already formatted, so the layout
// knows nothing of the calculation, and `componi_foglio` (contenuto.h) fills it from a run.
#pragma once

#include <QByteArray>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <QString>
#include <string>
#include <vector>

#include "core/chart/recording_canvas.h"

namespace quorvex {

// One line of a table: what, its value, its unit; `nota` says why it stands out (an empty one does not).
struct VoceFoglio {
  QString nome;
  QString valore;
  QString unita;
  QString nota;
};

// One air state: its name and the texts of t [°C], x [g/kg], h [kJ/kg], relative humidity [%] and dew point
// [°C].
struct StatoFoglio {
  QString nome;
  QString t, x, h, ur, t_rug;
};

struct DatiFoglio {
  // Title block.
  QString progetto;
  QString stanza;  // the room's `nome`; also on every page
  QString autore;
  QString data;           // date of the run, ISO 8601 (YYYY-MM-DD)
  QString versione;       // program version
  QString base_progetto;  // the design basis file in use, or the words for the built-in basis

  std::vector<VoceFoglio> ingressi;   // the seven fields as converted
  std::vector<VoceFoglio> parametri;  // the design basis, one line per parameter
  std::vector<StatoFoglio> stati;     // E, M, 1, 2, I, A
  std::vector<VoceFoglio> risultati;  // results of the current condition and installed powers

  // The chart: the client area of W x H px in which the run drew `disegno`, painted with the regional
  // decimal symbol. Only its upper part, where the chart and its scales lie, goes on the sheet.
  int W = 0;
  int H = 0;
  std::string decimale = ".";
  RecordingCanvas disegno;

  std::string rapporto;  // the console report as written (CR LF line ends)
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
