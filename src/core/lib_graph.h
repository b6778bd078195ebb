// A directed graph over names and its strongly connected components, used to
// find groups of mutually recursive definitions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lib {

class string_digraph {
 public:
  // Adds the vertex when it is new; vertices keep their order of insertion.
  void add_vertex(std::string_view name);
  // Adds both ends as vertices when they are new.
  void add_edge(std::string_view from, std::string_view to);
  const std::vector<std::string>& vertices() const { return names_; }
  const std::vector<std::pair<size_t, size_t>>& edges() const { return edges_; }

 private:
  size_t index_of(std::string_view name);
  std::vector<std::string> names_;
  std::unordered_map<std::string, size_t> index_;
  std::vector<std::pair<size_t, size_t>> edges_;
};

// The strongly connected components (computed by Boost.Graph), each a list of
// vertex names. Components are listed by the library's component number and
// the names inside one by their order of insertion.
std::vector<std::vector<std::string>> strong_components(const string_digraph& g);

}  // namespace lib
