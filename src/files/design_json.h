// The design basis file (--design, the window's "Parametri di progetto..."): a JSON object whose keys are the
// parameters of the basis with their unit suffixes. Every key is optional; a key that is absent keeps the
// built-in value.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/calculation/progetto.h"

namespace quorvex {

// The basis written in `text`. On error returns nothing and sets `error` to what is wrong, naming the key
// and its value (an unknown key, a value of the wrong type, an integer key given a fraction or a number
// beyond 32 bits, a humidity outside 0 ... 1, a non-finite number), or where the text stops being JSON.
std::optional<Progetto> progetto_da_json(const QByteArray& text, QString* error);

// Reads the basis from `file`; an error message starts with the file's name.
std::optional<Progetto> leggi_progetto(const QString& file, QString* error);

// The basis as a design file, every parameter written (integers as integers).
QByteArray progetto_in_json(const Progetto& p);

}  // namespace quorvex
