#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/globals.h"
#include "core/interrupt.h"

namespace file_write {

namespace {

[[noreturn]] void fail(const std::string& path, int err) {
  throw globals::Failure(path + ": " + std::strerror(err));
}

// The file a write to `path` would reach: a symbolic link is followed, so
// replacing the file leaves the link in place. A dangling link or any other
// failure keeps the name as given.
std::string real_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return path;
  return buf;
}

// Writes all of `text` to `fd`; false with errno set on failure. Large texts
// go in pieces with a look at the stop flag between them.
bool write_all(int fd, const std::string& text) {
  constexpr size_t piece = size_t{1} << 20;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    interrupt::check();
    ssize_t n = ::write(fd, p, std::min(left, piece));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The run's source file that `st` is, if any: compared by device and inode,
// so another spelling of the name, a link or "./" cannot slip through.
const std::string* source_file_of(const struct stat& st) {
  for (const auto& f : globals::source_files) {
    struct stat s {};
    if (::stat(f.c_str(), &s) == 0 && s.st_dev == st.st_dev && s.st_ino == st.st_ino) return &f;
  }
  return nullptr;
}

// One target of a write: what the checks found, and its temporary file.
struct target {
  std::string path{};  // as the user named it
  std::string real{};  // after following a symbolic link
  const std::string* text = nullptr;
  mode_t create_mode = default_create_mode;
  bool exists = false;
  bool regular = true;
  mode_t mode = 0;
  std::string tmp{};     // the new content, beside the target
  std::string backup{};  // a second name of the old content, kept until all renames are done
};

// Closes the descriptor on every way out; `close` reports the result once.
class open_file {
 public:
  explicit open_file(int fd) : fd_(fd) {}
  open_file(const open_file&) = delete;
  open_file& operator=(const open_file&) = delete;
  ~open_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  int close() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Temporary files that must not outlive the write, whichever way it ends.
class temp_files {
 public:
  temp_files() = default;
  temp_files(const temp_files&) = delete;
  temp_files& operator=(const temp_files&) = delete;
  ~temp_files() {
    for (const auto& p : paths_) {
      ::unlink(p.c_str());
      interrupt::unregister_temp(p);
    }
  }
  // Registered before the file exists, so a signal at any moment finds it.
  void add(const std::string& p) {
    interrupt::register_temp(p);
    paths_.push_back(p);
  }
  // The file has been renamed away (or was never made): nothing to remove.
  void forget(const std::string& p) {
    interrupt::unregister_temp(p);
    std::erase(paths_, p);
  }

 private:
  std::vector<std::string> paths_;
};

std::string beside(const std::string& real, const std::string& tag, int attempt) {
  const size_t slash = real.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + tag;
}

void check_target(target& t) {
  t.real = real_target(t.path);
  struct stat old {};
  t.exists = ::stat(t.real.c_str(), &old) == 0;
  if (!t.exists) return;
  if (const std::string* src = source_file_of(old))
    globals::error(t.path + ": is the source file " + *src + " of this run; not overwritten");
  if (S_ISDIR(old.st_mode)) fail(t.path, EISDIR);
  // Renaming needs only the folder's permission; the user's right to change
  // this file is what a shell redirection would ask for.
  if (::access(t.real.c_str(), W_OK) != 0) fail(t.path, errno);
  t.regular = S_ISREG(old.st_mode);
  t.mode = old.st_mode & 07777;
}

// A device or pipe ("/dev/stdout", "/dev/null") is written in place: a file
// renamed over it would replace the device itself.
void write_in_place(const target& t) {
  int fd = ::open(t.real.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) fail(t.path, errno);
  open_file f{fd};
  int err = write_all(fd, *t.text) ? 0 : errno;
  if (f.close() != 0 && err == 0) err = errno;
  if (err != 0) fail(t.path, err);
}

void write_temp(target& t, temp_files& temps) {
  // A name of our own beside the target; O_EXCL makes sure no other file
  // is reused.
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    t.tmp = beside(t.real, ".tmp", attempt);
    temps.add(t.tmp);
    fd = ::open(t.tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, t.create_mode);
    if (fd < 0) {
      int err = errno;
      temps.forget(t.tmp);
      if (err != EEXIST || attempt >= 100) fail(t.path, err);
    }
  }
  // A stop signal noticed between two pieces unwinds through here.
  open_file f{fd};
  int err = write_all(fd, *t.text) ? 0 : errno;
  if (err == 0 && t.exists && ::fchmod(fd, t.mode) != 0) err = errno;
  if (f.close() != 0 && err == 0) err = errno;
  if (err != 0) fail(t.path, err);
}

// Writes every target, all or none.
void write_targets(std::vector<target>& ts) {
  for (auto& t : ts) check_target(t);

  temp_files temps;
  for (auto& t : ts)
    if (t.regular) write_temp(t, temps);
  // Last look before any target changes: a stop now leaves them all as they were.
  interrupt::check();

  // Second names of the old contents, so that a rename that fails half-way
  // can put back the targets already replaced. Where no link can be made
  // (a file system without them) the rename goes ahead unguarded.
  for (auto& t : ts) {
    if (!t.regular || !t.exists) continue;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string b = beside(t.real, ".old", attempt);
      temps.add(b);
      if (::link(t.real.c_str(), b.c_str()) == 0) {
        t.backup = b;
        break;
      }
      int err = errno;
      temps.forget(b);
      if (err != EEXIST) break;
    }
  }
  for (size_t i = 0; i < ts.size(); ++i) {
    target& t = ts[i];
    if (!t.regular) continue;
    if (::rename(t.tmp.c_str(), t.real.c_str()) == 0) {
      temps.forget(t.tmp);
      continue;
    }
    const int err = errno;
    for (size_t j = 0; j < i; ++j) {
      const target& done = ts[j];
      if (!done.regular) continue;
      if (!done.backup.empty()) {
        if (::rename(done.backup.c_str(), done.real.c_str()) == 0) temps.forget(done.backup);
      } else if (!done.exists) {
        ::unlink(done.real.c_str());
      }
    }
    fail(t.path, err);
  }
  // The old contents' second names go with `temps`.
  for (auto& t : ts)
    if (!t.regular) write_in_place(t);
}

}  // namespace

void write_whole(const std::string& path, const std::string& text, mode_t create_mode) {
  std::vector<target> ts{target{path, {}, &text, create_mode}};
  write_targets(ts);
}

void write_all_or_none(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<target> ts;
  ts.reserve(files.size());
  for (const auto& [path, text] : files) ts.push_back(target{path, {}, &text});
  write_targets(ts);
}

}  // namespace file_write
