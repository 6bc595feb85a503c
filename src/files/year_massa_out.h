// What a year of a room with thermal mass adds to its outputs: the ideal needs beside the coil energies, the
// mass's inputs and its network.
#pragma once

#include <QJsonObject>
#include <string>

#include "core/year/anno.h"

namespace quorvex {

// The mass's inputs and network as one JSON object: "classe" (empty for C_m/A_f and A_m/A_f given),
// "C_m_per_A_f_kJ_m2K", "A_m_per_A_f", "sup_pavimento_m2", "sup_interne_m2", "ua_finestre_W_K",
// "ricambi_1_h", "volume_m3", "C_m_J_K", "A_m_m2", "H_tr_is_W_K", "H_tr_ms_W_K", "H_tr_em_W_K",
// "H_tr_w_W_K", "H_ve_W_K", "H_tr_op_W_K", "avvio" (how the year starts warm).
QJsonObject massa_json(const Massa& m, const Rete5R1C& r);

// Adds a month's (or the year's) ideal needs to `o`: "fabbisogno_ideale_risc_kWh",
// "fabbisogno_ideale_raffr_kWh" (positive amounts) and their hours "ore_fabbisogno_risc",
// "ore_fabbisogno_raffr".
void aggiungi_fabbisogni_json(QJsonObject& o, const SommeAnno& s);

// Adds the year's peaks of the ideal needs to `o`: "picco_ideale_risc_kW", "picco_ideale_raffr_kW"
// (positive; 0 when no hour had one).
void aggiungi_picchi_ideali_json(QJsonObject& o, const RisultatoAnno& r);

// The summary's lines of the mass: its inputs and network, then a line per month and the year's with the
// ideal heating and cooling needs beside the coil energies, then the peaks of the needs with their hour.
// Lines end in "\n".
std::string sommario_massa(const RisultatoAnno& r);

}  // namespace quorvex
