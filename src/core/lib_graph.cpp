/*
 * Implements the name graph: names are mapped to dense indices on first sight, edges are stored as
 * index pairs, and the components are computed on a Boost adjacency list built from those pairs.
 */
#include "core/lib_graph.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/strong_components.hpp>

namespace lib {

size_t string_digraph::index_of(std::string_view name) {
  // A known name returns its index; a new one is appended, so its index is its position in names_.
  auto it = index_.find(std::string(name));
  if (it != index_.end()) return it->second;
  names_.emplace_back(name);
  index_.emplace(std::string(name), names_.size() - 1);
  return names_.size() - 1;
}

void string_digraph::add_vertex(std::string_view name) {
  index_of(name);
}

void string_digraph::add_edge(std::string_view from, std::string_view to) {
  size_t a = index_of(from);
  size_t b = index_of(to);
  // Repeated edges are kept as given.
  edges_.emplace_back(a, b);
}

std::vector<std::vector<std::string>> strong_components(const string_digraph& g) {
  using graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
  const auto& names = g.vertices();
  graph bg(names.size());
  for (const auto& [a, b] : g.edges()) boost::add_edge(a, b, bg);
  std::vector<int> comp(names.size());
  // An empty graph skips the library call and yields no components.
  int n = names.empty() ? 0 : boost::strong_components(bg, comp.data());
  std::vector<std::vector<std::string>> r(static_cast<size_t>(n));
  for (size_t v = 0; v < names.size(); ++v) r[static_cast<size_t>(comp[v])].push_back(names[v]);
  return r;
}

}  // namespace lib
