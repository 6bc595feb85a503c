// The pictures' module found and loaded once, the first time a run asks for it: in the library folder of an
// installed program (QUORVEX_PICTURES_FROM_BIN, from the program's folder), else beside the program, where
// the build tree has it.
#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <string>
#include <vector>

#include "cli/figure.h"

namespace quorvex::cli {

namespace {

struct Caricamento {
  const TavolaFigure* tavola = nullptr;
  QString errore;
};

// The folder of the running program, from the kernel's link; empty when it cannot be read.
std::string cartella_del_programma() {
  std::vector<char> percorso(4096);
  const ssize_t n = ::readlink("/proc/self/exe", percorso.data(), percorso.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= percorso.size()) return {};
  std::string p(percorso.data(), static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

QString nome(const std::string& percorso) {
  return QFile::decodeName(QByteArray::fromStdString(percorso));
}

Caricamento carica() {
  Caricamento c;
  const std::string cartella = cartella_del_programma();
  if (cartella.empty()) {
    c.errore = QStringLiteral("cannot find the pictures' module %1: the program's own folder cannot be read")
                   .arg(QLatin1String(file_modulo_figure));
    return c;
  }
  const std::string luoghi[] = {cartella + "/" QUORVEX_PICTURES_FROM_BIN "/" + file_modulo_figure,
                                cartella + "/" + file_modulo_figure};
  const std::string* trovato = nullptr;
  for (const std::string& l : luoghi) {
    if (::access(l.c_str(), F_OK) == 0) {
      trovato = &l;
      break;
    }
  }
  if (!trovato) {
    c.errore = QStringLiteral(
                   "cannot find the pictures' module %1 (looked for %2 and %3): no picture or sheet can be "
                   "written; reinstall quorvex")
                   .arg(QLatin1String(file_modulo_figure), nome(luoghi[0]), nome(luoghi[1]));
    return c;
  }
  // Every symbol bound now, so that a module that does not fit fails here and not in the middle of a run.
  void* modulo = ::dlopen(trovato->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!modulo) {
    // The loader's message names the file first; the message says it once.
    const char* errore = ::dlerror();
    std::string motivo = errore ? errore : "";
    if (motivo.starts_with(*trovato + ": ")) motivo.erase(0, trovato->size() + 2);
    c.errore = QStringLiteral("cannot load the pictures' module %1: %2")
                   .arg(nome(*trovato), motivo.empty() ? QStringLiteral("unknown reason") : nome(motivo));
    return c;
  }
  // Never closed: what it drew with (Qt's fonts, the application) lasts until the process ends.
  using Tavola = const TavolaFigure* (*)();
  const auto funzione = reinterpret_cast<Tavola>(::dlsym(modulo, "quorvex_tavola_figure"));
  const TavolaFigure* t = funzione ? funzione() : nullptr;
  if (!t || t->dimensione != sizeof(TavolaFigure) || !t->versione ||
      std::strcmp(t->versione, QUORVEX_VERSION) != 0) {
    c.errore = QStringLiteral("cannot load the pictures' module %1: it is not the one of quorvex-calc %2")
                   .arg(nome(*trovato), QStringLiteral(QUORVEX_VERSION));
    return c;
  }
  c.tavola = t;
  return c;
}

}  // namespace

const TavolaFigure* tavola_figure(QString* errore) {
  static const Caricamento caricamento = carica();
  if (!caricamento.tavola && errore) *errore = caricamento.errore;
  return caricamento.tavola;
}

}  // namespace quorvex::cli
