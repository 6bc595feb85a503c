// The regional number symbols, as Qt reads them from the user's locale (LC_ALL / LC_NUMERIC / LANG).
#pragma once

#include "core/report/conversions.h"

namespace quorvex {

// The decimal and grouping symbols of QLocale::system(); "." and "," where they cannot be read.
Separators separatori_regionali();

}  // namespace quorvex
