// Writing a file whole or not at all, for everything the programs save (pictures, the drawing operations,
// the results). A regular file is replaced only once every byte of its new contents is on the file system, so
// a full disk or any other write error leaves an existing file as it was; a target that is not a regular
// file (a device such as /dev/null, a FIFO, a terminal, a descriptor named through /dev/stdout) is written in
// place and never replaced.
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvex {

// Writes `data` to `file`.
// - A regular file, or a name that does not exist yet: the bytes go to a new file in the same folder
//   (created with the permissions of the file it replaces, or 0666 less the umask), are flushed to the disk,
//   and the new file is renamed over `file` only then. On any error the new file is removed and `file` is
//   as it was.
// - A symbolic link is followed to the file it names, and that file is replaced; the link stays a link.
// - Anything else that exists (device, FIFO, terminal, a name of an open descriptor such as /dev/stdout or
//   /dev/fd/3): opened and written in place, a descriptor name at its end. A FIFO waits for its reader, as
//   any writer does. A directory or a socket cannot be opened for writing: an error.
// Returns true when every byte was written. On failure sets `reason` (when given) to the system's reason
// ("No space left on device", "Permission denied" ...).
bool write_whole_file(const QString& file, const QByteArray& data, QString* reason);

}  // namespace quorvex
