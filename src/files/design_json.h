// The design basis file (--design, the window's "Parametri di progetto..."): a JSON object whose keys are the
// parameters of the basis with their unit suffixes. Every key is optional; a key that is absent keeps the
// built-in value.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/calculation/progetto.h"

namespace quorvex {

// The basis written in `text` (UTF-8, else read as Windows-1252; UTF-16 and UTF-32 are refused by name). On
// error returns nothing and sets `error` to what is wrong, naming the key and its value (an unknown key, a
// key given twice, a value of the wrong type, an integer key given a fraction or a number beyond 32 bits, a
// non-finite number, a value outside the key's range or against a rule between keys: controlla_progetto),
// or where the text stops being JSON. A key's text in a message shows its control characters escaped.
// `chiavi`, when given, receives the keys the file gave (so that another source of values, such as a weather
// file's design conditions, can leave them as the file set them). The keys are those of the basis table
// (tabella_progetto): a number, or for a key in words one of the texts it takes.
std::optional<Progetto> progetto_da_json(const QByteArray& text, QString* error,
                                         std::vector<std::string>* chiavi = nullptr);

// Reads the basis from `file`; an error message starts with the file's name.
std::optional<Progetto> leggi_progetto(const QString& file, QString* error,
                                       std::vector<std::string>* chiavi = nullptr);

// The basis as a design file, every parameter it gives written (integers as integers; a key it may leave
// out, such as a plant figure or the site's altitude, only when it gives it); progetto_da_json reads it back
// to the same basis.
QByteArray progetto_in_json(const Progetto& p);

// Writes the basis to `file` as progetto_in_json does, whole or not at all (write_whole_file). On failure
// returns false with "Cannot save FILE: reason" in `error`.
bool scrivi_progetto(const QString& file, const Progetto& p, QString* error);

}  // namespace quorvex
