// The whole-or-nothing write. Built on the system calls rather than on QSaveFile: QSaveFile loses the error
// of its last buffered write before it commits (a full disk gave an empty file and success), and it replaces
// a device or a FIFO with a regular file (run as root, a save to /dev/null replaced the system's /dev/null).
// No link is read and followed here: a path read from a link and used again would sidestep the rules the
// kernel applies when it follows one (fs.protected_symlinks replaced root's file through another user's link
// in /tmp), so the named path is opened once and the file it leads to is found from what was opened.
#include "files/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/report/output.h"
#include "files/file_names.h"

namespace quorvex {

namespace {

// What replace() returns for a file that may be written but not replaced: it is written in place.
constexpr int not_replaceable = -1;
// The file that was opened is no longer the one at its name.
constexpr int file_changed = -2;

// A descriptor, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now. Returns 0, or the error of a write the system deferred to the close (NFS, quotas).
  int close() {
    const int fd = release();
    return fd < 0 || ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

std::string folder_of(const std::string& p) {
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string name_of(const std::string& p) {
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string proc_name(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// True for the name of an open descriptor, /proc/PID/fd/N (what /dev/stdout and /dev/fd/N lead to): it
// stands for the descriptor's open file, whose position the file name knows nothing of.
bool is_descriptor_name(const std::string& p) {
  // With its folder resolved (realpath turns /proc/self into the process number).
  std::string folder = folder_of(p);
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    folder = real;
    std::free(real);
  }
  const std::string_view c = folder;
  if (!c.starts_with("/proc/") || !c.ends_with("/fd")) return false;
  const std::string n = name_of(p);
  if (n.empty()) return false;
  for (char ch : n) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// True when `p`, or a link on the way from it, names an open descriptor (/dev/stdout leads to
// /proc/self/fd/1). The links are read only to tell how to write: the name is then opened by the kernel.
bool leads_to_descriptor(std::string p) {
  // Links followed before giving up, as the kernel's own limit for a path.
  for (int hops = 0; hops <= 40; ++hops) {
    if (is_descriptor_name(p)) return true;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n <= 0 || n >= static_cast<ssize_t>(target.size())) return false;
    target.resize(static_cast<std::size_t>(n));
    p = target.starts_with('/') ? target : folder_of(p) + "/" + target;
  }
  return false;
}

// What a write puts into the file: bytes in memory, or the whole of an open file that holds them (the
// contents of a WholeFileStream, kept on disk while they are made).
struct Contents {
  const QByteArray* bytes = nullptr;
  int source = -1;  // read from its start, `length` bytes
  off_t length = 0;
  // The folder that the unnamed file `source` was made in, when it holds exactly the bytes to write: a
  // new file in that folder can be that file itself, given a name, instead of a copy of it.
  bool linkable = false;
  dev_t folder_dev = 0;
  ino_t folder_ino = 0;

  off_t size() const { return bytes ? static_cast<off_t>(bytes->size()) : length; }
};

// Writes all of `c` to `fd`, as the report's channel writes. Returns 0, or the error code.
int write_all(int fd, const Contents& c) {
  FdSink out(fd);
  if (c.bytes)
    return out.write(std::string_view(c.bytes->constData(), static_cast<std::size_t>(c.bytes->size())));
  off_t done = 0;
  // The kernel copies between two files without the bytes coming up to the process, and the disk starts
  // writing each piece while the next is copied, so that the fsync that follows waits for little. Where it
  // cannot (another file system, a pipe, a terminal, a file opened to append), the bytes are read and
  // written.
  for (bool in_kernel = true; in_kernel && done < c.length;) {
    loff_t from = done;
    const ssize_t n = ::copy_file_range(
        c.source, &from, fd, nullptr, static_cast<std::size_t>(std::min<off_t>(c.length - done, 8 << 20)), 0);
    if (n > 0) {
      ::sync_file_range(fd, done, n, SYNC_FILE_RANGE_WRITE);  // a hint: the fsync still decides
      done += n;
    } else if (n == 0) {
      return EIO;  // the source is shorter than it was
    } else if (errno == EXDEV || errno == EINVAL || errno == EBADF || errno == ENOSYS ||
               errno == EOPNOTSUPP || errno == ETXTBSY || errno == EPERM) {
      in_kernel = false;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  std::vector<char> buffer(done < c.length ? std::size_t{1} << 20 : 0);
  while (done < c.length) {
    const ssize_t n = ::pread(
        c.source, buffer.data(),
        static_cast<std::size_t>(std::min<off_t>(c.length - done, static_cast<off_t>(buffer.size()))), done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the source is shorter than it was
    if (const int e = out.write(std::string_view(buffer.data(), static_cast<std::size_t>(n))); e != 0)
      return e;
    done += n;
  }
  return 0;
}

// ---- The temporary files and the signals that end the process ----

// A temporary file being written, as the signal handler finds it: no allocation and no lock is needed to
// remove it.
struct Temporary {
  int folder = -1;  // its folder, open while the entry is registered
  dev_t dev = 0;    // the folder's identity
  ino_t ino = 0;
  char name[NAME_MAX + 1] = {};
};

// More than the writes that can be in progress at once: one per room worker and the main thread. A write
// beyond them is not removed on a signal, only by a later write of the same name.
constexpr std::size_t registry_slots = 2048;
std::array<std::atomic<Temporary*>, registry_slots> registry{};
static_assert(std::atomic<Temporary*>::is_always_lock_free, "the signal handler reads the registry");
// Set by the signal handler before it reads the registry: an entry that it may be reading is then never
// freed (the process ends).
std::atomic<bool> ending{false};
// Registering and unregistering, and reading the entries outside the handler.
std::mutex registry_mutex;

// Registers `p`; the slot, or -1 when none is free.
int register_temporary(Temporary* p) {
  const std::lock_guard<std::mutex> lock(registry_mutex);
  for (std::size_t i = 0; i < registry.size(); ++i) {
    if (!registry[i].load()) {
      registry[i].store(p);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void unregister_temporary(int slot, std::unique_ptr<Temporary> p) {
  if (slot >= 0) {
    const std::lock_guard<std::mutex> lock(registry_mutex);
    registry[static_cast<std::size_t>(slot)].store(nullptr);
  }
  if (ending.load()) static_cast<void>(p.release());  // the handler may be reading it: left to the exit
}

// True when the temporary file `name` of the folder (dev, ino) belongs to a write of this process now.
bool in_progress(dev_t dev, ino_t ino, const char* name) {
  const std::lock_guard<std::mutex> lock(registry_mutex);
  for (const auto& slot : registry) {
    const Temporary* p = slot.load();
    if (p && p->dev == dev && p->ino == ino && std::strcmp(p->name, name) == 0) return true;
  }
  return false;
}

void clean_up_and_end(int signal_number) {
  remove_temporaries_now();
  // SA_RESETHAND restored the default action; the signal, blocked while the handler runs, ends the process
  // as soon as the handler returns.
  ::raise(signal_number);
}

// The longest process number and counter a temporary file's name holds: a name's target part is then the
// same in every process, so that a later write finds the temporary files that an earlier one left.
constexpr std::size_t pid_digits = 10;
constexpr std::size_t counter_digits = 20;
constexpr std::size_t temporary_name_extra = 1 + 1 + pid_digits + 1 + counter_digits + 4;  // . . . .tmp

// The part of a temporary file's name that names its target: the target's name, cut at a character
// boundary where the whole would exceed the longest file name.
std::string_view name_part(std::string_view name) {
  std::size_t cut = std::min<std::size_t>(name.size(), NAME_MAX - temporary_name_extra);
  if (cut < name.size()) {
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  return name.substr(0, cut);
}

// Reads a temporary file's name, `.PART.PID.N.tmp`. False for any other name.
bool parse_temporary_name(std::string_view n, std::string_view& part, pid_t& pid) {
  if (!n.starts_with('.') || !n.ends_with(".tmp")) return false;
  n.remove_prefix(1);
  n.remove_suffix(4);
  const auto last_number = [&n](std::size_t max_digits, std::string_view& digits) {
    const std::size_t dot = n.rfind('.');
    if (dot == std::string_view::npos) return false;
    digits = n.substr(dot + 1);
    n = n.substr(0, dot);
    if (digits.empty() || digits.size() > max_digits) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  std::string_view counter, process;
  if (!last_number(counter_digits, counter) || !last_number(pid_digits, process)) return false;
  long long number = 0;
  std::from_chars(process.data(), process.data() + process.size(), number);
  if (number <= 0 || number > INT_MAX) return false;
  pid = static_cast<pid_t>(number);
  part = n;
  return true;
}

// True when the process that made a temporary file no longer runs. A file of this process's own number is
// an earlier process's (the number came round again, as it does in containers) unless a write of this one
// is making it now.
bool was_abandoned(pid_t pid, dev_t dev, ino_t ino, const char* name) {
  if (pid == ::getpid()) return !in_progress(dev, ino, name);
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The folder that holds a file, and the file's name in it.
struct Location {
  Descriptor folder;  // opened with O_PATH: it pins the folder whatever happens to its path
  std::string name;
};

// Temporary files left in a folder by processes that had ended, as of a look at the folder. A folder is
// looked at again only when the last look is older than a second: a rooms run writes thousands of files
// into one folder, and a look at every write would cost the square of their number. Each look keeps its
// folder open, so that no other folder can take its number while it is remembered.
struct FolderLook {
  Descriptor folder;
  dev_t dev;
  ino_t ino;
  std::chrono::steady_clock::time_point when;
  std::vector<std::string> abandoned;
};
constexpr std::size_t max_looks = 16;
std::mutex looks_mutex;
std::vector<FolderLook> looks;

std::vector<std::string> abandoned_in(int folder, dev_t dev, ino_t ino) {
  std::vector<std::string> names;
  Descriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return names;  // a folder this user may not list keeps what it holds
  DIR* d = ::fdopendir(listing.get());
  if (!d) return names;
  listing.release();
  while (const dirent* e = ::readdir(d)) {
    std::string_view part;
    pid_t pid = 0;
    if (parse_temporary_name(e->d_name, part, pid) && was_abandoned(pid, dev, ino, e->d_name))
      names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

// Removes from the folder the temporary files of `location.name` that a process that no longer runs left
// there, when they are this user's.
void remove_abandoned(const Location& location) {
  struct stat sc;
  if (::fstat(location.folder.get(), &sc) != 0) return;
  const std::string_view own_part = name_part(location.name);
  std::vector<std::string> to_remove;
  {
    const std::lock_guard<std::mutex> lock(looks_mutex);
    const auto now = std::chrono::steady_clock::now();
    FolderLook* s = nullptr;
    for (FolderLook& g : looks) {
      if (g.dev == sc.st_dev && g.ino == sc.st_ino) s = &g;
    }
    if (!s || now - s->when >= std::chrono::seconds(1)) {
      if (!s) {
        if (looks.size() == max_looks) looks.erase(looks.begin());  // the folder looked at first
        s = &looks.emplace_back(FolderLook{
            Descriptor(::fcntl(location.folder.get(), F_DUPFD_CLOEXEC, 0)), sc.st_dev, sc.st_ino, now, {}});
      }
      s->abandoned = abandoned_in(location.folder.get(), sc.st_dev, sc.st_ino);
      s->when = now;
    }
    std::erase_if(s->abandoned, [&](const std::string& n) {
      std::string_view part;
      pid_t pid = 0;
      if (!parse_temporary_name(n, part, pid) || part != own_part) return false;
      to_remove.push_back(n);
      return true;
    });
  }
  for (const std::string& n : to_remove) {
    struct stat st;
    std::string_view part;
    pid_t pid = 0;
    // Looked at again just before: the name may have been taken since.
    if (::fstatat(location.folder.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && parse_temporary_name(n, part, pid) &&
        was_abandoned(pid, sc.st_dev, sc.st_ino, n.c_str()))
      ::unlinkat(location.folder.get(), n.c_str(), 0);
  }
}

// ---- Writing ----

// Opens again, for writing, what `fd` (an O_PATH descriptor of `st`) opened, through /proc; where /proc is
// not there, `name` is opened again under the same rules. Returns the descriptor, or nothing with the
// error in `error`.
Descriptor reopen(int fd, const struct stat& st, const std::string& name, int flags, int& error) {
  Descriptor w(::open(proc_name(fd).c_str(), flags));
  if (!w && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
    w = Descriptor(::open(name.c_str(), flags));
  if (!w) {
    error = errno;
    return w;
  }
  struct stat s;
  if (::fstat(w.get(), &s) != 0 || !same_file(s, st)) {
    error = file_changed;
    return Descriptor();
  }
  return w;
}

// The folder that holds the regular file `st` that `fd` opened through `name`, and its name there; nothing
// when it cannot be found (a file removed meanwhile, no /proc for a name that is a link).
std::optional<Location> location_of(int fd, const struct stat& st, const std::string& name) {
  const auto try_path = [&st](const std::string& p) -> std::optional<Location> {
    const std::string base = name_of(p);
    if (base.empty() || base == "." || base == "..") return std::nullopt;
    Descriptor folder(::open(folder_of(p).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat s;
    if (!folder || ::fstatat(folder.get(), base.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(s, st))
      return std::nullopt;
    return Location{std::move(folder), base};
  };
  // The name itself, when it is the file (no link at its end): the usual case, and one without /proc.
  if (std::optional<Location> p = try_path(name)) return p;
  // Through links, the path the kernel followed, as /proc gives it for the descriptor.
  std::string real_path(PATH_MAX, '\0');
  const ssize_t n = ::readlink(proc_name(fd).c_str(), real_path.data(), real_path.size());
  if (n <= 0 || n >= static_cast<ssize_t>(real_path.size())) return std::nullopt;
  real_path.resize(static_cast<std::size_t>(n));
  if (!real_path.starts_with('/')) return std::nullopt;
  return try_path(real_path);
}

// Writes `data` through a temporary file in the folder of `location` and renames it to `location.name`. `old`
// is the file it replaces (its owner and permission bits are kept, and it must still be at that name), or
// null for a new name. Returns 0, an error code, or not_replaceable (old only) when the file may not
// be replaced but may be written in place.
int replace(const Location& location, const Contents& data, const struct stat* old) {
  struct stat sc;
  if (::fstat(location.folder.get(), &sc) != 0) return errno;
  static std::atomic<unsigned long long> counter{0};
  // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in the chain of operator+ inlined here.
  std::string prefix(1, '.');
  prefix.append(name_part(location.name)).append(1, '.').append(std::to_string(::getpid())).append(1, '.');
  const int folder = location.folder.get();

  std::unique_ptr<Temporary> p;
  int slot = -1;
  Descriptor fd;
  // A fresh temporary name in the folder, registered for removal before any file has it.
  const auto new_temporary = [&] {
    auto n = std::make_unique<Temporary>();
    n->folder = folder;
    n->dev = sc.st_dev;
    n->ino = sc.st_ino;
    const std::string name = prefix + std::to_string(++counter) + ".tmp";
    std::memcpy(n->name, name.c_str(), name.size() + 1);
    slot = register_temporary(n.get());
    return n;
  };
  // The new file `f` takes the owner and permission bits of the file it replaces.
  const auto like_old = [&](int f) {
    struct stat fresh;
    if (::fstat(f, &fresh) != 0) return errno;
    if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid) &&
        ::fchown(f, old->st_uid, old->st_gid) != 0)
      return errno == EPERM || errno == EINVAL ? not_replaceable : errno;
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    return ::fchmod(f, old->st_mode & 07777) != 0 ? errno : 0;
  };
  // The staged file of this very folder becomes the new file: it was made as a new file here is (the
  // folder's default permissions and group), and its bytes went to the disk while they were made. Its owner
  // and permission bits are those of the file it replaces before it has a name, as a copy's would be.
  bool linked = false;
  int error = 0;
  if (data.linkable && data.source >= 0 && data.folder_dev == sc.st_dev && data.folder_ino == sc.st_ino) {
    if (old) {
      if (const int e = like_old(data.source); e != 0) return e;
    }
    const std::string source_path = proc_name(data.source);
    for (int attempt = 0; !linked && attempt < 100; ++attempt) {
      p = new_temporary();
      if (::linkat(AT_FDCWD, source_path.c_str(), folder, p->name, AT_SYMLINK_FOLLOW) == 0) {
        linked = true;
        break;
      }
      const int e = errno;
      unregister_temporary(slot, std::move(p));
      slot = -1;
      // Any other refusal (no /proc, a file system without links): the bytes are copied.
      if (e != EEXIST) break;
    }
  }
  for (int attempt = 0; !linked && !fd; ++attempt) {
    if (attempt == 100) return EEXIST;
    p = new_temporary();
    fd = Descriptor(::openat(folder, p->name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666));
    if (!fd) {
      const int e = errno;
      unregister_temporary(slot, std::move(p));
      if (e == EEXIST) continue;
      return old && (e == EACCES || e == EPERM) ? not_replaceable : e;
    }
  }

  if (old && !linked) error = like_old(fd.get());
  if (error == 0 && !linked) error = write_all(fd.get(), data);
  // The bytes are on the disk before the name points at them; a file system without fsync says EINVAL.
  if (error == 0 && ::fsync(linked ? data.source : fd.get()) != 0 && errno != EINVAL) error = errno;
  const int close_error = fd.close();
  if (error == 0) error = close_error;
  if (error == 0 && old) {
    // Renamed only over the file that was opened: one that took its name meanwhile is not replaced unseen.
    struct stat current;
    if (::fstatat(folder, location.name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(current, *old))
      error = file_changed;
  }
  // p was made anew by the second loop whenever the first moved it without a link: that loop then runs.
  // NOLINTNEXTLINE(bugprone-use-after-move)
  if (error == 0 && ::renameat(folder, p->name, folder, location.name.c_str()) != 0) {
    // A name that is a mount point (a file bound into a container) cannot be renamed over.
    error = old && errno == EBUSY ? not_replaceable : errno;
  }
  if (error != 0) ::unlinkat(folder, p->name, 0);
  unregister_temporary(slot, std::move(p));
  if (error != 0) return error;
  // The rename itself reaches the disk with its folder; its written bytes are safe already.
  Descriptor dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
  return 0;
}

// Writes the complete `data` over the regular file `st` in place: room for it first, where the file system
// reserves it, then the bytes from the start, then the length.
int write_regular_in_place(int fd, const struct stat& st, const std::string& name, const Contents& data) {
  int error = 0;
  Descriptor w = reopen(fd, st, name, O_WRONLY | O_NOCTTY | O_CLOEXEC, error);
  if (!w) return error;
  struct stat current;
  if (::fstat(w.get(), &current) != 0) return errno;
  const off_t length = data.size();
  if (length > current.st_size && ::fallocate(w.get(), 0, current.st_size, length - current.st_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    // A full disk or a size limit before any old byte was touched; what the reservation added goes again.
    error = errno;
    if (::ftruncate(w.get(), current.st_size) != 0) {
      // The old bytes are untouched; only the length may stay longer.
    }
    return error;
  }
  error = write_all(w.get(), data);
  if (error == 0 && ::ftruncate(w.get(), length) != 0) error = errno;
  if (error == 0 && ::fsync(w.get()) != 0 && errno != EINVAL) error = errno;
  const int close_error = w.close();
  return error != 0 ? error : close_error;
}

// Removes the empty file `st` that a write through a link created, after that write failed.
void remove_if_created(const Location& location, const struct stat& st) {
  struct stat current;
  if (::fstatat(location.folder.get(), location.name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
      same_file(current, st) && current.st_size == 0)
    ::unlinkat(location.folder.get(), location.name.c_str(), 0);
}

// The regular file `st` that `fd` opened through `name`; `created` when this write created it.
int write_regular(int fd, const struct stat& st, const std::string& name, const Contents& data,
                  bool created) {
  const std::optional<Location> location = location_of(fd, st, name);
  if (location) remove_abandoned(*location);
  if (location && st.st_nlink == 1) {
    // Replacing a file that may not be written would change what its owner protected.
    if (::faccessat(location->folder.get(), location->name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    const int error = replace(*location, data, &st);
    if (error != not_replaceable) {
      if (error != 0 && created) remove_if_created(*location, st);
      return error;
    }
  }
  return write_regular_in_place(fd, st, name, data);
}

// A name that does not exist: a new file in its folder, whose own links the kernel follows.
int create(const std::string& name, const Contents& data) {
  const std::string base = name_of(name);
  if (base.empty()) return EISDIR;  // "folder/" names a folder
  Location location{Descriptor(::open(folder_of(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), base};
  if (!location.folder) return errno;
  remove_abandoned(location);
  return replace(location, data, nullptr);
}

// A link that leads to no file: the kernel follows it, under its rules, and creates the file it names.
int create_through_link(const std::string& name, const Contents& data) {
  const Descriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return errno;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return write_all(fd.get(), data);  // something else took the name meanwhile
  return write_regular(fd.get(), st, name, data, true);
}

int write_to(const std::string& name, const Contents& data) {
  if (leads_to_descriptor(name)) {
    Descriptor fd(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_APPEND));
    if (!fd) return errno;
    const int error = write_all(fd.get(), data);
    const int close_error = fd.close();
    return error != 0 ? error : close_error;
  }
  // O_PATH: what the name leads to, under the kernel's rules for links, without opening it for anything yet
  // (no FIFO waits, no device acts on an open).
  const Descriptor fd(::open(name.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) {
    if (errno != ENOENT) return errno;
    struct stat l;
    if (::lstat(name.c_str(), &l) == 0 && S_ISLNK(l.st_mode)) return create_through_link(name, data);
    return create(name, data);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISREG(st.st_mode)) return write_regular(fd.get(), st, name, data, false);
  int error = 0;
  Descriptor w = reopen(fd.get(), st, name, O_WRONLY | O_NOCTTY | O_CLOEXEC, error);
  if (!w) return error;
  error = write_all(w.get(), data);
  const int close_error = w.close();
  return error != 0 ? error : close_error;
}

}  // namespace

namespace {

bool write_file(const QString& file, const Contents& c, QString* reason) {
  const std::string name = byte_del_nome(file).toStdString();
  const int error = name.empty() ? ENOENT : write_to(name, c);
  if (error != 0 && reason) {
    *reason = error == file_changed ? QStringLiteral("it was replaced by another file while being written")
                                    : qt_error_string(error);
  }
  return error == 0;
}

}  // namespace

bool make_folders(const QString& dir, QString* reason) {
  const std::string name = byte_del_nome(dir).toStdString();
  if (name.empty()) {
    *reason = qt_error_string(ENOENT);
    return false;
  }
  // Each prefix that ends before a '/', then the whole name.
  for (std::size_t end = name.find('/', 1);; end = name.find('/', end + 1)) {
    const std::string part = name.substr(0, end);
    if (::mkdir(part.c_str(), 0777) != 0) {
      // Something there already: a folder, or a link to one, is what was asked; else say what it is.
      int error = errno;
      struct stat st;
      if (error == EEXIST) error = ::stat(part.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
      if (error != 0) {
        *reason = qt_error_string(error);
        return false;
      }
    }
    if (end == std::string::npos) return true;
  }
}

bool write_whole_file(const QString& file, const QByteArray& data, QString* reason) {
  return write_file(file, Contents{&data}, reason);
}

WholeFileStream::WholeFileStream(QString file) : file_(std::move(file)) {
  // An unnamed file (O_TMPFILE) leaves nothing behind whatever ends the process. It is made in the target's
  // own folder where it can be, so that the bytes on their way take the target's disk, not the memory of a
  // /tmp in RAM; else in the temporary folder, and where the file system cannot make one, a named file is
  // removed at once. Made in the target's folder as a new file there is (0666 less the umask, or the
  // folder's default permissions), it can become the file itself at commit() instead of being copied.
  const std::string name = byte_del_nome(file_).toStdString();
  struct stat st;
  const bool regular = !name.empty() && (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode));
  if (regular) {
    const Descriptor folder(::open(folder_of(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat sc;
    if (folder && ::fstat(folder.get(), &sc) == 0) {
      fd_ = ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        in_target_folder_ = true;
        folder_dev_ = sc.st_dev;
        folder_ino_ = sc.st_ino;
      }
    }
  }
  const QByteArray temp_folder = QFile::encodeName(
      qEnvironmentVariableIsEmpty("TMPDIR") ? QStringLiteral("/tmp") : qEnvironmentVariable("TMPDIR"));
  if (fd_ < 0) fd_ = ::open(temp_folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    QByteArray pattern = temp_folder + "/.quorvex-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(pattern.constData());
  }
  if (fd_ < 0) error_ = errno;
}

WholeFileStream::~WholeFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool WholeFileStream::append(const QByteArray& bytes) {
  if (error_ != 0) return false;
  error_ = FdSink(fd_).write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (error_ == 0) length_ += bytes.size();
  // The disk takes the bytes a few MB at a time while the rest are made, so that commit() waits for little.
  if (error_ == 0 && length_ - handed_to_disk_ >= (4 << 20)) {
    ::sync_file_range(fd_, handed_to_disk_, length_ - handed_to_disk_, SYNC_FILE_RANGE_WRITE);  // a hint only
    handed_to_disk_ = length_;
  }
  return error_ == 0;
}

bool WholeFileStream::commit(QString* reason) {
  if (error_ != 0) {
    if (reason) *reason = qt_error_string(error_);
    return false;
  }
  Contents c{nullptr, fd_, static_cast<off_t>(length_)};
  c.linkable = in_target_folder_;
  c.folder_dev = static_cast<dev_t>(folder_dev_);
  c.folder_ino = static_cast<ino_t>(folder_ino_);
  return write_file(file_, c, reason);
}

void remove_temporaries_now() {
  ending.store(true);
  for (const auto& slot : registry) {
    if (const Temporary* p = slot.load()) ::unlinkat(p->folder, p->name, 0);
  }
}

void install_temporary_cleanup() {
  struct sigaction action {};
  action.sa_handler = clean_up_and_end;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESETHAND;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (::sigaction(s, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

}  // namespace quorvex
