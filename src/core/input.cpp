#include "core/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "core/interrupt.h"

namespace input {

namespace {

// The buffer std::cin had when the program started. A program (or a test)
// that gives std::cin another buffer is read through that buffer instead;
// the program's own standard input is read here, past the stream.
std::streambuf* const original_cin_buffer = std::cin.rdbuf();

std::string pending;
bool at_end = false;

bool using_own_stdin() {
  return std::cin.rdbuf() == original_cin_buffer;
}

std::optional<std::string> take_line() {
  size_t nl = pending.find('\n');
  if (nl != std::string::npos) {
    std::string line = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    return line;
  }
  if (at_end && !pending.empty()) {
    std::string line = std::move(pending);
    pending.clear();
    return line;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_line() {
  if (!using_own_stdin()) {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  constexpr int slice_ms = 100;
  while (true) {
    if (std::optional<std::string> line = take_line()) return line;
    if (at_end) return std::nullopt;
    interrupt::check();
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&pfd, 1, slice_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      at_end = true;
      continue;
    }
    if (r == 0) continue;
    char chunk[4096];
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n > 0)
      pending.append(chunk, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
      at_end = true;
  }
}

bool ended() {
  if (!using_own_stdin()) return !std::cin.good();
  return at_end && pending.empty();
}

}  // namespace input
