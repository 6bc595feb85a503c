// The pictures' table for a program linked with the drawing itself (the command-line fuzz target): nothing
// to load.
#include "cli/pictures.h"

namespace quorvex::cli {

const PicturesModule* pictures_module(QString*) {
  return quorvex_pictures_module();
}

}  // namespace quorvex::cli
