// The main window: one button that ends the program. Its first activation opens the calculation window,
// modally and owned by it, and frees it when it closes; the calculation window opens once per run.
#pragma once

#include <QPushButton>
#include <QWidget>

namespace quorvex {

struct ProcessState;

class TQuorvex1 : public QWidget {
  Q_OBJECT

 public:
  // The calculation window it opens is handed `stato`, which outlives both.
  explicit TQuorvex1(ProcessState& stato, QWidget* parent = nullptr);

  QPushButton* Button1;

 public slots:
  // Closes the main window, which ends the program.
  void Button1Click();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Opens the calculation window modally the first time it runs; later calls do nothing. When the modal
  // calculation window closes, focus returning to this window is no new opening.
  void FormActivate();

  ProcessState& stato_;
  bool attivata_ = false;
};

}  // namespace quorvex
