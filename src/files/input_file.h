// Reading an input file whole (a design basis, a rooms file) with a bound on its size, so that the wrong file
// or a device that never ends (a FIFO, /dev/zero) is refused instead of read forever.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvex {

// The bytes of `file`, at most `max_byte` of them. On failure nothing, and `error` holds the file's name and
// the system's reason, or `oltre` when the file holds more.
std::optional<QByteArray> read_input_file(const QString& file, qint64 max_byte, const QString& oltre,
                                          QString* error);

}  // namespace quorvex
