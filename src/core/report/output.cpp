#include "core/report/output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/report/calc_error.h"
#include "core/report/fp_fault.h"
#include "core/report/number_forms.h"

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

void Output::begin() {
  // A fault in the arithmetic behind this statement stops the run before the line appears.
  fp_check();
  pending_.clear();
}

void Output::flush() {
  if (discard_) return;
  const int error = sink_->write(pending_);
  pending_.clear();
  if (error != 0) throw CalcError(io_error_message(error));
}

void Output::check_value() {
  // A fault in the value's own arithmetic stops the run before the value appears.
  fp_check();
}

void Output::put(std::int32_t value) {
  if (!discard_) pending_ += forma_intera(value);
}

void Output::put(long double value) {
  if (!discard_) append_forma_reale(pending_, value);
}

}  // namespace quorvex
