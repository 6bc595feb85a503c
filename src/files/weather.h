// The weather file of the year of hours: the EnergyPlus weather format (EPW), read into the plain values the
// core takes (core/year/meteo.h).
//
// The file: 8 header lines, then one record per hour for a whole year, fields separated by commas.
// - Line 1, LOCATION: city, region, country, source, station number, latitude [deg, + north], longitude
//   [deg, + east], time zone [h from UTC, + east], elevation [m].
// - DESIGN CONDITIONS, on any of lines 2 to 7: the heating 99.6 % dry bulb, the cooling 0.4 % dry bulb and
// its
//   mean coincident wet bulb, found after the words "Heating" and "Cooling" wherever they stand (layouts
//   differ by a field); "DESIGN CONDITIONS,0", or no such line, gives none.
// - Line 8, DATA PERIODS: one period, one record per hour, from 1/1 to 12/31, with the weekday of 1 January.
// - The records, from line 9: 8760 hours, or 8784 with 29 February, dates consecutive and hours 1 ... 24 in
//   order (hour 1 is 00:01 ... 01:00 local standard time). The fields read are 2 month, 3 day, 4 hour, 7 dry
//   bulb [°C], 9 relative humidity [%], 14 global horizontal, 15 direct normal and 16 diffuse horizontal
//   irradiation [Wh/m2 over the hour]; the year and minute columns and the rest are not read, but a record
//   has its 35 fields (32 in the older layout) and at most 1024 bytes.
// Values at or above their missing-value code (dry bulb 99.9, humidity 999, irradiation 9999): a missing dry
// bulb or humidity is an error, a missing or negative irradiation counts as 0 and marks its hour. Humidity
// above 100 counts as 100. A UTF-8 byte-order mark, CR LF line ends and Latin-1 header text are accepted.
//
// Errors are one line: "<file>: line <n>: <what>", with control characters of the file's text escaped.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/year/meteo.h"

namespace quorvex {

// A weather file holds 1.7 MB a year; far larger is not a weather file.
inline constexpr qint64 max_byte_meteo = qint64{64} << 20;

// The weather year of `file`; on error nothing, with `errore` set (one line, starting with the file's name).
std::optional<AnnoMeteo> leggi_meteo(const QString& file, QString* errore);

// The same from bytes already read (tests, the fuzz target); `nome` names the file in messages.
std::optional<AnnoMeteo> meteo_da_testo(const QByteArray& testo, const QString& nome, QString* errore);

}  // namespace quorvex
