#include <string>
#include <vector>

#include "frontend/talvenor.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return talvenor::main(args);
}
