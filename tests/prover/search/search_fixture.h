// Goals and rules for the search's unit tests: programs written as source
// text, goals made from their entailments and then edited field by field
// (trace, counts, pre-computed rules), and the standard streams swapped for
// strings so that a dialogue can be scripted and its prompts read back.
#pragma once

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/cast/cast.h"
#include "core/debug.h"
#include "core/globals.h"
#include "frontend/pipeline.h"
#include "proof/proof.h"

namespace search_fixture {

// A program and the entailments of its checkentail commands, in order.
struct source {
  cast::program prog;
  std::vector<cast::entailment> ents;
};

inline source load(const std::string& text) {
  source s{pipeline::program_of_text("search_fixture.ss", text), {}};
  for (const cast::command& c : s.prog.prog_commands)
    if (const auto* ce = std::get_if<cast::CheckEntail>(&c)) s.ents.push_back(ce->ent);
  return s;
}

inline const char* const list_program = R"(
data node { node next; };
pred ls(x, y) := emp & x = y
  \/ (exists u. x -> node{u} * ls(u, y) & x != y);
)";

inline proof::goal mk_goal(const cast::program& prog, const cast::entailment& ent,
                           globals::proof_mode mode = globals::proof_mode::ProveEntail) {
  return proof::mk_goal_of_entail(prog, ent, mode);
}

// A copy of the goal with some fields changed (same identifier).
template <class F>
proof::goal edit(const proof::goal& g, F&& f) {
  auto n = std::make_shared<proof::goal_node>(*g);
  f(*n);
  return n;
}

template <class R>
proof::rule wrap(R r) {
  return std::make_shared<const proof::rule_node>(proof::rule_node{std::move(r)});
}

inline proof::rule star_data(bool trivial) {
  proof::rule_star_data r{};
  r.trivial = trivial;
  return wrap(r);
}
inline proof::rule star_view(bool trivial) {
  proof::rule_star_view r{};
  r.trivial = trivial;
  return wrap(r);
}
inline proof::rule view_right(bool trivial) {
  proof::rule_view_right r{};
  r.trivial = trivial;
  return wrap(r);
}
inline proof::rule hypo() {
  return wrap(proof::rule_hypothesis{});
}
// An application of a hypothesis (a -> u) that leaves `residue` of the
// goal's left heap.
inline proof::rule hypo_leaving(cast::heap_form residue) {
  proof::rule_hypothesis h{};
  h.ssts = {{globals::var{"a", globals::typ_data("node")},
             cast::mk_exp_var(globals::var{"u", globals::typ_data("node")})}};
  h.residue_hf = std::move(residue);
  return wrap(h);
}
// A printable rule that handles no heap atom.
inline proof::rule emp_left(const cast::formula& f) {
  return wrap(proof::mk_rule_emp_left(f));
}

// A trace item of the rule with the given total size; its sides are `true`
// so that they never repeat a goal's sides.
inline proof::trace_item item(const proof::rule& r, int64_t total_size = 0) {
  proof::trace_item ti{};
  ti.rule = r;
  ti.lhs = cast::mk_fpure(cast::mk_bconst(true));
  ti.rhs = ti.lhs;
  ti.total_size = total_size;
  return ti;
}

// Standard input fed from a string and standard output collected, for the
// lifetime of the object; the mute switch set as asked.
class scripted_io {
 public:
  explicit scripted_io(const std::string& input, bool mute = false)
      : in_(input), old_in_(std::cin.rdbuf(in_.rdbuf())), old_out_(std::cout.rdbuf(out_.rdbuf())),
        old_mute_(debug::mute) {
    debug::mute = mute;
    std::cin.clear();
  }
  ~scripted_io() {
    std::cin.rdbuf(old_in_);
    std::cin.clear();
    std::cout.rdbuf(old_out_);
    debug::mute = old_mute_;
  }
  scripted_io(const scripted_io&) = delete;
  scripted_io& operator=(const scripted_io&) = delete;
  std::string out() const { return out_.str(); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::streambuf* old_in_;
  std::streambuf* old_out_;
  bool old_mute_;
};

inline size_t count_occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
    ++n;
  return n;
}

}  // namespace search_fixture
