#include "files/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvex {

namespace {

bool uscita_chiusa = false;

bool aperto(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

}  // namespace

bool secure_standard_descriptors() {
  uscita_chiusa = !aperto(1);
  for (int fd = 0; fd <= 2; ++fd) {
    if (aperto(fd)) continue;
    // open() takes the lowest free number, which is `fd`: the lower ones are open by now.
    const int nuovo = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (nuovo != fd) {
      if (nuovo >= 0) ::close(nuovo);
      return false;
    }
  }
  return true;
}

bool standard_output_closed() {
  return uscita_chiusa;
}

int StandardOutputSink::write(std::string_view bytes) {
  if (uscita_chiusa) return EBADF;
  return FdSink(1).write(bytes);
}

}  // namespace quorvex
