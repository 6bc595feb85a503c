// The calculation window: seven input fields, "Calcola" and "chiudi", the Mollier chart painted over the
// upper part of the client area, and the drawing that the calculations leave on it.
//
// The calculation context, the chart frame and the console channel are process-wide: they outlive the
// window, which is created afresh at each opening. The window keeps what the last calculation drew
// (recorded in the client size of the click) and paints it over the grid on every repaint until the client
// size changes; each click first drops what the one before drew.
#pragma once

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <array>
#include <optional>
#include <string>

#include "comp_EP/process_state.h"
#include "core/calculation/corsa.h"
#include "core/calculation/progetto.h"
#include "core/chart/recording_canvas.h"
#include "core/report/conversions.h"
#include "sheet/contenuto.h"

class QPrinter;

namespace quorvex {

class FinestraAnno;

// A "Calcola" of the window that ended, for its calculation sheet: the run's record and the design file it
// used (empty for the built-in basis).
struct CorsaConclusa {
  Corsa corsa;
  QString file_progetto;
};

class Tcomp_EP_ : public QDialog {
  Q_OBJECT

 public:
  // The window works on the process state it is handed, which outlives it.
  explicit Tcomp_EP_(ProcessState& stato, QWidget* owner = nullptr);

  // What the last click drew, until the client size changes.
  const RecordingCanvas& disegno() const { return disegno_; }
  // The regional number symbols in use (read at construction and at each locale change).
  const Separators& separatori() const { return separatori_; }

  QLabel* Label8;
  QLineEdit* Edit4;
  QLabel* Label9;
  QLineEdit* Edit5;
  QLabel* Label10;
  QLineEdit* Edit6;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label3;
  QLineEdit* Edit7;
  QLabel* Label7;
  QLineEdit* Edit3;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* calcola;
  QPushButton* chiudi;
  // The room's solar apertures, which a year of hours takes ("Aperture (orientamento=m²)").
  QLabel* LabelAperture;
  QLineEdit* EditAperture;

 public slots:
  // Runs one calculation on the fields' texts: the report goes to standard output, the cycle and the
  // results table replace the kept drawing. An error shows its message box; what was reported and what
  // this click drew until then stay. A field that is no number then has the focus, its text selected.
  void calcolaClick();
  // Closes the window through the module's reference (ending its modal loop).
  void chiudiClick();
  // Asks for a file and saves the client area as it looks now ("Salva grafico...", Ctrl+S, context menu).
  void salvaGraficoClick();
  // The calculation sheet of the last "Calcola" that ended, as a PDF file or on a printer, after a form
  // for project, room and author (context menu "Esporta relazione PDF..." and "Stampa...").
  void esportaRelazioneClick();
  void stampaClick();

 public slots:
  // The design-basis form on the basis in use, which takes the basis it is confirmed with ("Parametri di
  // progetto...", BasisDialog); save the seven fields and the basis in use as a one-room file ("Salva
  // dati..."), or open one ("Apri dati...").
  void parametriProgettoClick();
  void salvaDatiClick();
  void apriDatiClick();
  // Asks for a weather file and opens the window of the year of the fields as typed ("Anno tipo da file
  // meteo...").
  void annoTipoClick();
  // The form of the room's thermal mass for a year ("Massa termica...", MassaDialog): confirmed, its texts
  // are the room's, which a year takes and a saved room keeps.
  void massaClick();

 public:
  // Loads the design basis of `file` for the following clicks. On error returns false with the reason in
  // `error` and keeps the basis in use.
  bool carica_progetto(const QString& file, QString* error);
  // The design file in use, empty for the built-in basis.
  QString file_progetto() const;
  // Writes the fields as typed, and the basis in use, as a one-room rooms file (whole or not at all). The
  // "design" column is always written: the design file, or an empty cell for the built-in basis.
  bool salva_dati(const QString& file, QString* error);
  // Reads a one-room rooms file into the fields (a field whose column is absent takes its initial text) and
  // takes the basis it names: its design file, the built-in basis for an empty cell, the basis in use when
  // the file has no "design" column. On error changes nothing and says why.
  bool apri_dati(const QString& file, QString* error);
  // Opens the window of the year of `file_meteo` for the fields as typed, with the basis in use (with the
  // weather file's design conditions where "Usa le condizioni di progetto del file meteo" is checked), and
  // returns it (it frees itself when closed). A field that does not convert stops as "Calcola" does: the
  // message in `error`, and the field has the focus with its text selected; a weather file that does not
  // read is its message. Nothing then opens.
  FinestraAnno* apri_anno(const QString& file_meteo, QString* error);
  // The texts of the room's thermal mass (those of the form "Massa termica..."), and setting them as the
  // confirmed form does.
  const std::array<std::string, 6>& massa() const { return massa_; }
  void imposta_massa(const std::array<std::string, 6>& testi) { massa_ = testi; }

  // Saves the client area as it looks now (grid, kept drawing, results table, fields) in the format of the
  // file's suffix: .png, .svg or .pdf. Returns false with a readable message in `error` on failure.
  bool salva_grafico(const QString& file, QString* error);

  // The last "Calcola" that ended, if any.
  const std::optional<CorsaConclusa>& ultima_corsa() const { return ultima_corsa_; }
  // The sheet of the last run that ended with this title block (its date and version the run's), written
  // as a PDF file whole or not at all, or painted on a printer. False with a readable message when there is
  // no such run or the output fails.
  bool esporta_relazione(const QString& file, const IntestazioneFoglio& intestazione, QString* error);
  bool stampa_relazione(QPrinter& printer, const IntestazioneFoglio& intestazione, QString* error);
  // The title block the form starts from: the last one confirmed (kept in the settings), dated today.
  IntestazioneFoglio intestazione_predefinita() const;

  // The readout of the air state under the client position `pos` (t, x, h and relative humidity, or that
  // the point lies beyond saturation), shown as the tooltip while the mouse moves over the chart frame.
  // Empty outside the frame.
  QString lettura(QPointF pos) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ProcessState& stato_;
  // The parts the constructor builds: the fields with their labels and the two buttons, where the form has
  // them; the actions of the context menu; the design file and the room file the program was started with
  // (each refused with its message box, after which the window opens as without it).
  void crea_controlli();
  void crea_azioni();
  void apri_file_di_avvio();
  void FormPaint();
  // The seven fields in the order Edit1 ... Edit7 (that of campi_descritti), and their texts as typed.
  std::array<QLineEdit*, 7> campi_finestra() const;
  Campi testi_campi() const;

  QAction* salva_grafico_;  // "Salva grafico...", also on Ctrl+S
  QAction* esporta_relazione_;
  QAction* stampa_;
  std::optional<CorsaConclusa> ultima_corsa_;
  // Asks for project, room, author and whether the report is appended ("Appendice: rapporto completo", off
  // until first checked), prefilled; false when the user cancels. Keeps what was confirmed.
  bool chiedi_intestazione(IntestazioneFoglio& intestazione);
  // The title block for a sheet, from the form; none when there is no run that ended (a box titled
  // `titolo` says so) or the user cancels.
  std::optional<IntestazioneFoglio> intestazione_per(const QString& titolo);
  std::optional<DatiFoglio> foglio(const IntestazioneFoglio& intestazione, QString* error) const;
  void usa_progetto(const Progetto& base, const QString& file);
  QAction* parametri_progetto_;
  QAction* salva_dati_;
  QAction* apri_dati_;
  QAction* anno_tipo_;
  QAction* massa_termica_;  // "Massa termica..."
  // The texts of the room's thermal mass (Campi::massa), as the form last took them or a room file gave them.
  std::array<std::string, 6> massa_{};
  // "Usa le condizioni di progetto del file meteo": a year takes the design conditions of its weather file
  // (quorvex-calc --design-from-weather), checked in the context menu, off when the window opens.
  QAction* progetto_da_meteo_;
  Separators separatori_;
  RecordingCanvas disegno_;
  QSize dimensione_disegno_;  // client size the kept drawing was mapped in
};

// The module's reference to the open calculation window, set by the main window when it opens one. It
// clears itself when the window is freed.
extern QPointer<Tcomp_EP_> comp_EP_;

}  // namespace quorvex
