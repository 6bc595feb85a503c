// Acting on a modal window from a test: the call that opens one blocks in its modal loop, so the test acts
// on it from a polling timer once it appears; and the message box an action shows, recorded and closed.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>

namespace quorvex_test {

// Runs `azione` once the first modal window of the given class appears.
template <class Finestra>
class AlModale {
 public:
  explicit AlModale(std::function<void(Finestra*)> azione) : azione_(std::move(azione)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* w = qobject_cast<Finestra*>(QApplication::activeModalWidget())) {
        timer_.stop();
        visto_ = true;
        azione_(w);
      }
    });
    timer_.start(10);
  }
  bool visto() const { return visto_; }

 private:
  std::function<void(Finestra*)> azione_;
  QTimer timer_;
  bool visto_ = false;
};

// The message box an action showed, closed as soon as it appeared.
struct Messaggio {
  bool visto = false;
  QString titolo;
  QString testo;
  QMessageBox::Icon icona = QMessageBox::NoIcon;
};

inline Messaggio dopo_messaggio(const std::function<void()>& azione) {
  Messaggio m;
  AlModale<QMessageBox> chiude([&m](QMessageBox* box) {
    m.titolo = box->windowTitle();
    m.testo = box->text();
    m.icona = box->icon();
    box->accept();
  });
  azione();
  m.visto = chiude.visto();
  return m;
}

}  // namespace quorvex_test
