// The title block of a calculation sheet and the date of the run it names: what a run gathers for its sheet
// in Qt Core's terms, before anything is laid out or drawn.
#pragma once

#include <QDate>
#include <QString>

namespace quorvex {

// The title block as the user gives it; the date and the version are the run's.
struct IntestazioneFoglio {
  QString progetto;
  QString stanza;
  QString autore;
  QString versione;
  QString file_progetto;   // the design basis file in use; empty for the built-in basis
  QDate data;              // the date of the run
  bool appendice = false;  // the console report as an appendix
};

// The date of a run: the one SOURCE_DATE_EPOCH gives (seconds since 1970, UTC), so that a sheet can be made
// again the same; otherwise today's date in UTC. An unreadable SOURCE_DATE_EPOCH counts as unset.
QDate data_della_corsa();

}  // namespace quorvex
