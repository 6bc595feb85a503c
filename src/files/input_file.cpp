// The bounded read. The buffer follows what the file holds: its size where it has one, then doubling, and
// never more than the bound; asking for the bound up front made every run reserve the largest file it
// accepts (2 GiB of address space for a rooms file of 240 bytes, an abort under a memory limit).
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "files/file_names.h"

namespace quorvex {

namespace {

// The first buffer for a file without a size (a FIFO, a device, a file of /proc).
constexpr qint64 primo_blocco = qint64{64} * 1024;

// Reads `f` to its end, or to max_byte bytes and one more. Throws std::bad_alloc when the memory runs out.
QByteArray leggi_fino_a(QFile& f, qint64 max_byte) {
  QByteArray text;
  const qint64 dimensione = f.isSequential() ? 0 : f.size();
  // One byte past the size, so that the end shows at the first read; a file that grows meanwhile grows the
  // buffer.
  text.resize(std::min(max_byte, std::max<qint64>(1, dimensione > 0 ? dimensione + 1 : primo_blocco)));
  qint64 letti = 0;
  for (;;) {
    if (letti == text.size()) {
      if (letti == max_byte) {
        // Full at the bound: one byte more tells a file of max_byte bytes from a larger one.
        char oltre = 0;
        if (f.read(&oltre, 1) > 0) {
          text.append(oltre);
          ++letti;
        }
        break;
      }
      text.resize(std::min(max_byte, 2 * text.size()));
    }
    const qint64 n = f.read(text.data() + letti, text.size() - letti);
    if (n <= 0) break;
    letti += n;
  }
  text.truncate(letti);
  return text;
}

}  // namespace

bool open_input_file(QFile& f, const QString& file, QString* reason) {
  const int fd = ::open(byte_del_nome(file).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *reason = qt_error_string(errno);
    return false;
  }
  // As Qt's own open says it: a folder opens, but is no file to read.
  if (struct stat st; ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *reason = QStringLiteral("file to open is a directory");
    return false;
  }
  if (!f.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *reason = f.errorString();
    return false;
  }
  return true;
}

std::optional<QByteArray> read_input_file(const QString& file, qint64 max_byte, const QString& oltre,
                                          QString* error) {
  QFile f;
  if (QString motivo; !open_input_file(f, file, &motivo)) {
    *error = QStringLiteral("%1: %2").arg(file, motivo);
    return std::nullopt;
  }
  QByteArray text;
  try {
    text = leggi_fino_a(f, max_byte);
  } catch (const std::bad_alloc&) {
    *error = QStringLiteral("%1: not enough memory to read it").arg(file);
    return std::nullopt;
  }
  if (f.error() != QFileDevice::NoError) {
    *error = QStringLiteral("%1: %2").arg(file, f.errorString());
    return std::nullopt;
  }
  if (text.size() > max_byte) {
    *error = QStringLiteral("%1: %2").arg(file, oltre);
    return std::nullopt;
  }
  return text;
}

namespace {

// The absolute path of `file` with its folder's links resolved where the folder exists.
QString percorso_risolto(const QString& file) {
  const QFileInfo fi(file);
  const QString cartella = fi.absolutePath();
  QString vera = QDir::cleanPath(cartella);
  if (char* risolta = ::realpath(byte_del_nome(cartella).constData(), nullptr)) {
    vera = nome_da_byte(risolta);
    std::free(risolta);
  }
  return vera + QLatin1Char('/') + fi.fileName();
}

}  // namespace

bool same_file(const QString& a, const QString& b) {
  struct stat sa, sb;
  if (::stat(byte_del_nome(a).constData(), &sa) == 0 && ::stat(byte_del_nome(b).constData(), &sb) == 0)
    // A device or a pipe (/dev/null for two outputs) takes any number of writers.
    return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return percorso_risolto(a) == percorso_risolto(b);
}

void RunInputs::add(const QString& file, const QString& what) {
  struct stat st;
  // Only a regular file can be overwritten by mistake; a terminal or a pipe is read and written alike.
  if (::stat(byte_del_nome(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  voci_.push_back(
      {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), what});
}

QString RunInputs::which(const QString& file) const {
  if (voci_.empty()) return {};
  struct stat st;
  if (::stat(byte_del_nome(file).constData(), &st) != 0) return {};
  for (const Voce& v : voci_) {
    if (v.dispositivo == static_cast<unsigned long long>(st.st_dev) &&
        v.inode == static_cast<unsigned long long>(st.st_ino))
      return v.cosa;
  }
  return {};
}

QString RunInputs::output_over_input(std::initializer_list<OutputOption> outputs) const {
  for (const auto& [option, file] : outputs) {
    if (file.isEmpty()) continue;
    if (const QString what = which(file); !what.isEmpty())
      return QStringLiteral("%1 %2 is %3: an output may not replace what the run reads")
          .arg(QLatin1String(option), file, what);
  }
  return {};
}

QString outputs_in_one_file(std::initializer_list<OutputOption> outputs) {
  for (auto a = outputs.begin(); a != outputs.end(); ++a) {
    if (a->second.isEmpty()) continue;
    for (auto b = a + 1; b != outputs.end(); ++b) {
      if (b->second.isEmpty() || !same_file(a->second, b->second)) continue;
      return QStringLiteral("%1 %2 and %3 %4 are one file: each output needs a file of its own")
          .arg(QLatin1String(a->first), a->second, QLatin1String(b->first), b->second);
    }
  }
  return {};
}

QString RunInputs::refused_outputs(std::initializer_list<OutputOption> outputs) const {
  const QString over = output_over_input(outputs);
  return over.isEmpty() ? outputs_in_one_file(outputs) : over;
}

}  // namespace quorvex
