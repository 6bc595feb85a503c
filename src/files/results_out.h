// The results record as JSON, for quorvex-calc --results and the rooms runner's --out.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calculation/corsa.h"
#include "core/calculation/progetto.h"

namespace quorvex {

// The results of a run that ended normally: the inputs as converted, the site's altitude and atmospheric
// pressure ("altitudine_m", "p_atm_Pa"), the installed powers, the current condition with the air states of
// its cycle (t, x, h) and whether its supply state was reachable, and the two design cases
// ("dimensionamento": "estivo", "invernale") with their flows, coil powers, water flows and air states (t, x,
// h, relative humidity, dew point, wet bulb, specific volume). Units are part of the key names.
QJsonObject risultati_json(const Corsa& corsa);

// The design basis as a run used it, under its keys (integer parameters as JSON integers): a key the basis
// leaves out to another source (TipoParametro::ricavabile) with the value a "Calcola" takes, a plant's
// installed power only when the basis gives it. A year's basis (RisultatoAnno::base) holds what its own
// sources gave.
QJsonObject progetto_json(const Progetto& p);

// The design basis as a design file holds it: only the keys it gives.
QJsonObject progetto_dato_json(const Progetto& p);

// One room of a rooms run as the result files write it.
struct StanzaUscita {
  int riga = 0;  // the line of the rooms file where its row starts
  std::string_view nome;
  const Corsa* corsa = nullptr;         // its run, when it ended
  std::string_view messaggio;           // otherwise the stop's message
  const std::string* design = nullptr;  // the design file named for it, if any
  const Progetto* base = nullptr;       // the basis to record, when a file gave it
};

// How a CSV file of results is written: the convention of the rooms file it answers. A "," file gets "," and
// the decimal point; a ";" file (as Italian spreadsheets write them) gets ";" and the decimal comma, and a
// UTF-8 byte-order mark before its header so that a spreadsheet reads its accents.
struct CsvConvention {
  char delimiter = ',';
  const char* decimal = ".";
  bool byte_order_mark = false;
};
CsvConvention csv_convention_for(char delimiter);

// The CSV of a rooms run: the header, then a row per room: "riga" (the rooms file's line, so that rooms of
// the same name stay apart), "nome", "esito" ("ok" or the stop message), with `colonna_design` the design
// file, and the --results quantities (states as E_t_C, E_x_kg_kg, E_h_kJ_kg, ..., the design cases'
// quantities after prog_est_ and prog_inv_, their states as prog_est_E_t_C, ...; flags as true or false).
// Numbers in the shortest form that reads back as the same double, lines ending in CR LF, delimiter and
// decimal mark as `c` says. A room's row can be made apart from the others, on the thread that ran it.
QByteArray rooms_csv_header(bool colonna_design, const CsvConvention& c = {});
void append_rooms_csv_row(QByteArray& s, const StanzaUscita& stanza, bool colonna_design,
                          const CsvConvention& c = {});

// The JSON of a rooms run: {"program", "version", "stanze": [ one object per room, one room a line ]}; each
// room with "nome", "esito", the --results quantities when it ended, "design" and "progetto" when a file gave
// its basis. `append_rooms_json_room` appends one room's object alone; the rooms are joined by ",\n".
QByteArray rooms_json_start();
void append_rooms_json_room(QByteArray& s, const StanzaUscita& stanza);
QByteArray rooms_json_end();

// File names for the rooms' names: letters and digits of any script, "-", "_" and "." kept, every other
// character "_", no leading ".", at most 100 characters, "stanza" for an empty name; a name that another
// already took (ignoring case) gets "-2", "-3", ... So no name is a path, "." or "..". With `altri_byte`,
// the bytes the caller adds around it (4 for a suffix such as ".pdf"), a name fits the longest file name,
// 255 bytes of UTF-8: a longer one is cut at a character boundary, before its "-2".
std::vector<QString> safe_file_names(const std::vector<std::string>& nomi, int altri_byte = 4);

// The same names one at a time, in the rooms' order: what a run that streams its rooms gives each.
class SafeFileNames {
 public:
  explicit SafeFileNames(int altri_byte = 4) : altri_byte_(altri_byte) {}
  QString next(const std::string& nome);

 private:
  int altri_byte_;
  QSet<QString> presi_;
};

}  // namespace quorvex
