#include "files/input_file.h"

#include <QFile>

namespace quorvex {

std::optional<QByteArray> read_input_file(const QString& file, qint64 max_byte, const QString& oltre,
                                          QString* error) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("%1: %2").arg(file, f.errorString());
    return std::nullopt;
  }
  QByteArray text = f.read(max_byte + 1);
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

}  // namespace quorvex
