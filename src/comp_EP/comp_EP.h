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

#include "comp_EP/chart/recording_canvas.h"
#include "report/conversions.h"

namespace quorvex {

class Tcomp_EP_ : public QDialog {
  Q_OBJECT

 public:
  explicit Tcomp_EP_(QWidget* owner = nullptr);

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

 public slots:
  // Runs one calculation on the fields' texts: the report goes to standard output, the cycle and the
  // results table replace the kept drawing. An error shows its message box; what was reported and what
  // this click drew until then stay. A field that is no number then has the focus, its text selected.
  void calcolaClick();
  // Closes the window through the module's reference (ending its modal loop).
  void chiudiClick();
  // Asks for a file and saves the client area as it looks now ("Salva grafico...", Ctrl+S, context menu).
  void salvaGraficoClick();

 public:
  // Saves the client area as it looks now (grid, kept drawing, results table, fields) in the format of the
  // file's suffix: .png, .svg or .pdf. Returns false with a readable message in `error` on failure.
  bool salva_grafico(const QString& file, QString* error);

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
  void FormPaint();

  QAction* salva_grafico_;  // "Salva grafico...", also on Ctrl+S
  Separators separatori_;
  RecordingCanvas disegno_;
  QSize dimensione_disegno_;  // client size the kept drawing was mapped in
};

// The module's reference to the open calculation window, set by the main window when it opens one. It
// clears itself when the window is freed.
extern QPointer<Tcomp_EP_> comp_EP_;

}  // namespace quorvex
