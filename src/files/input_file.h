// Reading an input file whole (a design basis, a rooms file) with a bound on its size, so that the wrong file
// or a device that never ends (a FIFO, /dev/zero) is refused instead of read forever.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex {

// Opens `file` (its name's bytes, file_names.h) for reading into `f`; false with the system's reason.
bool open_input_file(QFile& f, const QString& file, QString* reason);

// The bytes of `file`, at most `max_byte` of them. On failure nothing, and `error` holds the file's name and
// the system's reason, or `oltre` when the file holds more.
std::optional<QByteArray> read_input_file(const QString& file, qint64 max_byte, const QString& oltre,
                                          QString* error);

// Whether two names lead to one file: the same regular file (device and inode) where both exist, else the
// same absolute path once the folders' links and "." and ".." are resolved (an output not yet written has
// no inode). Two names of one device or pipe are no one file: it takes any number of writers.
bool same_file(const QString& a, const QString& b);

// An output option and the file it names ({"--hourly", "h.csv"}); an empty name is an output not asked for.
using OutputOption = std::pair<const char*, QString>;

// Why two of `outputs` cannot be written ("--report x.csv and --hourly x.csv are one file: each output needs
// a file of its own"), or an empty text.
QString outputs_in_one_file(std::initializer_list<OutputOption> outputs);

// The files a run reads, by device and inode, so that none of its outputs is written over one of them
// (whatever names, links or relative paths lead there).
class RunInputs {
 public:
  // Adds `file`, described as `what` ("the rooms file"), when it is a regular file.
  void add(const QString& file, const QString& what);
  // What `file` is among the inputs, or an empty text when it is none of them (or does not exist).
  QString which(const QString& file) const;
  // Why one of `outputs` cannot be written: it names one of the inputs ("--hourly w.epw is the weather file:
  // an output may not replace what the run reads"); an empty text when none does.
  QString output_over_input(std::initializer_list<OutputOption> outputs) const;
  // That, or else two outputs in one file (outputs_in_one_file): the check of a one-room run's outputs.
  QString refused_outputs(std::initializer_list<OutputOption> outputs) const;

 private:
  struct Voce {
    unsigned long long dispositivo, inode;
    QString cosa;
  };
  std::vector<Voce> voci_;
};

}  // namespace quorvex
