#include "quorvex/quorvex1.h"

#include <QEvent>
#include <QPalette>
#include <QTimer>
#include <memory>

#include "comp_EP/comp_EP.h"
#include "error_box/error_box.h"
#include "paint/qpainter_canvas.h"

namespace quorvex {

TQuorvex1::TQuorvex1(ProcessState& stato, QWidget* parent) : QWidget(parent), stato_(stato) {
  setObjectName(QStringLiteral("Quorvex1"));
  setWindowTitle(QStringLiteral("Quorvex1"));
  setFont(quorvex_font(11));
  QPalette colori = palette();
  colori.setColor(QPalette::Window, colori.color(QPalette::Light));
  setPalette(colori);
  setAutoFillBackground(true);

  Button1 = new QPushButton(QStringLiteral("Button1"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(312, 240, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &TQuorvex1::Button1Click);

  move(0, 0);
  resize(418, 281);
}

void TQuorvex1::Button1Click() {
  handle_errors(this, [this] { close(); });
}

bool TQuorvex1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

void TQuorvex1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Where the platform never activates the window (offscreen, some window managers), the first showing
  // opens the calculation window all the same, once the show has been handled.
  if (!attivata_) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TQuorvex1::FormActivate() {
  if (attivata_ || !isVisible()) return;
  attivata_ = true;
  handle_errors(this, [this] {
    // Freed when it closes, also if an error escapes its modal loop.
    const auto finestra = std::make_unique<Tcomp_EP_>(stato_, this);
    comp_EP_ = finestra.get();
    finestra->exec();
  });
}

}  // namespace quorvex
