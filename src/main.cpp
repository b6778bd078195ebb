#include <malloc.h>
#include <pthread.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/talvenor.h"

namespace {

// Formulas, proof trees and their destructors recurse over deep structures
// (a long chain of quantifiers from a file with many anonymous variables, a
// long proof): the run gets a stack far larger than the default. The space is
// only reserved; pages are used as the recursion reaches them. The program
// stays single-threaded: `main` only waits for this one thread.
constexpr size_t run_stack_bytes = size_t{1} << 30;

struct run_args {
  std::vector<std::string> args;
  int status = 1;
};

void* run(void* p) {
  auto* r = static_cast<run_args*>(p);
  r->status = talvenor::main(r->args);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // The run thread allocates as much as a single-threaded program: one arena
  // grown in large steps. A thread's own arena grows page by page, and on a
  // large input that growth took most of the time.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TOP_PAD, 16 << 20);
  run_args r{std::vector<std::string>(argv, argv + argc)};
  pthread_attr_t attr;
  pthread_t th;
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, run_stack_bytes) == 0 &&
      pthread_create(&th, &attr, run, &r) == 0) {
    pthread_attr_destroy(&attr);
    pthread_join(th, nullptr);
    return r.status;
  }
  // Without a larger stack the run still works, within the default one.
  return talvenor::main(r.args);
}
