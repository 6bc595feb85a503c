// The pictures' table for a program linked with the drawing itself (the command-line fuzz target): nothing
// to load.
#include "cli/figure.h"

namespace quorvex::cli {

const TavolaFigure* tavola_figure(QString*) {
  return quorvex_tavola_figure();
}

}  // namespace quorvex::cli
