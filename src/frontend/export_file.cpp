#include "frontend/export_file.h"

#include "core/cast/printers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/errors.h"
#include "core/globals.h"
#include "core/lib.h"

namespace export_file {

std::string pr_magnitude(int64_t n) {
  const uint64_t m = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return std::to_string(m);
}

std::string pr_typ(const globals::typ& t) {
  switch (t.kind) {
    case globals::typ_kind::Int:
      return "int";
    case globals::typ_kind::Bool:
      return "bool";
    case globals::typ_kind::TUnk:
      return "TUnk";
    case globals::typ_kind::Void:
      return "void";
    case globals::typ_kind::Null:
      return "null";
    case globals::typ_kind::TData:
      return t.data_name;
    case globals::typ_kind::TVar:
      return "TVar_" + std::to_string(t.tvar);
  }
  return "";
}

std::string pr_bin_op(cast::bin_op op) {
  switch (op) {
    case cast::bin_op::Add:
      return "+";
    case cast::bin_op::Sub:
      return "-";
    case cast::bin_op::Mul:
      return "*";
    case cast::bin_op::Div:
      // "/" in every dialect: the SMT file is read by separation-logic front
      // ends (its "int" sorts, "!=" and heap functions are no plain SMT-LIB
      // either), and SMT-LIB's "div" would round negative quotients
      // differently from our truncating division.
      return "/";
  }
  return "";
}

std::string pr_brel(cast::bin_rel r) {
  switch (r) {
    case cast::bin_rel::Lt:
      return "<";
    case cast::bin_rel::Le:
      return "<=";
    case cast::bin_rel::Gt:
      return ">";
    case cast::bin_rel::Ge:
      return ">=";
    case cast::bin_rel::Eq:
      return "=";
    case cast::bin_rel::Ne:
      return "!=";
  }
  return "";
}

void write_prog(const std::string& file, const std::string& no_file_msg,
                const std::string& start_msg, const std::string& done_msg,
                const std::function<std::string()>& make_text) {
  const std::string name = lib::trim(file);
  if (name.empty()) globals::error(no_file_msg);
  debug::pprint(start_msg + name + "...");
  write_whole(name, make_text() + "\n");
  debug::pprint(done_msg);
}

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

// Writes all of `text` to `fd`; false with errno set on failure.
bool write_all(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void write_whole(const std::string& path, const std::string& text) {
  const std::string target = real_target(path);
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) fail(path, EISDIR);
  // A device or pipe ("/dev/stdout", "/dev/null") is written in place: a file
  // renamed over it would replace the device itself.
  if (exists && !S_ISREG(old.st_mode)) {
    int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail(path, errno);
    int err = write_all(fd, text) ? 0 : errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) fail(path, err);
    return;
  }

  // A name of our own beside the target; O_EXCL makes sure no other file is
  // reused.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) +
          ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) fail(path, errno);
  }
  int err = 0;
  if (!write_all(fd, text)) err = errno;
  if (err == 0 && exists && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    fail(path, err);
  }
}

}  // namespace export_file
