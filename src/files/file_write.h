// Writing a file whole or not at all, for everything the programs save (pictures, the drawing operations,
// the results, the sheets). A regular file is replaced only once every byte of its new contents is on the
// file system, so a full disk or any other write error leaves an existing file as it was; a target that is
// not a regular file (a device such as /dev/null, a FIFO, a terminal, a descriptor named through /dev/stdout)
// is written in place and never replaced.
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvex {

// Writes `data` to `file`.
// - The name is opened by the kernel, so its rules for symbolic links apply as they do to a shell's `>`:
//   with fs.protected_symlinks on, a link that another user left in a sticky world-writable folder (/tmp)
//   is refused with "Permission denied". What it opened is then worked on, never a path read from a link.
// - A regular file (named directly or through links) is replaced: the bytes go to a temporary file in the
//   folder that holds it, are flushed to the disk, take the file's owner and permission bits, and the
//   temporary file is renamed over it only then, if it is still the file that was opened. A link stays a
//   link. On any error the temporary file is removed and the file is as it was. A file that may not be
//   written is not replaced ("Permission denied").
// - A regular file is written in place instead, from the complete new contents and with its length set to
//   theirs at the end, when replacing it would change more than its contents: it has several hard links
//   (all of them keep showing the same file), its owner cannot be given to a new file (another user's file
//   that this user may write), its folder does not let this user make a file in it, or its name is a mount
//   point. Room for the new contents is reserved first where the file system can, so that a full disk fails
//   before the old contents are touched.
// - A name that does not exist yet is made through a temporary file in its folder in the same way, with the
//   permissions 0666 less the umask. A link that leads to no file yet makes the file where the kernel says
//   the link leads.
// - Anything else that exists (device, FIFO, terminal, a name of an open descriptor such as /dev/stdout or
//   /dev/fd/3): opened and written in place, a descriptor name at its end. A FIFO waits for its reader, as
//   any writer does. A directory or a socket cannot be opened for writing: an error.
// The temporary file is `.NAME.PID.N.tmp` beside the file (NAME shortened, at a character boundary, where
// the whole would be longer than a file name may be). Such files of a process that no longer runs, owned by
// this user, are removed when the same name is written again; while the process runs, the handler that
// install_temporary_cleanup() sets removes them on the signals that end it.
// Returns true when every byte was written. On failure sets `reason` (when given) to the system's reason
// ("No space left on device", "Permission denied" ...).
bool write_whole_file(const QString& file, const QByteArray& data, QString* reason);

// Makes the folder `dir` and those above it that are missing (as mkdir -p), its name's bytes as given
// (file_names.h). An existing folder, or a link to one, is no fault. False with the system's reason for the
// first one that could not be made ("Permission denied", "Not a directory" for a file there, "Too many
// levels of symbolic links" for a link that leads nowhere ...).
bool make_folders(const QString& dir, QString* reason);

// A file written whole or not at all whose contents are made piece by piece and may be larger than is worth
// holding in memory (the result file of a million rooms): the pieces go to an unnamed temporary file, which
// nothing leaves behind, and commit() then writes them to `file` exactly as write_whole_file writes bytes in
// memory. Nothing reaches `file` before commit(), and nothing at all when a piece could not be kept.
class WholeFileStream {
 public:
  explicit WholeFileStream(QString file);
  ~WholeFileStream();
  WholeFileStream(const WholeFileStream&) = delete;
  WholeFileStream& operator=(const WholeFileStream&) = delete;

  // Keeps `bytes` after those before; false once anything failed (commit() then says why).
  bool append(const QByteArray& bytes);
  // Writes what was appended to the file. Returns true when every byte reached it; otherwise sets
  // `reason` (when given) and leaves the file as it was.
  bool commit(QString* reason);

 private:
  QString file_;
  int fd_ = -1;
  int error_ = 0;
  long long length_ = 0;
  long long handed_to_disk_ = 0;  // the bytes already handed to the disk's write-back
  // Where the unnamed file was made, when that is the target's folder.
  bool in_target_folder_ = false;
  unsigned long long folder_dev_ = 0;
  unsigned long long folder_ino_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of the writes in progress before they end the
// process as they would have (the same signal, with its default action). A signal that the process was
// started with ignored (nohup's SIGHUP) stays ignored. Called once at start-up, before any thread starts.
void install_temporary_cleanup();

// Removes the temporary files of the writes in progress, for a process about to end at once (_exit): only
// system calls that a signal handler may make, no allocation, no lock. Writes in progress then fail.
void remove_temporaries_now();

}  // namespace quorvex
