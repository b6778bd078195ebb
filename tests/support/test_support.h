// Helpers shared by every test program: running the built prover (or any
// program) as a child process and capturing what it prints.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal when killed
  std::string out;
  std::string err;
};

// Runs `argv[0]` (looked up through PATH when it has no slash) with the given
// arguments, feeding `input` on standard input; never through a shell.
RunResult run_program(const std::vector<std::string>& argv, const std::string& input = "",
                      const std::string& workdir = "");

// Runs the built `talvenor` executable with the given arguments.
RunResult run_talvenor(const std::vector<std::string>& args, const std::string& input = "",
                       const std::string& workdir = "");

// The path of the built `talvenor` executable.
std::string talvenor_bin();

// The executable `name` as PATH finds it; empty when there is none.
std::string find_in_path(const std::string& name);

// A fresh empty directory under the system's temporary folder, removed with
// everything in it when the test program ends.
std::string make_temp_dir();
// Removes them now: for a process that ends without running destructors.
void remove_temp_dirs();

// Writes `text` to `path`, creating or truncating it.
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// The names in a folder, "." and ".." left out, sorted; none for a folder
// that cannot be read.
std::vector<std::string> dir_entries(const std::string& dir);

}  // namespace testsupport
