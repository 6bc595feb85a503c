/*
 * Hands the six option texts to leggi_massa by position, so their order matters, each with the
 * command line's separators; the result lands in a.massa_stanza.
 */
#include "cli/options_massa.h"

#include "files/massa_testi.h"

namespace quorvex::cli {

std::optional<QString> leggi_opzioni_massa(Argomenti& a) {
  const std::array<QString, 6> testi = {a.massa,   a.sup_pavimento, a.ua_finestre,
                                        a.ricambi, a.volume,        a.sup_interne};
  std::array<Separators, 6> separatori;
  separatori.fill(a.separatori);
  return leggi_massa(testi, separatori, QLatin1String("--"), a.massa_stanza);
}

}  // namespace quorvex::cli
