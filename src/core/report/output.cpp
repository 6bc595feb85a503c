#include "core/report/output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/report/calc_error.h"

namespace quorvex {

int FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // a write that makes no progress would loop for ever
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string io_error_message(int error_code) {
  // The run-time library words a few errors; the others show their code. Mapped by meaning from this
  // system's codes.
  switch (error_code) {
    case ENOENT:
      return "File not found";
    case ENAMETOOLONG:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(error_code);
  }
}

void Output::hand_over() {
  const int error = sink_->write(pending_);
  pending_.clear();
  if (error != 0) throw CalcError(io_error_message(error));
}

}  // namespace quorvex
