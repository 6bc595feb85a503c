// The form of the room's thermal mass for a year ("Massa termica..." of the calculation window): the six
// texts a year of the room takes, as the command line's --massa, --sup-pavimento, --ua-finestre, --ricambi,
// --volume and --sup-interne give them; all empty is a room without mass. The texts are kept as typed, read
// with the window's regional symbols when the year starts (files/massa_testi.h).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <string>

namespace quorvex {

class MassaDialog : public QDialog {
  Q_OBJECT

 public:
  MassaDialog(const std::array<std::string, 6>& testi, QWidget* parent = nullptr);

  // The fields' texts, in the order of Campi::massa.
  std::array<std::string, 6> testi() const;
  // The fields, for the tests.
  const std::array<QLineEdit*, 6>& campi() const { return campi_; }

 private:
  std::array<QLineEdit*, 6> campi_{};
};

}  // namespace quorvex
