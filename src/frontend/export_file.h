// What the three program writers share: joining printed parts and putting a
// finished text into a file without ever leaving a half-written one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace export_file {

// The printed elements joined by `sep`; the empty text for no element.
template <class T, class P>
std::string join(const std::vector<T>& l, const std::string& sep, P&& pr) {
  std::string out;
  bool first = true;
  for (const auto& x : l) {
    if (!first) out += sep;
    out += pr(x);
    first = false;
  }
  return out;
}

// Decimal digits of |n|, without a sign; correct for the least int64_t too.
std::string pr_magnitude(int64_t n);

// Replaces the content of `path` by `text`. The text goes to a new file in the
// same folder first, which is then renamed over the target, so the target
// holds either its old content or the whole new one. A new file gets
// permissions 0666 before the file-creation mask; an existing one keeps its
// permissions, and a symbolic link is written through. A target that is no
// regular file (a device, a pipe) is written in place. Throws
// globals::Failure with "path: reason" when the file cannot be written.
void write_whole(const std::string& path, const std::string& text);

}  // namespace export_file
