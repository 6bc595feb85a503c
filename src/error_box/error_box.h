// The one place where an error reaches the user: a message box with the error's message, after which the
// windows go on as before. Qt cannot unwind an exception through its event loop, so every slot and event
// handler of the windows runs its body through `handle_errors`, and nothing escapes to Qt.
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <utility>

namespace quorvex {

// Shows `message` in a critical message box titled "Quorvex" over `parent` and waits until it is dismissed.
void show_error(QWidget* parent, const QString& message);

// Shows the message once the event loop is back in control. For handlers that must not open a nested event
// loop while they run (a paint event).
void show_error_later(QWidget* parent, const QString& message);

// Runs `handler`; returns the message of an exception it throws, nothing when it ran to its end.
template <class F>
std::optional<QString> message_of(F&& handler) {
  try {
    std::forward<F>(handler)();
    return std::nullopt;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown exception");
  }
}

// Runs `handler`; an exception it throws stops it and is shown by show_error. Returns true when the
// handler ran to its end. The box opens after the exception object is gone, before its nested event loop.
template <class F>
bool handle_errors(QWidget* parent, F&& handler) {
  const std::optional<QString> message = message_of(std::forward<F>(handler));
  if (message) show_error(parent, *message);
  return !message;
}

// As handle_errors, but the message box waits for the event loop (see show_error_later).
template <class F>
bool handle_errors_later(QWidget* parent, F&& handler) {
  const std::optional<QString> message = message_of(std::forward<F>(handler));
  if (message) show_error_later(parent, *message);
  return !message;
}

}  // namespace quorvex
