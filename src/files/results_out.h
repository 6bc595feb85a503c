// The results record as JSON, for quorvex-calc --results and the rooms runner's --out.
#pragma once

#include <QJsonObject>

#include "comp_EP/calculation/progetto.h"
#include "comp_EP/calculation/risultati.h"

namespace quorvex {

// The results of a calculation that ended normally: the inputs as converted, the installed powers and the
// current condition with the air states of its cycle (t, x, h). Units are part of the key names.
QJsonObject risultati_json(const Risultati& r);

// The design basis under its keys; integer parameters as JSON integers.
QJsonObject progetto_json(const Progetto& p);

}  // namespace quorvex
