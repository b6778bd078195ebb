// The user's answers on standard input in interactive mode.
//
// A wait for an answer must not outlast a stop signal: the run's handlers
// resume interrupted reads, so a plain blocking read on a silent terminal or
// pipe would keep a SIGTERM-ed run alive until input arrived. The reader
// waits in short slices and looks at the stop flag between them.
#pragma once

#include <optional>
#include <string>

namespace input {

// One line of standard input without its line break; the unterminated rest
// at end of input once; nullopt at end of input. Throws
// interrupt::Interrupted when a stop signal arrives while it waits.
std::optional<std::string> read_line();

// Whether standard input has ended and every line of it has been taken.
bool ended();

}  // namespace input
