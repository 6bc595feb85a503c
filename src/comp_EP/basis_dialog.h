// The design-basis form of the calculation window ("Parametri di progetto..."): every parameter of the basis
// on a row of its own, by its Italian name, with its unit, the values it accepts, its built-in value and a
// field that starts from the value in use; a "*" marks the rows whose value differs from the built-in one.
// The numbers are shown and read with the window's regional symbols, as its seven fields are. The form checks
// what it holds as a design file is checked, opens and saves design files (JSON), and goes back to the
// built-in values.
//
// What the window takes from it is always a basis that can be named: the built-in one, or one held by a
// design file. Accepted with other values, the form asks where to save them first, so that the title, a
// saved room and the calculation sheet can name the file the results were computed on.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation/progetto.h"
#include "core/report/conversions.h"

namespace quorvex {

// The message box's words for a field whose text is no number: the conversion's own message first, then,
// in Italian, which field it was and what it held ("Il campo «t esterna [°C]» non contiene un numero:
// «abc»"). The calculation window's fields and the form's say it alike.
QString messaggio_non_numero(const std::string& messaggio, const QString& etichetta, const QString& testo);

class BasisDialog : public QDialog {
  Q_OBJECT

 public:
  // A form on `base`, the basis in use, held by the design file `file` (empty for the built-in basis).
  BasisDialog(const Progetto& base, const QString& file, const Separators& separatori,
              QWidget* parent = nullptr);

  // Once accepted: the basis to use and the design file that holds it (empty for the built-in basis).
  const Progetto& progetto() const { return progetto_; }
  const QString& file() const { return file_; }

  // The basis the form holds, checked as a design file is (controlla_valore, then controlla_progetto). On
  // error returns nothing with the reason in `error`, and campo_errato() is the field to correct.
  std::optional<Progetto> progetto_del_modulo(QString* error);
  QWidget* campo_errato() const { return campo_errato_; }
  // Shows `base` in every field.
  void mostra(const Progetto& base);
  // Reads a design file into the form, or saves what the form holds as one (checked first; whole or not at
  // all). On error the form and its file are as they were and `error` says why.
  bool apri(const QString& file, QString* error);
  bool salva(const QString& file, QString* error);

  // The field of a key: a QLineEdit for a number, a QComboBox for a key in words; nullptr for another key.
  QWidget* campo(std::string_view chiave) const;
  // The row's mark: "*" when the field's value differs from the built-in one (or is no value at all).
  QString segno(std::string_view chiave) const;

 public slots:
  // Takes a basis that checks: the built-in one, or the values of the form's file; other values are saved
  // to a file the user names first. A form that does not check shows why and stays open.
  void accept() override;
  void apriClick();
  void salvaClick();
  void predefinitiClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Riga {
    std::string_view chiave;
    QString nome;
    const ParametroProgetto* parametro = nullptr;
    QLineEdit* numero = nullptr;  // the field of a number key
    QComboBox* parola = nullptr;  // the field of a key in words
    QLabel* segno = nullptr;
  };
  // The parts the constructor builds, in the order it builds them: the grid of the rows (a header, then a
  // row per key of the basis table: its name, unit, accepted values, built-in value, field and mark), the
  // area that scrolls them, the buttons; then every field's mark follows its text.
  QGridLayout* griglia_delle_righe();
  void aggiungi_riga(QGridLayout* griglia, const ParametroProgetto& k);
  QLineEdit* campo_numero(const ParametroProgetto& k) const;
  static QComboBox* campo_parole(const ParametroProgetto& k);
  static QScrollArea* area_scorrevole(QWidget* interno);
  QDialogButtonBox* pulsanti_del_modulo();
  void collega_segni();
  QString testo_numero(double v) const;
  // A key's built-in value as the column "Predefinito" shows it, and the placeholder of a field left empty:
  // its value, "dal caso di progetto" for a plant figure, or for a key a run may take from elsewhere the
  // value a "Calcola" takes with that source, "0 (anno tipo: dal file meteo)".
  QString testo_predefinito(const ParametroProgetto& k) const;
  // The value of a number's text, nothing when it is none.
  std::optional<double> numero_di(const QString& testo) const;
  // The row's field differs from the built-in basis.
  bool diverso(const Riga& r) const;
  void aggiorna_segno(Riga& r);
  void aggiorna_titolo();
  // Shows `errore` in the error box, then gives the field at fault the focus with its text selected.
  void segnala(const QString& errore);
  QString chiedi_file_da_salvare();

  Separators separatori_;
  std::vector<Riga> righe_;
  QWidget* campo_errato_ = nullptr;
  // The form's design file and the basis it holds (as opened or saved); an empty name for none.
  QString file_modulo_;
  std::optional<Progetto> contenuto_file_;
  Progetto progetto_;
  QString file_;
};

}  // namespace quorvex
