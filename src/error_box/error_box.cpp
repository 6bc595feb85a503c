#include "error_box/error_box.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace quorvex {

void show_error(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, QStringLiteral("Quorvex"), message);
}

void show_error_later(QWidget* parent, const QString& message) {
  // The parent may be gone by the time the box opens; the box then stands on its own.
  const QPointer<QWidget> guarded(parent);
  QTimer::singleShot(0, [guarded, message] { show_error(guarded.data(), message); });
}

}  // namespace quorvex
