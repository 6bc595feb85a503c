// The prose of quorvex-calc --help: what the tool does and what its options produce, before the options,
// and the exit statuses, environment and examples after them. The manual page takes its sections from here
// (through --help), so the words are the tool's documentation.
#pragma once

namespace quorvex::cli {

// Before the options. "%1" stands for the list of the design basis's keys with their built-in values.
extern const char* const descrizione;

// After the options: exit status, environment, examples.
extern const char* const epilogo;

}  // namespace quorvex::cli
