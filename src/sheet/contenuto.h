// What goes on the calculation sheet of one run, taken from the calculation context after a "Calcola" that
// ended, and formatted for the page.
#pragma once

#include <QDate>
#include <QString>
#include <string>

#include "core/calculation/calcolo.h"
#include "core/calculation/progetto.h"
#include "core/calculation/risultati.h"
#include "core/chart/recording_canvas.h"
#include "core/report/conversions.h"
#include "core/report/output.h"
#include "sheet/sheet.h"

namespace quorvex {

// Passes the report on to `destinazione` and keeps a copy of what it took, for the sheet's appendix.
class CopiaRapporto : public OutputSink {
 public:
  explicit CopiaRapporto(OutputSink& destinazione) : destinazione_(destinazione) {}
  int write(std::string_view bytes) override {
    const int errore = destinazione_.write(bytes);
    if (errore == 0) testo.append(bytes);
    return errore;
  }
  std::string testo;

 private:
  OutputSink& destinazione_;
};

// The title block as the user gives it; the date and the version are the run's.
struct IntestazioneFoglio {
  QString progetto;
  QString stanza;
  QString autore;
  QString versione;
  QString file_progetto;  // the design basis file in use; empty for the built-in basis
  QDate data;             // the date of the run
};

// The date of a run: the one SOURCE_DATE_EPOCH gives (seconds since 1970, UTC), so that a sheet can be made
// again the same; otherwise today's date in UTC. An unreadable SOURCE_DATE_EPOCH counts as unset.
QDate data_della_corsa();

// A real in its shortest form that reads back as the same double, with `decimale` as the decimal symbol.
QString numero_esatto(double v, const std::string& decimale);

// A real with `decimali` digits after the decimal symbol `decimale`; a dash for one that is not finite (the
// relative humidity outside the range of the saturation pressure).
QString numero_fisso(double v, int decimali, const std::string& decimale);

// The sheet of a run that ended: `campi` and `separatori` as the run read them, its results record and the
// design basis it used, the client area of W x H px it drew `disegno` in, and the console report it wrote.
DatiFoglio componi_foglio(const IntestazioneFoglio& intestazione, const Campi& campi,
                          const Separators& separatori, const Risultati& risultati, const Progetto& base,
                          int W, int H, const RecordingCanvas& disegno, std::string rapporto);

}  // namespace quorvex
