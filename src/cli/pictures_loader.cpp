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

#include "cli/pictures.h"

namespace quorvex::cli {

namespace {

struct Loaded {
  const PicturesModule* module = nullptr;
  QString error;
};

// The folder of the running program, from the kernel's link; empty when it cannot be read.
std::string program_folder() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  std::string p(path.data(), static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

QString display_name(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

Loaded load_module() {
  Loaded c;
  const std::string folder = program_folder();
  if (folder.empty()) {
    c.error = QStringLiteral("cannot find the pictures' module %1: the program's own folder cannot be read")
                  .arg(QLatin1String(pictures_module_file));
    return c;
  }
  const std::string places[] = {folder + "/" QUORVEX_PICTURES_FROM_BIN "/" + pictures_module_file,
                                folder + "/" + pictures_module_file};
  const std::string* found = nullptr;
  for (const std::string& l : places) {
    if (::access(l.c_str(), F_OK) == 0) {
      found = &l;
      break;
    }
  }
  if (!found) {
    c.error = QStringLiteral(
                  "cannot find the pictures' module %1 (looked for %2 and %3): no picture or sheet can be "
                  "written; reinstall quorvex")
                  .arg(QLatin1String(pictures_module_file), display_name(places[0]), display_name(places[1]));
    return c;
  }
  // Every symbol bound now, so that a module that does not fit fails here and not in the middle of a run.
  void* handle = ::dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The loader's message names the file first; the message says it once.
    const char* error = ::dlerror();
    std::string reason = error ? error : "";
    if (reason.starts_with(*found + ": ")) reason.erase(0, found->size() + 2);
    c.error = QStringLiteral("cannot load the pictures' module %1: %2")
                  .arg(display_name(*found),
                       reason.empty() ? QStringLiteral("unknown reason") : display_name(reason));
    return c;
  }
  // Never closed: what it drew with (Qt's fonts, the application) lasts until the process ends.
  using EntryPoint = const PicturesModule* (*)();
  const auto entry = reinterpret_cast<EntryPoint>(::dlsym(handle, "quorvex_pictures_module"));
  const PicturesModule* t = entry ? entry() : nullptr;
  if (!t || t->size != sizeof(PicturesModule) || !t->version ||
      std::strcmp(t->version, QUORVEX_VERSION) != 0) {
    c.error = QStringLiteral("cannot load the pictures' module %1: it is not the one of quorvex-calc %2")
                  .arg(display_name(*found), QStringLiteral(QUORVEX_VERSION));
    return c;
  }
  c.module = t;
  return c;
}

}  // namespace

const PicturesModule* pictures_module(QString* error) {
  static const Loaded loaded = load_module();
  if (!loaded.module && error) *error = loaded.error;
  return loaded.module;
}

}  // namespace quorvex::cli
