// Descriptors 0 to 2 at start-up. A process started with one of them closed hands that number to the first
// file it opens; the report written to "standard output" would then go into whatever took descriptor 1 (the
// display server's connection, an event descriptor of Qt). Each program calls
// secure_standard_descriptors() first in main(), before Qt or anything else opens a file, and writes its
// report through StandardOutputSink.
#pragma once

#include <string_view>

#include "core/report/output.h"

namespace quorvex {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (for reading on 0, for writing on 1 and
// 2), so that no file opened later takes their numbers, and records whether descriptor 1 was closed. Returns
// false when /dev/null cannot be opened: the program cannot run safely.
bool secure_standard_descriptors();

// True when the last secure_standard_descriptors() found descriptor 1 closed: the process has no standard
// output, and what it would write there fails.
bool standard_output_closed();

// The report's sink on standard output: descriptor 1, or, when the process was started without a standard
// output, a sink whose every write fails with the bad-descriptor error (EBADF), as a write to the closed
// descriptor would have.
class StandardOutputSink : public OutputSink {
 public:
  int write(std::string_view bytes) override;
};

}  // namespace quorvex
