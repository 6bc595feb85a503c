// The results record as JSON, for quorvex-calc --results and the rooms runner's --out.
#pragma once

#include <QJsonObject>

#include "core/calculation/progetto.h"
#include "core/calculation/risultati.h"

namespace quorvex {

// The results of a calculation that ended normally: the inputs as converted, the installed powers and the
// current condition with the air states of its cycle (t, x, h). Units are part of the key names.
QJsonObject risultati_json(const Risultati& r);

// The design basis under its keys; integer parameters as JSON integers.
QJsonObject progetto_json(const Progetto& p);

}  // namespace quorvex

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "core/calculation/stanze.h"

namespace quorvex {

// One room of a rooms run as the result files write it.
struct StanzaUscita {
  const std::string* nome = nullptr;
  const EsitoStanza* esito = nullptr;
  const std::string* design = nullptr;  // the design file named for it, if any
  const Progetto* base = nullptr;       // the basis to record, when a file gave it
};

// Per room: "nome", "esito" ("ok" or the stop message), the --results quantities (states as E_t_C,
// E_x_kg_kg, E_h_kJ_kg, ...) and, with `colonna_design`, the design file. Numbers in the shortest form that
// reads back as the same double, "." as decimal point, "," between cells, lines ending in CR LF.
QByteArray stanze_in_csv(const std::vector<StanzaUscita>& stanze, bool colonna_design);

// {"program", "version", "stanze": [ one object per room, one room a line ]}: each room with "nome",
// "esito", the --results quantities when it ended, "design" and "progetto" when a file gave its basis.
QByteArray stanze_in_json(const std::vector<StanzaUscita>& stanze);

// File names for the rooms' names: letters and digits of any script, "-", "_" and "." kept, every other
// character "_", no leading ".", at most 100 characters, "stanza" for an empty name; a name that another
// already took (ignoring case) gets "-2", "-3", ... So no name is a path, "." or "..". With `altri_byte`,
// the bytes the caller adds around it (4 for a suffix such as ".pdf"), a name fits the longest file name,
// 255 bytes of UTF-8: a longer one is cut at a character boundary, before its "-2".
std::vector<QString> safe_file_names(const std::vector<std::string>& nomi, int altri_byte = 4);

}  // namespace quorvex
