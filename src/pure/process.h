// Child processes spoken to over pipes: the solver and the learning script.
//
// A `process` record is a value: starting a program builds a new record, and
// copies share the channels of the record they were copied from. The owner of
// a long-lived child keeps its record in a cell of its own and, after closing
// it, replaces it by a copy whose pid is `dummy_pid`.
//
// Safety rules kept by every operation here:
// - programs are executed directly (fork + execvp through the search path),
//   never through a shell;
// - every pipe end is close-on-exec, so no child inherits another's pipes;
// - SIGPIPE is ignored in this program (a write to a dead child fails with
//   an error instead of ending the run) and restored to its default in the
//   child before the program is executed;
// - a signal is sent only to a child this module started and has not reaped
//   yet, never to a pid that is not positive;
// - every child that is closed is reaped;
// - a child never outlives this program: it asks the kernel for SIGKILL when
//   its parent ends (however it ends), and it leads a process group of its
//   own, which is killed as a whole, so helpers it started go with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace process {

// The pid of a record that is not started.
inline constexpr int64_t dummy_pid = -1000;

// A pipe or a pipe-end could not be made, the fork failed, or writing to a
// child failed.
class ProcessError : public globals::SystemError {
 public:
  using globals::SystemError::SystemError;
};

// The reading end of a pipe, with its own line buffer. A placeholder channel
// (of a not-started record) refers to one of the program's own streams and
// never closes it.
class in_channel {
 public:
  in_channel(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~in_channel();
  in_channel(const in_channel&) = delete;
  in_channel& operator=(const in_channel&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  bool at_eof() const { return eof_; }

  // Blocks until one whole line (without its "\n") is available and takes
  // it; at end of file a last unterminated line is given once, then false.
  bool input_line(std::string& line);
  // Takes one complete line already in the buffer (or the unterminated rest
  // after end of file) without reading; false when there is none.
  bool take_line(std::string& line);
  // One read() into the buffer: bytes read, 0 at end of file, -1 on an error
  // (EINTR and EAGAIN give -1 with errno set and are not end of file).
  long fill();
  // Reads and throws away what is available now (for draining stderr).
  long discard();
  // Bytes read but not yet taken as lines.
  size_t pending() const { return buf_.size() - start_; }
  void close();

 private:
  int fd_;
  bool owned_;
  bool eof_ = false;
  std::string buf_;
  size_t start_ = 0;
};

// The writing end of a pipe; unbuffered, so flushing has nothing to do.
class out_channel {
 public:
  out_channel(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~out_channel();
  out_channel(const out_channel&) = delete;
  out_channel& operator=(const out_channel&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Writes the whole text, waiting while the pipe is full; throws
  // ProcessError when the child has closed its end or the write fails.
  void write_all(std::string_view text);
  // Writes as much as the pipe takes now without waiting: bytes written, or
  // -1 on an error (EAGAIN included, errno set).
  long write_some(std::string_view text);
  void flush() {}
  void close();

 private:
  int fd_;
  bool owned_;
};

struct process {
  std::string proc_name;
  std::string proc_prog;
  std::vector<std::string> proc_args;  // element 0 included
  int64_t proc_pid = dummy_pid;
  std::shared_ptr<in_channel> proc_stdout;
  std::shared_ptr<out_channel> proc_stdin;
  std::shared_ptr<in_channel> proc_stderr;
};

struct opened {
  std::shared_ptr<in_channel> out;  // the child's standard output
  std::shared_ptr<out_channel> in;  // the child's standard input
  std::shared_ptr<in_channel> err;  // the child's standard error
  int64_t pid;
};

process mk_dummy_proc(const std::string& name, const std::string& prog,
                      const std::vector<std::string>& args);
// Starts the program with its three standard streams on pipes; a program
// that cannot be executed makes the child exit with status 127.
opened open_process(const std::string& prog, const std::vector<std::string>& args);
process start_process(const std::string& name, const std::string& prog,
                      const std::vector<std::string>& args);
// Closes the child's pipes, kills it with signal 9 and reaps it. Leaves a
// not-started record alone. Never throws.
void close_process(const process& p) noexcept;
void stop_process(const process& p) noexcept;
process restart_process(const process& p);
void send_input(const process& p, std::string_view text);
// Every line of the child's output up to end of file, each trimmed, joined
// by "\n". Blocks until the child closes its output.
std::string read_output(const process& p);
// Whether the record's child is still running.
bool check_proc_alive(const process& p);

// One exchange with a child: writes `input` to its standard input while
// reading its standard output line by line (so a text larger than the pipe
// buffer cannot deadlock against a child that answers as it reads), and
// throws away whatever it writes on standard error. Each complete output line
// goes to `on_line`, which answers true when the answer is complete.
//
// The exchange never waits without bound when limits are given: past
// `seconds` of wall-clock time, or once the output exceeds `max_output`
// bytes, it gives up (the child is then out of step and must be closed). A
// stop signal (interrupt::check) ends the wait by throwing.
struct exchange_limits {
  double seconds = 0;     // 0: no bound
  size_t max_output = 0;  // 0: no bound
};
struct exchange_result {
  bool done = false;          // on_line answered true
  bool eof = false;           // the child's output ended first
  bool write_failed = false;  // the child stopped reading before all input was written
  bool timed_out = false;     // no complete answer within the time bound
  bool too_large = false;     // the output passed the size bound
};
exchange_result exchange(const process& p, std::string_view input,
                         const std::function<bool(const std::string&)>& on_line,
                         const exchange_limits& limits = {});

}  // namespace process
