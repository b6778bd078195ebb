// Putting a finished text into a file without ever leaving a half-written
// one. Every writer of the system (the program exports, the LaTeX and XML
// proof outputs, the learning script's query files) goes through here, so
// the same safeguards hold for all of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace file_write {

// Permissions of a file the writers create, before the file-creation mask.
inline constexpr mode_t default_create_mode = 0666;

// Replaces the content of `path` by `text`. The text goes to a new file in the
// same folder first, which is then renamed over the target, so the target
// holds either its old content or the whole new one. A new file gets
// `create_mode` before the file-creation mask; an existing one keeps its
// permissions, and a symbolic link is written through. A target that is no
// regular file (a device, a pipe) is written in place.
//
// Nothing is destroyed: a target that is one of the run's source files (the
// same file, whatever its name) is refused with a fatal error; an existing
// target the user may not write is refused as a shell redirection would
// refuse it, even when the folder would let it be replaced; the temporary
// file never outlives the call (a stop signal included). Throws
// globals::Failure with "path: reason" when a file cannot be written.
void write_whole(const std::string& path, const std::string& text,
                 mode_t create_mode = default_create_mode);

// The same for several files at once, all or none: every text is written to
// its temporary file before any target is touched, and when one of them
// cannot be written (or a rename fails) every target keeps its old content.
void write_all_or_none(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace file_write
