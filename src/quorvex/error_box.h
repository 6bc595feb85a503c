// The one place where an error reaches the user: a message box with the error's message, after which the
// windows go on as before. Qt cannot unwind an exception through its event loop, so every slot and event
// handler of the windows runs its body through `gestisci`, and nothing escapes to Qt.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <utility>

namespace quorvex {

// Shows `message` in a critical message box titled "Quorvex" over `parent` and waits until it is dismissed.
void mostra_errore(QWidget* parent, const QString& message);
void mostra_errore(QWidget* parent, const std::exception& e);

// Shows the message once the event loop is back in control. For handlers that must not open a nested event
// loop while they run (a paint event).
void mostra_errore_differito(QWidget* parent, const QString& message);

// Runs `handler`; an exception it throws stops it and is shown by mostra_errore. Returns true when the
// handler ran to its end.
template <class F>
bool gestisci(QWidget* parent, F&& handler) {
  QString message;
  try {
    std::forward<F>(handler)();
    return true;
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("Unknown exception");
  }
  // Shown outside the catch block, so that the exception object is gone before the nested event loop runs.
  mostra_errore(parent, message);
  return false;
}

// As gestisci, but the message box waits for the event loop (see mostra_errore_differito).
template <class F>
bool gestisci_differito(QWidget* parent, F&& handler) {
  try {
    std::forward<F>(handler)();
    return true;
  } catch (const std::exception& e) {
    mostra_errore_differito(parent, QString::fromUtf8(e.what()));
  } catch (...) {
    mostra_errore_differito(parent, QStringLiteral("Unknown exception"));
  }
  return false;
}

}  // namespace quorvex
