#include "core/globals.h"

#include <memory>
#include <set>

namespace globals {

const std::string* intern_file_name(std::string_view name) {
  // Few distinct files are ever read, and positions outlive every parse, so
  // the names are kept for the whole run.
  static std::set<std::string, std::less<>>* names = new std::set<std::string, std::less<>>();
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  return &*it;
}

const pos& no_pos() {
  static const pos p{};
  return p;
}

}  // namespace globals
