// Whether a proof's induction is well-founded.
//
// A proof found by the search is a tree of rule applications whose leaves
// may apply a hypothesis (the goal of an earlier induction, standing for
// itself on smaller instances) or a lemma proved during the same search (a
// goal proved elsewhere, whose own proof may apply hypotheses in turn). Read
// with those applications as edges back to the goals they stand for, the
// proof is a graph with cycles, and it proves its root exactly when every
// infinite path through it unfolds some predicate instance infinitely often:
//
//   Suppose the root fails on some model. Every rule is sound in the strong
//   sense that when its goal fails on a model, one of its premises fails on a
//   model whose instances are those of the goal, each as large as before, or,
//   for the instances an unfolding produced, smaller; a hypothesis or lemma
//   applied to atoms that fail to give its conclusion is itself a goal that
//   fails, on the sub-heap of those atoms. Following failures gives an
//   infinite path, and along it some instance would shrink infinitely often.
//   The size of an instance is the depth of the least unfolding that gives
//   its heap, a natural number: no such path exists, so the root holds.
//
// Instances are followed by their tags (a tag stays while a rule keeps the
// instance, an unfolding gives each new instance a tag of its own and the
// instance it came from). Each edge of the graph relates the tags of its two
// goals: "not larger" where an instance is kept or a hypothesis's instance is
// matched to the goal's, "smaller" from an unfolded instance to what it gave.
// Whether every infinite path has a thread of instances that shrinks
// infinitely often is decided by the size-change closure: every composition
// of edges from a goal back to itself that is idempotent must shrink some
// instance to itself.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/cast/cast.h"
#include "prover/induction/induction.h"

namespace induction {

namespace {

using node_t = const proof::proof_tree_core_node*;

struct arc {
  int64_t from;
  int64_t to;
  bool strict;
  bool operator<(const arc& o) const {
    if (from != o.from) return from < o.from;
    if (to != o.to) return to < o.to;
    return strict < o.strict;
  }
  bool operator==(const arc& o) const {
    return from == o.from && to == o.to && strict == o.strict;
  }
};

// A size-change graph: one arc per pair of tags, sorted, strict when some
// path it stands for shrinks.
using scg = std::vector<arc>;

scg normalise(std::map<std::pair<int64_t, int64_t>, bool> m) {
  scg g;
  g.reserve(m.size());
  for (const auto& [k, s] : m) g.push_back({k.first, k.second, s});
  return g;
}

scg compose(const scg& a, const scg& b) {
  std::map<std::pair<int64_t, int64_t>, bool> m;
  for (const arc& x : a) {
    auto it = std::lower_bound(b.begin(), b.end(), arc{x.to, INT64_MIN, false});
    for (; it != b.end() && it->from == x.to; ++it) {
      bool& s = m[{x.from, it->to}];
      s = s || x.strict || it->strict;
    }
  }
  return normalise(std::move(m));
}

// The tags of the goal's predicate instances; a tag seen twice names no
// instance (two atoms cannot share a size) and is left out.
std::vector<int64_t> tags_of(const proof::goal& g) {
  std::map<int64_t, int> count;
  for (const cast::view_form& vf : cast::collect_view_form(g->lhs))
    if (vf->tag != 0) ++count[vf->tag];
  std::vector<int64_t> out;
  for (const auto& [t, n] : count)
    if (n == 1) out.push_back(t);
  return out;
}

bool has(const std::vector<int64_t>& sorted, int64_t t) {
  return std::binary_search(sorted.begin(), sorted.end(), t);
}

// The edge from a goal to one of its premises.
scg premise_edge(const std::vector<int64_t>& parent_tags, const proof::goal& child) {
  std::map<std::pair<int64_t, int64_t>, bool> m;
  std::map<int64_t, int> count;
  std::vector<cast::view_form> vfs = cast::collect_view_form(child->lhs);
  for (const cast::view_form& vf : vfs) ++count[vf->tag];
  for (const cast::view_form& vf : vfs) {
    if (vf->tag == 0 || count[vf->tag] != 1) continue;
    if (has(parent_tags, vf->tag)) {
      m[{vf->tag, vf->tag}] = false;
    } else if (vf->unfolded_from && has(parent_tags, vf->unfolded_from->tag)) {
      m[{vf->unfolded_from->tag, vf->tag}] = true;
    }
  }
  return normalise(std::move(m));
}

// The edge from a goal that applies a hypothesis or lemma to the goal it
// stands for: each matched instance of the goal is the lemma's instance.
scg application_edge(const std::vector<int64_t>& from_tags, const std::vector<int64_t>& to_tags,
                     const proof::matched_tags& matched) {
  std::map<std::pair<int64_t, int64_t>, bool> m;
  for (const auto& [own, goal_tag] : matched)
    if (has(from_tags, goal_tag) && has(to_tags, own)) m[{goal_tag, own}] = false;
  return normalise(std::move(m));
}

struct graph {
  std::vector<node_t> nodes;
  std::unordered_map<node_t, size_t> index;
  std::vector<std::vector<int64_t>> tags;
  std::multimap<int64_t, size_t> by_goal_id;

  size_t add(node_t n) {
    auto [it, fresh] = index.emplace(n, nodes.size());
    if (fresh) {
      nodes.push_back(n);
      tags.push_back(tags_of(n->goal));
      by_goal_id.emplace(n->goal->id, it->second);
    }
    return it->second;
  }
};

// The goals an application at node `n` stands for, with the edge to each;
// false when one of them is not part of any proof at hand.
bool application_targets(const graph& gr, size_t n, std::vector<std::pair<size_t, scg>>& out) {
  const proof::rule& r = gr.nodes[n]->rule;
  if (const auto* h = std::get_if<proof::rule_hypothesis>(&r->v)) {
    auto [lo, hi] = gr.by_goal_id.equal_range(h->hypothesis.hypothesis_id);
    if (lo == hi) return false;
    for (auto it = lo; it != hi; ++it)
      out.emplace_back(it->second,
                       application_edge(gr.tags[n], gr.tags[it->second], h->matched));
    return true;
  }
  if (const auto* t = std::get_if<proof::rule_theorem>(&r->v)) {
    if (!t->theorem.proof) return true;  // a lemma of the input or a synthesised one
    size_t target = gr.index.at(t->theorem.proof.get());
    // On the right side the lemma's instance is found inside the goal's
    // conclusion: nothing relates its size to the goal's instances.
    scg e = t->left ? application_edge(gr.tags[n], gr.tags[target], t->matched) : scg{};
    out.emplace_back(target, std::move(e));
  }
  return true;
}

// Bounds the closure: past it the proof is not taken as well-founded.
constexpr size_t kMaxGraphs = 20000;

}  // namespace

std::vector<int64_t> open_hypotheses(const proof::proof_tree_core& root) {
  std::vector<int64_t> used, inside;
  std::vector<node_t> todo{root.get()};
  while (!todo.empty()) {
    node_t n = todo.back();
    todo.pop_back();
    inside.push_back(n->goal->id);
    if (const auto* h = std::get_if<proof::rule_hypothesis>(&n->rule->v))
      used.push_back(h->hypothesis.hypothesis_id);
    if (const auto* t = std::get_if<proof::rule_theorem>(&n->rule->v))
      used.insert(used.end(), t->theorem.open_hypotheses.begin(),
                  t->theorem.open_hypotheses.end());
    for (const proof::proof_tree_core& c : n->child_cores) todo.push_back(c.get());
  }
  std::sort(inside.begin(), inside.end());
  std::vector<int64_t> open;
  for (int64_t id : used)
    if (!std::binary_search(inside.begin(), inside.end(), id) &&
        std::find(open.begin(), open.end(), id) == open.end())
      open.push_back(id);
  return open;
}

bool check_well_founded(const proof::proof_tree_core& root) {
  graph gr;
  {
    std::vector<node_t> todo{root.get()};
    std::unordered_set<node_t> seen;
    while (!todo.empty()) {
      node_t n = todo.back();
      todo.pop_back();
      if (!seen.insert(n).second) continue;
      gr.add(n);
      for (const proof::proof_tree_core& c : n->child_cores) todo.push_back(c.get());
      if (const auto* t = std::get_if<proof::rule_theorem>(&n->rule->v))
        if (t->theorem.proof) todo.push_back(t->theorem.proof.get());
    }
  }
  const size_t n = gr.nodes.size();
  std::vector<std::vector<std::pair<size_t, scg>>> jumps(n);
  std::vector<bool> is_target(n, false);
  for (size_t i = 0; i < n; ++i) {
    if (!application_targets(gr, i, jumps[i])) return false;
    for (const auto& [t, e] : jumps[i]) is_target[t] = true;
  }

  // Every cycle passes through an application and so through the goal it
  // stands for: the graph is contracted to those goals, each edge the
  // composition along a path of premises from one to an application that
  // stands for another, or to another such goal among its premises.
  std::set<std::tuple<size_t, size_t, scg>> closure;
  std::vector<std::vector<std::pair<size_t, scg>>> out(n), in(n);
  std::vector<std::tuple<size_t, size_t, scg>> work;
  auto add_edge = [&](size_t a, size_t b, scg g) {
    if (!closure.emplace(a, b, g).second) return;
    out[a].emplace_back(b, g);
    in[b].emplace_back(a, g);
    work.emplace_back(a, b, std::move(g));
  };
  for (size_t c = 0; c < n; ++c) {
    if (!is_target[c]) continue;
    scg identity;
    for (int64_t t : gr.tags[c]) identity.push_back({t, t, false});
    std::vector<std::pair<size_t, scg>> todo{{c, identity}};
    while (!todo.empty()) {
      auto [x, g] = std::move(todo.back());
      todo.pop_back();
      for (const auto& [t, e] : jumps[x]) add_edge(c, t, compose(g, e));
      for (const proof::proof_tree_core& child : gr.nodes[x]->child_cores) {
        size_t y = gr.index.at(child.get());
        scg gy = compose(g, premise_edge(gr.tags[x], child->goal));
        if (is_target[y])
          add_edge(c, y, std::move(gy));
        else
          todo.emplace_back(y, std::move(gy));
      }
      if (closure.size() > kMaxGraphs) return false;
    }
  }

  // The size-change closure: every composition of two edges is an edge.
  while (!work.empty()) {
    auto [a, b, g] = std::move(work.back());
    work.pop_back();
    std::vector<std::pair<size_t, scg>> after = out[b];
    for (const auto& [c, h] : after) add_edge(a, c, compose(g, h));
    std::vector<std::pair<size_t, scg>> before = in[a];
    for (const auto& [z, h] : before) add_edge(z, b, compose(h, g));
    if (closure.size() > kMaxGraphs) return false;
  }
  for (const auto& [a, b, g] : closure) {
    if (a != b || compose(g, g) != g) continue;
    bool shrinks = std::any_of(g.begin(), g.end(),
                               [](const arc& x) { return x.strict && x.from == x.to; });
    if (!shrinks) return false;
  }
  return true;
}

}  // namespace induction
