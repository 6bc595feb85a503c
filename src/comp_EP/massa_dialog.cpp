/*
 * Builds a modal-style form of six text lines from six given strings and hands the edited strings
 * back by position, leaving their conversion to the caller.
 */
#include "comp_EP/massa_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvex {

namespace {

// Each field's label, in the order of Campi::massa.
constexpr std::array<const char*, 6> etichette = {
    "Massa (classe o C_m/A_f kJ/(m\u00B2 K) / A_m/A_f)",
    "Superficie del pavimento A_f [m\u00B2]",
    "U\u00B7A delle finestre [W/K]",
    "Ricambi d'aria per infiltrazione [1/h]",
    "Volume dell'aria [m\u00B3]",
    "Superficie delle pareti interne A_t [m\u00B2]",
};

}  // namespace

MassaDialog::MassaDialog(const std::array<std::string, 6>& testi, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("massa_termica"));
  setWindowTitle(QStringLiteral("Massa termica"));
  auto* layout = new QVBoxLayout(this);
  auto* nota = new QLabel(
      QStringLiteral(
          "Per l'anno tipo: classe molto-leggera, leggera, media, pesante o molto-pesante, oppure "
          "C_m/A_f e A_m/A_f (per esempio 42.2/2.95), con la superficie del pavimento. Le finestre "
          "tolgono la loro parte da U medio \u00D7 superficie disperdente; senza A_t vale 4,5 A_f. "
          "Tutti vuoti: stanza senza massa."),
      this);
  nota->setWordWrap(true);
  layout->addWidget(nota);
  auto* form = new QFormLayout;
  // One index ties text, label and object name together: k = 2 fills the window-transmittance
  // field, named massa_2, so reordering the labels alone would mislabel the values.
  for (std::size_t k = 0; k < campi_.size(); ++k) {
    campi_[k] = new QLineEdit(QString::fromStdString(testi[k]), this);
    campi_[k]->setObjectName(QStringLiteral("massa_%1").arg(k));
    form->addRow(QString::fromUtf8(etichette[k]), campi_[k]);
  }
  // The form was made without a parent; adding it here gives the outer layout its ownership.
  layout->addLayout(form);
  auto* pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Ok checks nothing, and Cancel does not restore the initial texts, so the dialog's result must
  // be consulted before testi() is used.
  connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(pulsanti);
}

std::array<std::string, 6> MassaDialog::testi() const {
  std::array<std::string, 6> t;
  // Trimming makes a field of blanks come back empty, and " 42.2/2.95 " as "42.2/2.95".
  for (std::size_t k = 0; k < campi_.size(); ++k) t[k] = campi_[k]->text().trimmed().toStdString();
  return t;
}

}  // namespace quorvex
