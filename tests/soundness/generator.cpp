#include "generator.h"

#include "oracle.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

namespace soundness {

namespace {

// splitmix64: a fixed, portable sequence (the standard distributions are not
// the same on every library, and a seed must replay anywhere).
class Rng {
 public:
  explicit Rng(uint64_t s) : s_(s) {}
  uint64_t next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  long below(long n) { return n <= 1 ? 0 : static_cast<long>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(below(static_cast<long>(v.size())))];
  }

 private:
  uint64_t s_;
};

uint64_t hash_text(const std::string& s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// ---------------------------------------------------------------- fragments

const char* kNode = "data node { node next; };\n";
const char* kLs = "pred ls(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ls(u, y) & x != y);\n";
const char* kLsi = "pred lsi(x, y) := emp & x = y \\/ (exists u. x -> node{u} * lsi(u, y));\n";

Fragment make(const std::string& name, const std::string& header,
              std::map<std::string, std::vector<std::string>> names, std::vector<std::string> preds,
              std::vector<std::string> cells, std::vector<std::vector<std::string>> siblings = {},
              const std::string& lemmas = "") {
  Fragment f;
  f.name = name;
  f.decls = header;
  f.header = header + lemmas;
  f.prog = parse_program(f.header);
  f.lemmas = f.prog.lemmas;
  f.types = infer_types(f.prog);
  f.names = std::move(names);
  f.preds = std::move(preds);
  f.cells = std::move(cells);
  f.siblings = std::move(siblings);
  return f;
}

// The names the prover mints for a definition's variables: the name, "_",
// a number. Unfolding `exists u. ...` makes u_1, u_2, ...; the reader makes
// fv_N and anon_N.
std::vector<std::string> minted(const std::vector<std::string>& bases, const std::vector<int>& numbers) {
  std::vector<std::string> out;
  for (const std::string& b : bases)
    for (int k : numbers) out.push_back(b + "_" + std::to_string(k));
  return out;
}

// The bound names and parameters of a fragment's definitions.
std::vector<std::string> definition_names(const Program& p) {
  std::vector<std::string> out;
  auto add = [&](const std::string& n) {
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  };
  for (const PredDef& d : p.preds) {
    for (const Param& q : d.params) add(q.name);
    for (const Formula& c : d.cases)
      for (const std::string& v : c.exists) add(v);
  }
  return out;
}

// `base` with its free names drawn from pools that mix its own names with the
// definitions' bound names and parameters, bare and with a number, and with
// the reader's fv_N and anon_N, each check in a fresh order; new existentials
// take such names as well, and shadow a name free on the other side more
// often. A prover whose fresh names can meet the input's shows it here.
Fragment with_minted_names(const Fragment& base) {
  Fragment f = base;
  f.name = base.name + "-names";
  f.shuffle_names = true;
  f.shadow_percent = 50;
  f.reuse_bound_name = true;
  std::set<std::string> taken;
  for (const auto& [t, ns] : base.names) taken.insert(ns.begin(), ns.end());
  for (const DataDecl& d : base.prog.datas) taken.insert(d.name);
  for (const PredDef& d : base.prog.preds) taken.insert(d.name);
  // Candidates, dealt out to the types in turn so that no name has two types.
  std::vector<std::string> cand;
  for (const std::string& n : definition_names(base.prog)) {
    cand.push_back(n);
    for (const std::string& m : minted({n}, {1, 2, 3})) cand.push_back(m);
  }
  for (const auto& [t, ns] : base.names)
    for (const std::string& m : minted({ns.front()}, {1, 3})) cand.push_back(m);
  for (const std::string& m : minted({"fv", "anon"}, {1, 2, 3})) cand.push_back(m);
  std::vector<std::string> types;
  for (const auto& [t, ns] : base.names) types.push_back(t);
  size_t turn = 0;
  for (const std::string& n : cand) {
    if (taken.count(n)) continue;
    taken.insert(n);
    const std::string& t = types[turn++ % types.size()];
    // Half of the candidates become free names, the other half bound ones.
    if (turn % 2) f.names[t].push_back(n);
    else f.bound_names.push_back(n);
  }
  return f;
}

// The name without a numeric suffix: `u_12` is `u`, `x` is `x`. The prover
// mints a bound name's fresh copies from this stem, so these are the names a
// long-suffixed definition hands out when it is unfolded.
std::string stem(const std::string& n) {
  const size_t u = n.rfind('_');
  if (u == std::string::npos || u == 0 || u + 1 == n.size()) return n;
  for (size_t i = u + 1; i < n.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return n;
  return n.substr(0, u);
}

// Suffixes no counter of fresh names reaches in a check: on both sides of
// 2^52 (past it a double no longer counts in ones), near 2^63 - 1, 2^63 and
// 2^64 (past the ends of 64 bits), 25 digits, and with leading zeros (007 is
// the number 7, and 0004503599627370496 is 2^52). Whatever a prover keeps
// its counters in, every one of these must leave its fresh names apart from
// the input's u_1, fv_2, anon_3.
const std::vector<std::string>& long_suffixes() {
  static const std::vector<std::string> s{"4503599627370496",    "9223372036854775807", "4503599627370495",
                                          "0004503599627370496", "9223372036854775808", "4503599627370497",
                                          "1000000000000000000000007", "9223372036854775806", "007",
                                          "18446744073709551616"};
  return s;
}

// Those outside 2^52 .. 2^63 - 1, the band where a counter kept in a double
// or an int64_t may go wrong in ways the two ends do not show. A header that
// keeps to these leaves that band to the declaration a variant adds, so a
// flip between the two shows the band alone.
const std::vector<std::string>& outer_suffixes() {
  static const std::vector<std::string> s{"4503599627370495", "9223372036854775808", "1000000000000000000000007",
                                          "007", "18446744073709551616"};
  return s;
}

Term rename_vars(const Term& t, const std::map<std::string, std::string>& m) {
  if (t.kind == Term::Kind::Var) {
    auto it = m.find(t.name);
    return it == m.end() ? t : Term::var(it->second);
  }
  Term r = t;
  for (Term& k : r.kids) k = rename_vars(k, m);
  return r;
}

Formula rename_vars(const Formula& f, const std::map<std::string, std::string>& m) {
  Formula r;
  for (const std::string& v : f.exists) r.exists.push_back(m.count(v) ? m.at(v) : v);
  for (const Atom& a : f.atoms) {
    Atom b = a;
    for (Term& t : b.args) t = rename_vars(t, m);
    r.atoms.push_back(b);
  }
  for (const PureAtom& p : f.pure) r.pure.push_back({rename_vars(p.lhs, m), p.rel, rename_vars(p.rhs, m)});
  return r;
}

// An unused predicate over one parameter: a cell of `data` at it, or an
// integer equal to 0. It changes no answer; it only brings its parameter's
// name into the program.
std::string unused_pred(const std::string& name, const std::string& param, const DataDecl* data) {
  if (!data) return "pred " + name + "(" + param + ": int) := emp & " + param + " = 0;";
  std::string fields;
  for (const std::string& t : data->field_types) fields += (fields.empty() ? "" : ", ") + std::string(t == "int" ? "0" : "null");
  return "pred " + name + "(" + param + ") := " + param + " -> " + data->name + "{" + fields + "};";
}

// `base` with long numeric suffixes everywhere a name stands: the
// definitions' parameters and bound names, the lemmas' variables, two unused
// predicates (over a pointer and over an int) and a comment, and the free
// and bound names of the checks, which mix the long ones with the small
// minted-shaped ones (u_1, x_3, fv_2, anon_1) that fresh names would meet.
// Every long suffix comes from `suffixes`.
Fragment with_long_names(const Fragment& base, const std::string& name, const std::vector<std::string>& suffixes) {
  size_t turn = 0;
  auto next_suffix = [&] { return suffixes[turn++ % suffixes.size()]; };
  // A long name for each of `vars`, all distinct.
  auto lengthen = [&](const std::vector<std::string>& vars, std::map<std::string, std::string>& m) {
    std::set<std::string> used;
    for (const auto& [from, to] : m) used.insert(to);
    for (const std::string& v : vars) {
      if (m.count(v)) continue;
      std::string n;
      do n = stem(v) + "_" + next_suffix();
      while (used.count(n));
      used.insert(n);
      m[v] = n;
    }
  };
  std::string decls;
  for (const DataDecl& d : base.prog.datas) decls += print(d) + "\n";
  for (const PredDef& d : base.prog.preds) {
    std::map<std::string, std::string> m;
    std::vector<std::string> vars;
    for (const Param& q : d.params) vars.push_back(q.name);
    for (const Formula& c : d.cases) vars.insert(vars.end(), c.exists.begin(), c.exists.end());
    lengthen(vars, m);
    PredDef r = d;
    for (Param& q : r.params) q.name = m.at(q.name);
    for (Formula& c : r.cases) c = rename_vars(c, m);
    decls += print(r) + "\n";
  }
  const std::string s1 = next_suffix(), s2 = next_suffix(), s3 = next_suffix();
  decls += unused_pred("unused_p", "p_" + s1, &base.prog.datas.front()) + "\n";
  decls += unused_pred("unused_n", "k_" + s2, nullptr) + "\n";
  decls += "// kept apart from note_" + s3 + "\n";
  std::string lemmas;
  for (const Lemma& l : base.lemmas) {
    std::map<std::string, std::string> m;
    std::vector<std::string> vars = free_vars(l.ent);
    vars.insert(vars.end(), l.ent.lhs.exists.begin(), l.ent.lhs.exists.end());
    vars.insert(vars.end(), l.ent.rhs.exists.begin(), l.ent.rhs.exists.end());
    lengthen(vars, m);
    lemmas += print(Lemma{l.name, {rename_vars(l.ent.lhs, m), rename_vars(l.ent.rhs, m)}}) + "\n";
  }
  Fragment f = make(name, decls, base.names, base.preds, base.cells, base.siblings, lemmas);
  f.back_links = base.back_links;
  f.lemma_percent = base.lemma_percent;
  f.big_constants = base.big_constants;
  f.arith_percent = base.arith_percent;
  f.shuffle_names = true;
  // A quantifier over a numbered name that is free on the other side sends
  // the reader to a fresh name for it: now and then, so that most files
  // reach their checks.
  f.shadow_percent = 30;
  f.reuse_bound_name = true;
  f.capture_percent = 40;
  std::set<std::string> taken;
  for (const auto& [t, ns] : base.names) taken.insert(ns.begin(), ns.end());
  for (const DataDecl& d : f.prog.datas) taken.insert(d.name);
  for (const PredDef& d : f.prog.preds) taken.insert(d.name);
  std::vector<std::string> stems;
  for (const std::string& n : definition_names(f.prog))
    if (std::find(stems.begin(), stems.end(), stem(n)) == stems.end()) stems.push_back(stem(n));
  // Small minted-shaped names, then long ones: each list is dealt out to the
  // types in turn and to free and bound names in turn, so that both kinds
  // stand in both places.
  std::vector<std::string> small, lng;
  for (const std::string& n : stems)
    for (const std::string& m : minted({n}, {1, 2, 3})) small.push_back(m);
  for (const std::string& m : minted({"fv", "anon"}, {1, 2})) small.push_back(m);
  std::vector<std::string> bases = stems;
  for (const auto& [t, ns] : base.names) bases.push_back(ns.front());
  size_t k = 0;
  for (const std::string& b : bases)
    for (int rep = 0; rep < 2; ++rep) lng.push_back(b + "_" + suffixes[k++ % suffixes.size()]);
  std::vector<std::string> types;
  for (const auto& [t, ns] : base.names) types.push_back(t);
  for (const std::vector<std::string>* cand : {&small, &lng}) {
    size_t deal = 0;
    for (const std::string& n : *cand) {
      if (taken.count(n)) continue;
      taken.insert(n);
      const std::string& t = types[deal / 2 % types.size()];
      if (deal++ % 2 == 0) f.names[t].push_back(n);
      else f.bound_names.push_back(n);
    }
  }
  return f;
}

std::vector<Fragment> build_fragments() {
  const std::vector<std::string> nodes{"x", "y", "z", "w", "v", "t"};
  const std::vector<std::string> ints{"n", "m", "k", "j"};
  std::vector<Fragment> fs;
  // Precise segments: a non-empty segment never starts at its end.
  fs.push_back(make("ls", std::string(kNode) + kLs, {{"node", nodes}}, {"ls"}, {"node"}));
  // Imprecise segments (cycles back to the start allowed) and the same
  // segments built from the far end.
  fs.push_back(make("lsi",
                    std::string(kNode) + kLsi +
                        "pred lsr(x, y) := emp & x = y \\/ (exists u. u -> node{y} * lsr(x, u));\n",
                    {{"node", nodes}}, {"lsi", "lsr"}, {"node"}, {{"lsi", "lsr"}}));
  fs.push_back(make("list",
                    std::string(kNode) + kLs +
                        "pred list(x) := emp & x = null \\/ (exists u. x -> node{u} * list(u));\n",
                    {{"node", nodes}}, {"ls", "list", "list"}, {"node"}));
  fs.push_back(make("evenodd",
                    std::string(kNode) + kLs +
                        "pred els(x, y) := emp & x = y \\/ (exists u. x -> node{u} * ols(u, y) & x != y);\n"
                        "pred ols(x, y) := (exists u. x -> node{u} * els(u, y) & x != y);\n",
                    {{"node", nodes}}, {"els", "ols", "ls"}, {"node"}, {{"els", "ols", "ls"}}));
  fs.push_back(make("tree",
                    "data tnode { tnode left; tnode right; };\n"
                    "pred tree(x) := emp & x = null \\/ (exists l, r. x -> tnode{l, r} * tree(l) * tree(r));\n"
                    "pred tseg(x, y) := emp & x = y"
                    " \\/ (exists l, r. x -> tnode{l, r} * tseg(l, y) * tree(r))"
                    " \\/ (exists l, r. x -> tnode{l, r} * tree(l) * tseg(r, y));\n",
                    {{"tnode", nodes}}, {"tree", "tree", "tseg"}, {"tnode"}));
  fs.push_back(make("nll",
                    "data n1 { n1 next; };\n"
                    "data n2 { n2 next2; n1 down; };\n"
                    "pred lso(x, y) := emp & x = y \\/ (exists u. x -> n1{u} * lso(u, y) & x != y);\n"
                    "pred nll(x, y) := emp & x = y"
                    " \\/ (exists u, d. x -> n2{u, d} * lso(d, null) * nll(u, y) & x != y);\n"
                    "pred nll3(in : n2, out : n2, bd : n1) := emp & in = out"
                    " \\/ (exists u, d. in -> n2{u, d} * lso(d, bd) * nll3(u, out, bd) & in != out);\n",
                    {{"n2", {"x", "y", "z", "w"}}, {"n1", {"p", "q", "r"}}}, {"nll", "nll3", "lso"},
                    {"n2", "n1"}));
  fs.push_back(make("dll",
                    "data D { D next; D prev; };\n"
                    "pred dll(fr, bk, pr, nx) := emp & fr = nx & bk = pr"
                    " \\/ (exists u. fr -> D{u, pr} * dll(u, bk, fr, nx));\n",
                    {{"D", nodes}}, {"dll"}, {"D"}));
  fs.back().back_links = {{"dll", {1, 2}}, {"D", {-1, 2}}};
  fs.push_back(make("lsn",
                    std::string(kNode) +
                        "pred lsn(x, y, n: int) := emp & x = y & n = 0"
                        " \\/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);\n" +
                        kLsi,
                    {{"node", {"x", "y", "z", "w"}}, {"int", ints}}, {"lsn", "lsn", "lsi"}, {"node"}));
  fs.push_back(make("sls",
                    "data vnode { vnode next; int val; };\n"
                    "pred sls(x, y, v: int) := emp & x = y"
                    " \\/ (exists u, w. x -> vnode{u, w} * sls(u, y, w) & w >= v);\n"
                    "pred vls(x, y) := emp & x = y \\/ (exists u, w. x -> vnode{u, w} * vls(u, y));\n",
                    {{"vnode", {"x", "y", "z", "w"}}, {"int", ints}}, {"sls", "sls", "vls"}, {"vnode"}));
  fs.push_back(make("disj",
                    std::string(kNode) +
                        "pred maybe(x) := emp \\/ x -> node{null};\n"
                        "pred either(x, y) := x -> node{y} \\/ y -> node{x};\n"
                        "pred one(x, y) := emp & x = null \\/ emp & y = null;\n"
                        "pred opt(x, n: int) := emp & x = null & n = 0 \\/ x -> node{null} & n = 1;\n"
                        "pred cell(x, y) := x -> node{y};\n",
                    {{"node", {"x", "y", "z", "w", "v"}}, {"int", {"n", "m"}}},
                    {"maybe", "either", "one", "opt", "cell"}, {"node"}, {{"either", "cell"}}));
  // The fragments above keep the checks their seeds always gave; those below
  // aim at names, lemmas and large integers.
  for (const char* base : {"ls", "lsn", "dll", "tree", "sls"}) {
    const Fragment* b = nullptr;
    for (const Fragment& f : fs)
      if (f.name == base) b = &f;
    fs.push_back(with_minted_names(*b));
  }
  // Lemmas with pure premises, each valid by an argument given beside it (and
  // confirmed by the reference semantics within its bounds before a sweep
  // uses it). Checks are mostly built from one lemma's instance, its premise
  // kept, dropped, turned round or made stronger.
  fs.push_back(make("lemma-val",
                    "data vnode { vnode next; int val; };\n"
                    "pred allv(x, y, v: int) := emp & x = y"
                    " \\/ (exists u. x -> vnode{u, v} * allv(u, y, v) & x != y);\n"
                    "pred geq(x, y, v: int) := emp & x = y"
                    " \\/ (exists u, w. x -> vnode{u, w} * geq(u, y, v) & w >= v & x != y);\n",
                    {{"vnode", {"x", "y", "z", "w"}}, {"int", {"n", "m", "k", "j"}}}, {"allv", "geq", "geq"},
                    {"vnode"}, {{"allv", "geq"}},
                    // Every cell holds a >= b, and the segment's own disequalities are the same.
                    "lemma A1: allv(r, null, a) & a >= b & r != null |- geq(r, null, b);\n"
                    // Every cell holds at least a >= b.
                    "lemma A2: geq(r, s, a) & a >= b |- geq(r, s, b);\n"
                    "lemma A3: allv(r, s, a) & a >= b |- geq(r, s, b);\n"
                    // One path to null; every cell on it is allocated, so not null.
                    "lemma A4: geq(x, y, a) * geq(y, null, a) |- geq(x, null, a);\n"
                    // A segment that does not start at its end is its recursive case.
                    "lemma A5: allv(r, s, a) & r != s |- (exists u. r -> vnode{u, a} * allv(u, s, a));\n"));
  fs.back().lemma_percent = 65;
  fs.push_back(make("lemma-ls",
                    std::string(kNode) + kLs +
                        "pred lsn(x, y, n: int) := emp & x = y & n = 0"
                        " \\/ (exists u. x -> node{u} * lsn(u, y, n - 1) & n > 0);\n",
                    {{"node", {"x", "y", "z", "w"}}, {"int", {"n", "m", "k"}}}, {"ls", "lsn", "lsn"}, {"node"},
                    {},
                    // One path from x to null; every address on it is allocated.
                    "lemma S1: ls(x, y) * ls(y, null) |- ls(x, null);\n"
                    // A path of n cells and one of m cells after it: n + m cells.
                    "lemma S2: lsn(x, y, n) * lsn(y, z, m) |- lsn(x, z, n + m);\n"
                    // n >= 1 rules the empty case out; the rest is a path to null.
                    "lemma S3: lsn(x, null, n) & n >= 1 |- (exists u. x -> node{u} * ls(u, null));\n"
                    // Exactly one cell.
                    "lemma S4: lsn(x, y, n) & n >= 1 & n <= 1 |- x -> node{y};\n"
                    "lemma S5: ls(x, y) & x != y |- (exists u. x -> node{u} * ls(u, y));\n"));
  fs.back().lemma_percent = 65;
  // Constants near 2^62 whose sums pass 2^63: the integers are mathematical,
  // so nothing may wrap.
  fs.push_back(make("bigint",
                    "data vnode { vnode next; int val; };\n"
                    "pred sls(x, y, v: int) := emp & x = y"
                    " \\/ (exists u, w. x -> vnode{u, w} * sls(u, y, w) & w >= v);\n"
                    "pred cnt(x, y, n: int) := emp & x = y & n = 0"
                    " \\/ (exists u, w. x -> vnode{u, w} * cnt(u, y, n - 1) & n > 0);\n",
                    {{"vnode", {"x", "y", "z", "w"}}, {"int", {"n", "m", "k", "j"}}}, {"sls", "cnt"}, {"vnode"}));
  // The language's literals stop at 2^62 - 1; three of these pass 2^63.
  fs.back().big_constants = {4611686018427387903L, 4611686018427387902L, 4611686018427387901L,
                             3458764513820540928L, 2305843009213693952L, 4611686018427387000L};
  fs.back().arith_percent = 55;
  // Long numeric suffixes in every place a name stands, over each family;
  // the -outer ones keep their headers outside 2^52 .. 2^63 - 1.
  for (const char* base : {"ls", "lsn", "dll", "tree", "sls", "lemma-ls"}) {
    size_t b = 0;
    while (fs[b].name != base) ++b;
    Fragment all = with_long_names(fs[b], std::string(base) + "-long", long_suffixes());
    Fragment outer = with_long_names(fs[b], std::string(base) + "-outer", outer_suffixes());
    fs.push_back(std::move(all));
    fs.push_back(std::move(outer));
  }
  return fs;
}

// ---------------------------------------------------------------- terms

struct Linear {
  std::vector<std::pair<std::string, long>> vars;
  Int c = 0;
  bool null = false;
};

void linear(const Term& t, long k, Linear& out) {
  switch (t.kind) {
    case Term::Kind::Var: {
      for (auto& [n, co] : out.vars)
        if (n == t.name) {
          co += k;
          return;
        }
      out.vars.emplace_back(t.name, k);
      return;
    }
    case Term::Kind::Num: out.c += static_cast<Int>(k) * t.num; return;
    case Term::Kind::Null: out.null = true; return;
    case Term::Kind::Add:
      linear(t.kids[0], k, out);
      linear(t.kids[1], k, out);
      return;
    case Term::Kind::Sub:
      linear(t.kids[0], k, out);
      linear(t.kids[1], -k, out);
      return;
  }
}

// The largest integer literal the language reads: 2^62 - 1.
constexpr long kLitMax = 4611686018427387903L;

// The same value as a sum of variables and one constant, `x + 1 - 1` as `x`.
// A constant past the largest literal is written as a sum of literals.
Term normalize(const Term& t) {
  if (t.kind == Term::Kind::Var || t.kind == Term::Kind::Num || t.kind == Term::Kind::Null) return t;
  Linear l;
  linear(t, 1, l);
  std::optional<Term> acc;
  for (auto& [n, co] : l.vars)
    for (long i = 0; i < co; ++i) acc = acc ? Term::add(*acc, Term::var(n)) : Term::var(n);
  for (auto& [n, co] : l.vars)
    for (long i = 0; i > co; --i) acc = Term::sub(acc ? *acc : Term::number(0), Term::var(n));
  Int c = l.c;
  while (c > kLitMax || c < -kLitMax) {
    const long part = c > 0 ? kLitMax : -kLitMax;
    acc = acc ? Term::add(*acc, Term::number(part)) : Term::number(part);
    c -= part;
  }
  if (!acc) return Term::number(static_cast<long>(c));
  if (c > 0) return Term::add(*acc, Term::number(static_cast<long>(c)));
  if (c < 0) return Term::sub(*acc, Term::number(static_cast<long>(-c)));
  return *acc;
}

bool ground(const Term& t) {
  if (t.kind == Term::Kind::Var) return false;
  for (const Term& k : t.kids)
    if (!ground(k)) return false;
  return true;
}

Int value(const Term& t) {
  Linear l;
  linear(t, 1, l);
  return l.c;
}

Term subst(const Term& t, const std::map<std::string, Term>& m) {
  if (t.kind == Term::Kind::Var) {
    auto it = m.find(t.name);
    return it == m.end() ? t : it->second;
  }
  Term r = t;
  for (Term& k : r.kids) k = subst(k, m);
  return r;
}

// 1 when the atom holds whatever the variables, -1 when it never does,
// 0 otherwise (as far as can be seen from its shape alone).
int decided(const PureAtom& p) {
  if (ground(p.lhs) && ground(p.rhs)) {
    Int a = value(p.lhs), b = value(p.rhs);
    bool r = false;
    switch (p.rel) {
      case Rel::Eq: r = a == b; break;
      case Rel::Ne: r = a != b; break;
      case Rel::Lt: r = a < b; break;
      case Rel::Le: r = a <= b; break;
      case Rel::Gt: r = a > b; break;
      case Rel::Ge: r = a >= b; break;
    }
    return r ? 1 : -1;
  }
  if (p.lhs == p.rhs) return p.rel == Rel::Eq || p.rel == Rel::Le || p.rel == Rel::Ge ? 1 : -1;
  return 0;
}

void term_vars(const Term& t, std::set<std::string>& out) {
  if (t.kind == Term::Kind::Var) out.insert(t.name);
  for (const Term& k : t.kids) term_vars(k, out);
}

int size(const Formula& f) { return static_cast<int>(f.atoms.size() + f.pure.size()); }

// The terms of the formula's atoms and pure conditions, subterms included,
// that satisfy `keep`.
template <class Keep>
std::vector<Term*> terms_where(Formula& f, Keep&& keep) {
  std::vector<Term*> out;
  std::function<void(Term&)> go = [&](Term& t) {
    if (keep(t)) out.push_back(&t);
    for (Term& k : t.kids) go(k);
  };
  for (Atom& a : f.atoms)
    for (Term& t : a.args) go(t);
  for (PureAtom& p : f.pure) {
    go(p.lhs);
    go(p.rhs);
  }
  return out;
}

// ---------------------------------------------------------------- building one check

struct Builder {
  Builder(const Fragment& f, Rng& r) : F(f), rng(r), names(f.names) {
    if (F.shuffle_names)
      for (auto& [t, ns] : names) shuffle(ns);
  }
  const Fragment& F;
  Rng& rng;
  // The fragment's free names, in this check's order.
  std::map<std::string, std::vector<std::string>> names;
  // Names given to existentials: never drawn as free names afterwards.
  std::set<std::string> reserved;
  size_t max_free = 6;

  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t k = v.size(); k > 1; --k) std::swap(v[k - 1], v[static_cast<size_t>(rng.below(static_cast<long>(k)))]);
  }

  // A name for a new existential: l1, l2, ... (r1, ... on the right), or in
  // fragments with bound names one of those that is not in use.
  std::string new_bound(bool right, const std::string& type) {
    std::string n;
    if (!F.bound_names.empty()) {
      std::vector<std::string> cand;
      for (const std::string& b : F.bound_names)
        if (!free_type.count(b) && !reserved.count(b) && !ex_type.count(b)) cand.push_back(b);
      if (!cand.empty()) n = rng.pick(cand);
    }
    if (n.empty()) n = (right ? "r" : "l") + std::to_string(right ? next_r++ : next_l++);
    reserved.insert(n);
    ex_type[n] = type;
    return n;
  }
  std::map<std::string, std::string> free_type;  // free variables in use
  std::map<std::string, std::string> ex_type;    // existentials of either side
  int next_l = 1, next_r = 1;
  std::vector<std::string> steps;
  bool keeps_validity = true;
  bool mint_free = false;  // unfold on the right names existentials as the prover would, free

  std::vector<std::string> ptr_types() const {
    std::vector<std::string> r;
    for (const auto& [t, ns] : names)
      if (t != "int") r.push_back(t);
    return r;
  }
  bool has_ints() const { return names.count("int") > 0; }

  std::string type_of(const std::string& v) const {
    auto it = free_type.find(v);
    if (it != free_type.end()) return it->second;
    auto e = ex_type.find(v);
    if (e != ex_type.end()) return e->second;
    for (const auto& [t, ns] : names)
      if (std::find(ns.begin(), ns.end(), v) != ns.end()) return t;
    return "";
  }

  std::string fresh_free(const std::string& type) {
    if (free_type.size() >= max_free || !names.count(type)) return "";
    for (const std::string& n : names.at(type))
      if (!free_type.count(n) && !reserved.count(n)) {
        free_type[n] = type;
        return n;
      }
    return "";
  }

  std::string any_free(const std::string& type) {
    std::vector<std::string> have;
    for (const auto& [n, t] : free_type)
      if (t == type) have.push_back(n);
    if (!have.empty() && (rng.chance(70) || free_type.size() >= max_free)) return rng.pick(have);
    std::string n = fresh_free(type);
    if (!n.empty()) return n;
    return have.empty() ? "" : rng.pick(have);
  }

  Term random_term(const std::string& type) {
    if (type == "int" && !F.big_constants.empty() && rng.chance(45)) {
      const long c = rng.pick(F.big_constants);
      std::string v = has_ints() && rng.chance(50) ? any_free("int") : "";
      if (v.empty()) return rng.chance(25) ? Term::sub(Term::number(0), Term::number(c)) : Term::number(c);
      return rng.chance(50) ? Term::add(Term::var(v), Term::number(c)) : Term::sub(Term::var(v), Term::number(c));
    }
    if (type == "int") {
      long r = rng.below(100);
      std::string v = has_ints() ? any_free("int") : "";
      if (r < 35 || v.empty()) return Term::number(rng.below(4));
      if (r < 80) return Term::var(v);
      return rng.chance(50) ? Term::add(Term::var(v), Term::number(1)) : Term::sub(Term::var(v), Term::number(1));
    }
    if (rng.chance(15)) return Term::null();
    std::string v = any_free(type);
    return v.empty() ? Term::null() : Term::var(v);
  }

  std::vector<std::string> arg_types(const Atom& a) const {
    if (a.cell) {
      std::vector<std::string> t{a.name};
      for (const auto& ft : F.prog.data(a.name)->field_types) t.push_back(ft);
      return t;
    }
    return F.types.params.at(a.name);
  }

  // The argument that leads on along a chain: a cell's first field of its own
  // data, a segment's far end (the last parameter of the root's type); -1
  // when there is none.
  int link_of(const Atom& a) const {
    const std::vector<std::string> ts = arg_types(a);
    if (a.cell) {
      for (size_t j = 1; j < ts.size(); ++j)
        if (ts[j] == ts[0]) return static_cast<int>(j);
      return -1;
    }
    for (size_t i = ts.size(); i-- > 1;)
      if (ts[i] == ts[0]) return static_cast<int>(i);
    return -1;
  }

  // A cell or predicate atom rooted at `from` (any root when empty), its far
  // end mostly a new variable so that atoms chain into lists, sometimes null
  // or a variable already there (joins and cycles).
  std::set<std::string> allocated;  // cell addresses of the formula being built

  std::string back;  // the last node of the chain being built, for a backward link

  std::optional<Atom> atom_from(const std::string& from) {
    const std::string type = from.empty() ? "" : type_of(from);
    std::vector<std::string> preds, cells;
    for (const auto& p : F.preds)
      if (type.empty() || F.types.params.at(p)[0] == type) preds.push_back(p);
    for (const auto& d : F.cells)
      if (type.empty() || d == type) cells.push_back(d);
    if (preds.empty() && cells.empty()) return std::nullopt;
    Atom at;
    at.cell = preds.empty() || (!cells.empty() && rng.chance(35));
    at.name = at.cell ? rng.pick(cells) : rng.pick(preds);
    const std::vector<std::string> ts = arg_types(at);
    std::string root = from.empty() ? (rng.chance(60) ? fresh_free(ts[0]) : "") : from;
    for (int k = 0; k < 4 && (root.empty() || (at.cell && allocated.count(root))); ++k) root = any_free(ts[0]);
    if (root.empty() || (at.cell && allocated.count(root) && rng.chance(85))) return std::nullopt;
    if (at.cell) allocated.insert(root);
    at.args.assign(ts.size(), Term::null());
    at.args[0] = Term::var(root);
    const int link = link_of(at);
    for (size_t i = 1; i < ts.size(); ++i) {
      if (static_cast<int>(i) == link) {
        long r = rng.below(100);
        std::string to = r < 65 ? fresh_free(ts[i]) : "";
        for (int k = 0; k < 3 && r >= 15 && (to.empty() || to == root); ++k) to = any_free(ts[i]);
        if (to == root && r >= 8) to.clear();  // a cycle of one now and then, not as a rule
        at.args[i] = to.empty() ? Term::null() : Term::var(to);
        continue;
      }
      auto bl = F.back_links.find(at.name);
      if (bl != F.back_links.end() && static_cast<int>(i) == bl->second.second && rng.chance(80)) {
        at.args[i] = !from.empty() && !back.empty() ? Term::var(back) : Term::null();
        continue;
      }
      if (bl != F.back_links.end() && static_cast<int>(i) == bl->second.first && rng.chance(75)) {
        std::string b = fresh_free(ts[i]);
        if (!b.empty()) {
          at.args[i] = Term::var(b);
          continue;
        }
      }
      Term t = random_term(ts[i]);
      auto clash = [&](const Term& x) {
        if (x.kind != Term::Kind::Var || ts[i] == "int") return false;
        if (x == at.args[0]) return true;
        return link > 0 && static_cast<size_t>(link) < i && x == at.args[static_cast<size_t>(link)];
      };
      for (int k = 0; k < 3 && clash(t); ++k) t = random_term(ts[i]);
      at.args[i] = t;
    }
    return at;
  }

  Atom random_atom() {
    for (int k = 0; k < 8; ++k)
      if (auto a = atom_from("")) return *a;
    Atom at;  // nothing fits: a predicate over whatever comes
    at.name = rng.pick(F.preds);
    for (const std::string& t : F.types.params.at(at.name)) at.args.push_back(random_term(t));
    return at;
  }

  std::optional<PureAtom> random_pure() {
    std::vector<std::string> ts;
    for (const auto& [n, t] : free_type) ts.push_back(t);
    if (ts.empty()) return std::nullopt;
    const std::string t = rng.pick(ts);
    PureAtom p;
    p.lhs = Term::var(any_free(t));
    if (t == "int") {
      static const std::vector<Rel> rels{Rel::Eq, Rel::Ne, Rel::Lt, Rel::Le, Rel::Gt, Rel::Ge};
      p.rel = rng.pick(rels);
      p.rhs = random_term("int");
    } else {
      p.rel = rng.chance(65) ? Rel::Ne : Rel::Eq;
      p.rhs = rng.chance(30) ? Term::null() : Term::var(any_free(t));
    }
    if (decided(p) != 0) return std::nullopt;
    return p;
  }

  // Chains of atoms, each new one mostly rooted where the last one leads.
  Formula random_formula(int atoms, int pures) {
    Formula f;
    allocated.clear();
    std::string cur;
    for (int i = 0; i < atoms; ++i) {
      if (rng.chance(20)) cur.clear();
      if (cur.empty()) back.clear();
      std::optional<Atom> a = atom_from(cur);
      if (!a) a = random_atom();
      const int link = link_of(*a);
      cur = link > 0 && a->args[static_cast<size_t>(link)].kind == Term::Kind::Var
                ? a->args[static_cast<size_t>(link)].name
                : "";
      auto bl = F.back_links.find(a->name);
      back.clear();
      if (bl != F.back_links.end()) {
        const Term& b = a->args[static_cast<size_t>(std::max(0, bl->second.first))];
        if (b.is_var()) back = b.name;
      }
      f.atoms.push_back(std::move(*a));
    }
    for (int i = 0; i < pures; ++i)
      if (auto p = random_pure()) f.pure.push_back(*p);
    return f;
  }

  // ---------------------------------------------------------- strengthening the left side

  // Replaces the predicate atom `i` of `f` by one of its cases (a recursive
  // one more often than not). Each existential of the case becomes a new
  // free variable, an existing one, or an existential of `f`.
  bool unfold(Formula& f, size_t i, bool left) {
    const Atom at = f.atoms[i];
    const PredDef* def = F.prog.pred(at.name);
    std::vector<size_t> order;
    for (size_t c = 0; c < def->cases.size(); ++c) order.push_back(c);
    std::vector<size_t> rec, base;
    for (size_t c : order) {
      bool r = false;
      for (const Atom& a : def->cases[c].atoms) r = r || !a.cell;
      (r ? rec : base).push_back(c);
    }
    std::vector<size_t> tries;
    bool rec_first = !rec.empty() && (base.empty() || rng.chance(65));
    auto shuffled = [&](std::vector<size_t> v) {
      for (size_t k = v.size(); k > 1; --k) std::swap(v[k - 1], v[static_cast<size_t>(rng.below(static_cast<long>(k)))]);
      return v;
    };
    for (size_t c : shuffled(rec_first ? rec : base)) tries.push_back(c);
    for (size_t c : shuffled(rec_first ? base : rec)) tries.push_back(c);
    if (mint_free) tries = shuffled(rec);  // only a case with existentials names any
    for (size_t c : tries) {
      const Formula& cs = def->cases[c];
      long first_minted = mint_free ? 1 + rng.below(7) : 0;
      std::map<std::string, Term> m;
      for (size_t k = 0; k < def->params.size(); ++k) m[def->params[k].name] = at.args[k];
      std::vector<std::string> new_ex;
      std::map<std::string, std::string> new_free;
      for (const std::string& v : cs.exists) {
        const std::string t = F.types.case_vars.at(def->name)[c].at(v);
        std::string n;
        long r = rng.below(100);
        if (left && r < 55) {
          n = fresh_free(t);
          if (!n.empty()) new_free[n] = t;
        }
        if (n.empty() && left && (r < 70 || rng.chance(40))) {
          std::vector<std::string> have;
          for (const auto& [fv, ft] : free_type)
            if (ft == t) have.push_back(fv);
          if (!have.empty()) n = rng.pick(have);
        }
        if (n.empty() && !left && mint_free) {
          const size_t known = free_type.size();
          std::set<std::string> args;  // the atom's own: u_1 -> node{u_1} tests nothing more
          for (const Term& a : at.args) term_vars(a, args);
          n = minted_free(v, t, f.exists, args, first_minted++);
          if (free_type.size() > known) new_free[n] = t;
        }
        if (n.empty()) {
          n = new_bound(!left, t);
          new_ex.push_back(n);
        }
        m[v] = Term::var(n);
      }
      std::vector<PureAtom> pure;
      bool dead = false;
      for (const PureAtom& p : cs.pure) {
        PureAtom q{normalize(subst(p.lhs, m)), p.rel, normalize(subst(p.rhs, m))};
        int d = decided(q);
        if (d < 0) dead = true;
        if (d == 0) pure.push_back(q);
      }
      if (dead) {
        for (const auto& [n, t] : new_free) free_type.erase(n);
        continue;
      }
      std::vector<Atom> atoms;
      for (const Atom& a : cs.atoms) {
        Atom b = a;
        for (Term& t : b.args) t = normalize(subst(t, m));
        dead = dead || (b.cell && b.args[0].kind == Term::Kind::Null);  // a cell at null: no model
        atoms.push_back(b);
      }
      if (dead) {
        for (const auto& [n, t] : new_free) free_type.erase(n);
        continue;
      }
      f.atoms.erase(f.atoms.begin() + static_cast<long>(i));
      f.atoms.insert(f.atoms.begin() + static_cast<long>(i), atoms.begin(), atoms.end());
      f.pure.insert(f.pure.end(), pure.begin(), pure.end());
      f.exists.insert(f.exists.end(), new_ex.begin(), new_ex.end());
      return true;
    }
    return false;
  }

  Term middle(const std::string& type) {
    std::string n = rng.chance(70) ? fresh_free(type) : "";
    if (n.empty()) n = any_free(type);
    return n.empty() ? Term::null() : Term::var(n);
  }

  // Replaces a segment atom `i` by two segments that meet at a middle point.
  bool split(Formula& f, size_t i) {
    const Atom at = f.atoms[i];
    Atom a = at, b = at;
    const std::string& p = at.name;
    if (p == "dll") {
      Term bk1 = middle("D"), fr2 = middle("D");
      a.args = {at.args[0], bk1, at.args[2], fr2};
      b.args = {fr2, at.args[1], bk1, at.args[3]};
    } else if (p == "lsn") {
      Term mid = middle("node");
      Term k;
      const Term& n = at.args[2];
      if (ground(n)) {
        long total = value(n);
        if (total < 0) return false;
        long first = rng.below(total + 1);
        k = Term::number(first);
        a.args = {at.args[0], mid, k};
        b.args = {mid, at.args[1], Term::number(total - first)};
      } else {
        k = rng.chance(50) ? Term::number(rng.below(3)) : random_term("int");
        a.args = {at.args[0], mid, k};
        b.args = {mid, at.args[1], normalize(Term::sub(n, k))};
      }
    } else if (p == "ls" || p == "lsi" || p == "lsr" || p == "lso" || p == "nll" || p == "nll3" ||
               p == "els" || p == "ols" || p == "tseg" || p == "vls" || p == "sls") {
      const std::string t = F.types.params.at(p)[0];
      Term mid = middle(t);
      a.args[1] = mid;
      b.args[0] = mid;
    } else {
      return false;
    }
    f.atoms[i] = a;
    f.atoms.insert(f.atoms.begin() + static_cast<long>(i) + 1, b);
    return true;
  }

  // ---------------------------------------------------------- weakening the right side

  // A name for a new existential of one side: mostly a fresh one, sometimes
  // a name that is free on the other side (`taken` are the names free on
  // this side), which the quantifier then shadows without changing the
  // meaning: a reader that confuses the two gets a different entailment.
  std::string bound_name(const std::string& type, const std::vector<std::string>& taken, const std::string& v,
                         bool right) {
    if (rng.chance(F.shadow_percent) && names.count(type)) {
      std::vector<std::string> cand;
      for (const std::string& n : names.at(type))
        if (n != v && std::find(taken.begin(), taken.end(), n) == taken.end() && free_type.count(n))
          cand.push_back(n);
      if (!cand.empty()) return rng.pick(cand);
    }
    return new_bound(right, type);
  }

  // Some occurrences of a free variable of the right side become an
  // existential: whatever held with the variable holds with the witness.
  bool generalise(Formula& r) {
    std::vector<std::string> fv = free_vars(r);
    if (fv.empty()) return false;
    const std::string v = rng.pick(fv);
    std::string n;
    bool all = false, any = false;
    if (F.reuse_bound_name) {
      all = rng.chance(70);
      n = all && rng.chance(50) ? v : bound_name(type_of(v), fv, v, true);
    } else {
      n = bound_name(type_of(v), fv, v, true);
      all = rng.chance(70);
    }
    for (Term* t : terms_where(r, [&](const Term& t) {
           return t.kind == Term::Kind::Var && t.name == v;
         }))
      if (all || rng.chance(50)) {
        t->name = n;
        any = true;
      }
    if (!any) return false;
    r.exists.push_back(n);
    return true;
  }

  // A variable of the left side that the right side does not mention becomes
  // an existential of the left side: if every value of it entails the right
  // side, so does some value.
  bool hide(Formula& l, const Formula& r) {
    std::vector<std::string> cand;
    const std::vector<std::string> rv = free_vars(r);
    for (const std::string& v : free_vars(l))
      if (std::find(rv.begin(), rv.end(), v) == rv.end()) cand.push_back(v);
    if (cand.empty()) return false;
    const std::string v = rng.pick(cand);
    const std::string n = bound_name(type_of(v), free_vars(l), v, false);
    std::function<void(Term&)> go = [&](Term& t) {
      if (t.kind == Term::Kind::Var && t.name == v) t.name = n;
      for (Term& k : t.kids) go(k);
    };
    for (Atom& a : l.atoms)
      for (Term& t : a.args) go(t);
    for (PureAtom& p : l.pure) {
      go(p.lhs);
      go(p.rhs);
    }
    l.exists.push_back(n);
    return true;
  }

  // An integer bound of the right side loosened by one.
  bool loosen(Formula& r) {
    std::vector<PureAtom*> c;
    for (PureAtom& p : r.pure)
      if (p.rhs.kind == Term::Kind::Num && p.rel != Rel::Eq && p.rel != Rel::Ne) c.push_back(&p);
    if (c.empty()) return false;
    PureAtom& p = *c[static_cast<size_t>(rng.below(static_cast<long>(c.size())))];
    const long step = p.rel == Rel::Lt || p.rel == Rel::Le ? 1 : -1;
    if ((step > 0 && p.rhs.num >= kLitMax) || (step < 0 && p.rhs.num <= -kLitMax)) return false;
    p.rhs.num += step;
    if (p.rhs.num < 0) p.rhs = Term::sub(Term::number(0), Term::number(-p.rhs.num));
    return true;
  }

  // ---------------------------------------------------------- near misses

  bool mutate(Formula& f, bool right) {
    switch (rng.below(8)) {
      case 0: {  // swap two arguments of the same type
        if (f.atoms.empty()) return false;
        Atom& a = f.atoms[static_cast<size_t>(rng.below(static_cast<long>(f.atoms.size())))];
        std::vector<std::string> ts = arg_types(a);
        std::vector<std::pair<size_t, size_t>> pairs;
        for (size_t i = a.cell ? 1 : 0; i < ts.size(); ++i)
          for (size_t j = i + 1; j < ts.size(); ++j)
            if (ts[i] == ts[j] && !(a.args[i] == a.args[j])) pairs.emplace_back(i, j);
        if (pairs.empty()) return false;
        auto [i, j] = rng.pick(pairs);
        std::swap(a.args[i], a.args[j]);
        steps.push_back("swap arguments");
        return true;
      }
      case 1: {  // drop a spatial atom
        if (f.atoms.size() < 2) return false;
        f.atoms.erase(f.atoms.begin() + rng.below(static_cast<long>(f.atoms.size())));
        steps.push_back("drop an atom");
        return true;
      }
      case 2: {
        f.atoms.insert(f.atoms.begin() + rng.below(static_cast<long>(f.atoms.size()) + 1), random_atom());
        steps.push_back("add an atom");
        return true;
      }
      case 3: {  // change a constant
        std::vector<Term*> nums =
            terms_where(f, [](const Term& t) { return t.kind == Term::Kind::Num; });
        if (nums.empty()) return false;
        Term& t = *nums[static_cast<size_t>(rng.below(static_cast<long>(nums.size())))];
        const bool up = ((t.num == 0 || rng.chance(50)) && t.num < kLitMax) || t.num <= -kLitMax;
        t.num = up ? t.num + 1 : t.num - 1;
        steps.push_back("change a constant");
        return true;
      }
      case 4: {  // another variable of the same type in one place
        std::vector<Term*> vs = terms_where(f, [&](const Term& t) {
          return t.kind == Term::Kind::Var && free_type.count(t.name) > 0;
        });
        if (vs.empty()) return false;
        Term& t = *vs[static_cast<size_t>(rng.below(static_cast<long>(vs.size())))];
        std::string n = any_free(free_type.at(t.name));
        if (n.empty() || n == t.name) return false;
        t.name = n;
        steps.push_back("rename a variable");
        return true;
      }
      case 5: {  // turn a relation around
        if (f.pure.empty()) return false;
        PureAtom& p = f.pure[static_cast<size_t>(rng.below(static_cast<long>(f.pure.size())))];
        static const Rel flip[] = {Rel::Ne, Rel::Eq, Rel::Le, Rel::Lt, Rel::Ge, Rel::Gt};
        p.rel = flip[static_cast<int>(p.rel)];
        steps.push_back("flip a relation");
        return true;
      }
      case 6: {  // a sibling predicate
        for (size_t k = 0; k < f.atoms.size(); ++k) {
          Atom& a = f.atoms[(k + static_cast<size_t>(rng.below(static_cast<long>(f.atoms.size())))) % f.atoms.size()];
          for (const auto& group : F.siblings)
            if (!a.cell && std::find(group.begin(), group.end(), a.name) != group.end()) {
              std::string n = rng.pick(group);
              if (n == a.name) continue;
              a.name = n;
              steps.push_back("another predicate");
              return true;
            }
        }
        return false;
      }
      default: {  // unfold a predicate of the right side: a stronger right side
        if (!right) return false;
        std::vector<size_t> ps;
        for (size_t i = 0; i < f.atoms.size(); ++i)
          if (!f.atoms[i].cell) ps.push_back(i);
        if (ps.empty() || !unfold(f, rng.pick(ps), false)) return false;
        steps.push_back("unfold on the right");
        return true;
      }
    }
  }

  // ---------------------------------------------------------- the whole check

  Entailment build() {
    static const std::vector<size_t> widths{2, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6};
    max_free = rng.pick(widths);
    if (F.capture_percent > 0 && rng.chance(F.capture_percent)) {
      if (rng.chance(50)) {
        if (auto e = build_shadow_capture()) return *e;
        // Start again: the names drawn for it are not in the check.
        free_type.clear();
        ex_type.clear();
        reserved.clear();
        steps.clear();
        next_l = next_r = 1;
      }
      return build_capture();
    }
    if (!F.lemmas.empty() && rng.chance(F.lemma_percent)) return build_lemma();
    if (!F.big_constants.empty() && rng.chance(F.arith_percent)) return build_arith();
    // Random pairs: no relation between the sides beyond shared names.
    if (rng.chance(15)) {
      steps.push_back("random");
      keeps_validity = false;
      Entailment e;
      e.lhs = random_formula(1 + static_cast<int>(rng.below(3)), static_cast<int>(rng.below(2)));
      e.rhs = random_formula(1 + static_cast<int>(rng.below(3)), static_cast<int>(rng.below(2)));
      return e;
    }
    Formula core = random_formula(1 + static_cast<int>(rng.below(3)), rng.chance(30) ? 1 : 0);
    Formula left = core, right = core;
    const long nsteps = 1 + rng.below(3);
    for (long s = 0; s < nsteps; ++s) {
      long r = rng.below(100);
      std::vector<size_t> ps;
      for (size_t i = 0; i < left.atoms.size(); ++i)
        if (!left.atoms[i].cell) ps.push_back(i);
      if (r < 55 && !ps.empty()) {
        if (unfold(left, rng.pick(ps), true)) steps.push_back("unfold");
      } else if (r < 75 && !ps.empty()) {
        if (split(left, rng.pick(ps))) {
          steps.push_back("split");
          keeps_validity = false;
        }
      } else if (auto p = random_pure()) {
        left.pure.push_back(*p);
        steps.push_back("add a fact");
      }
    }
    if (rng.chance(45) && generalise(right)) steps.push_back("generalise");
    if (rng.chance(20) && loosen(right)) steps.push_back("loosen a bound");
    if (rng.chance(35)) frame(left, right);
    if (rng.chance(30) && hide(left, right)) steps.push_back("hide a left variable");
    if (rng.chance(55)) near_miss(left, right);
    return {left, right};
  }

  // A name the prover gives a variable bound as `v` (u_4503599627370497 or
  // u alike: u_1 .. u_7, the first numbers a counter from zero reaches), as
  // a free name of type `t` of a side whose existentials are `bound`; empty
  // when that name is taken otherwise or is one of `avoid`. A case's
  // existentials are named in one go from `first` on, as a counter would.
  std::string minted_free(const std::string& v, const std::string& t, const std::vector<std::string>& bound,
                          const std::set<std::string>& avoid = {}, long first = 0) {
    const std::string c = stem(v) + "_" + std::to_string(first > 0 ? first : 1 + rng.below(7));
    auto ft = free_type.find(c);
    if (reserved.count(c) || ex_type.count(c) || std::count(bound.begin(), bound.end(), c) || avoid.count(c) ||
        (ft != free_type.end() && ft->second != t))
      return "";
    free_type[c] = t;
    return c;
  }

  // The reader's way to the same names: a right-side existential that
  // shadows a bare name free on the left is renamed when the check is read,
  // to v_1, v_2, ... So `L |- (exists v. R)` with v also free in L, valid
  // with v itself as the witness, and then some of the bound v's
  // occurrences written v_1 .. v_3 instead, free: a near miss, which a
  // reader that renames the bound v to that very name takes for the valid
  // check.
  std::optional<Entailment> build_shadow_capture() {
    Formula left = random_formula(1 + static_cast<int>(rng.below(3)), rng.chance(30) ? 1 : 0);
    Formula right = left;
    const std::vector<std::string> lf = free_vars(left);
    std::vector<std::string> cand;
    for (const std::string& v : free_vars(right)) {
      const size_t uses = terms_where(right, [&](const Term& t) { return t.is_var() && t.name == v; }).size();
      if (uses >= 2 && std::count(lf.begin(), lf.end(), v)) cand.push_back(v);
    }
    if (cand.empty()) return std::nullopt;
    std::string v = rng.pick(cand);
    if (stem(v) != v) {
      // Only a bare name is renamed: a numbered one that shadows is refused
      // outright. The variable takes a bare name of its type on both sides.
      std::vector<std::string> bare;
      for (const std::string& n : names.at(type_of(v)))
        if (stem(n) == n && !free_type.count(n) && !reserved.count(n) && !ex_type.count(n)) bare.push_back(n);
      if (bare.empty()) return std::nullopt;
      const std::string b = rng.pick(bare);
      for (Formula* f : {&left, &right})
        for (Term* t : terms_where(*f, [&](const Term& t) { return t.is_var() && t.name == v; })) t->name = b;
      free_type[b] = free_type.at(v);
      free_type.erase(v);
      v = b;
    }
    const std::string c = v + "_" + std::to_string(1 + rng.below(3));
    auto ft = free_type.find(c);
    if (reserved.count(c) || ex_type.count(c) || (ft != free_type.end() && ft->second != type_of(v)))
      return std::nullopt;
    std::vector<Term*> occ = terms_where(right, [&](const Term& t) { return t.is_var() && t.name == v; });
    // Some occurrences, never all: the bound v must still stand somewhere.
    shuffle(occ);
    const size_t k = 1 + static_cast<size_t>(rng.below(static_cast<long>(occ.size()) - 1));
    for (size_t i = 0; i < occ.size(); ++i) occ[i]->name = i < k ? c : v;
    free_type[c] = type_of(v);
    right.exists.push_back(v);
    ex_type[v] = type_of(v);
    steps.push_back("shadowing existential beside its minted name");
    keeps_validity = false;
    if (rng.chance(35)) frame(left, right);
    return Entailment{left, right};
  }

  // A predicate atom kept on the left and unfolded on the right, its case's
  // existentials named as the prover names them when it unfolds the left
  // one, but free, and the case's conditions on the left as well: with
  // existentials for them the check would be valid; with free names it is a
  // near miss, which a prover whose fresh names meet the input's takes for
  // the valid one.
  Entailment build_capture() {
    Formula left = random_formula(1 + static_cast<int>(rng.below(3)), rng.chance(30) ? 1 : 0);
    Formula right = left;
    std::vector<size_t> ps;
    for (size_t i = 0; i < right.atoms.size(); ++i)
      if (!right.atoms[i].cell) ps.push_back(i);
    if (!ps.empty()) {
      const size_t before = right.pure.size();
      const size_t i = rng.pick(ps);
      const Atom at = right.atoms[i];
      mint_free = true;
      if (unfold(right, i, false)) {
        steps.push_back("unfolded on the right with minted free names");
        keeps_validity = false;
        // The case's conditions on the atom's arguments hold on the left.
        std::set<std::string> args;
        for (const Term& a : at.args) term_vars(a, args);
        for (size_t k = before; k < right.pure.size(); ++k) {
          std::set<std::string> vs;
          term_vars(right.pure[k].lhs, vs);
          term_vars(right.pure[k].rhs, vs);
          if (std::includes(args.begin(), args.end(), vs.begin(), vs.end())) left.pure.push_back(right.pure[k]);
        }
        // The empty cases ruled out on the left, by the first condition of
        // each turned round: `x != null` for a tree, `fr != nx` for dll.
        const PredDef* def = F.prog.pred(at.name);
        std::map<std::string, Term> m;
        for (size_t k = 0; k < def->params.size(); ++k) m[def->params[k].name] = at.args[k];
        static const Rel negation[] = {Rel::Ne, Rel::Eq, Rel::Ge, Rel::Gt, Rel::Le, Rel::Lt};
        for (const Formula& c : def->cases)
          if (c.atoms.empty() && c.exists.empty() && !c.pure.empty()) {
            const PureAtom& q = c.pure.front();
            PureAtom r{normalize(subst(q.lhs, m)), negation[static_cast<int>(q.rel)], normalize(subst(q.rhs, m))};
            if (decided(r) == 0 && !std::count(left.pure.begin(), left.pure.end(), r)) left.pure.push_back(r);
          }
      }
      mint_free = false;
    }
    if (rng.chance(35)) frame(left, right);
    return {left, right};
  }

  // The same atom added to both sides.
  void frame(Formula& left, Formula& right) {
    allocated.clear();
    for (const Atom& x : left.atoms)
      if (x.cell && x.args[0].is_var()) allocated.insert(x.args[0].name);
    // The frame must mean the same on both sides: no quantifier may capture it.
    auto captured = [&](const Atom& a) {
      std::set<std::string> vs;
      for (const Term& t : a.args) term_vars(t, vs);
      for (const std::string& v : vs)
        if (std::count(left.exists.begin(), left.exists.end(), v) || std::count(right.exists.begin(), right.exists.end(), v))
          return true;
      return false;
    };
    for (int k = 0; k < 5; ++k) {
      Atom a = random_atom();
      if (captured(a)) continue;
      left.atoms.insert(left.atoms.begin() + rng.below(static_cast<long>(left.atoms.size()) + 1), a);
      right.atoms.insert(right.atoms.begin() + rng.below(static_cast<long>(right.atoms.size()) + 1), a);
      steps.push_back("frame");
      break;
    }
  }

  void near_miss(Formula& left, Formula& right) {
    bool on_right = rng.chance(70);
    for (int k = 0; k < 8; ++k) {
      size_t before = steps.size();
      if (mutate(on_right ? right : left, on_right)) {
        steps.back() = "mutated " + std::string(on_right ? "right" : "left") + ": " + steps.back();
        keeps_validity = false;
        break;
      }
      steps.resize(before);
    }
  }

  // ---------------------------------------------------------- from a lemma

  // The instance of one lemma, its premise kept (or made stronger: valid by
  // the lemma), dropped or turned round (a near miss that a prover which
  // applies the lemma without its premise answers Valid), then framed,
  // unfolded or disturbed like the other checks.
  Entailment build_lemma() {
    const Lemma& L = rng.pick(F.lemmas);
    steps.push_back("lemma " + L.name);
    const TypeInfo ti = infer_types(F.prog, &L.ent);
    std::map<std::string, Term> m;
    for (const std::string& v : free_vars(L.ent)) {
      std::string type = ti.free.count(v) ? ti.free.at(v) : "ptr";
      if (type == "ptr") type = ptr_types().front();
      if (type == "int" && rng.chance(20)) {
        m[v] = Term::number(rng.below(3));
        continue;
      }
      std::string n = rng.chance(80) ? fresh_free(type) : "";
      if (n.empty()) n = any_free(type);
      m[v] = n.empty() ? (type == "int" ? Term::number(0) : Term::null()) : Term::var(n);
    }
    Formula left, right;
    for (const Atom& a : L.ent.lhs.atoms) {
      Atom b = a;
      for (Term& t : b.args) t = normalize(subst(t, m));
      left.atoms.push_back(b);
    }
    std::vector<PureAtom> premise;
    for (const PureAtom& q : L.ent.lhs.pure)
      premise.push_back({normalize(subst(q.lhs, m)), q.rel, normalize(subst(q.rhs, m))});
    if (!premise.empty()) {
      const size_t i = static_cast<size_t>(rng.below(static_cast<long>(premise.size())));
      PureAtom& q = premise[i];
      const long r = rng.below(100);
      if (r < 40) {
      } else if (r < 60) {
        premise.erase(premise.begin() + static_cast<long>(i));
        steps.push_back("premise dropped");
        keeps_validity = false;
      } else if (r < 80) {
        static const Rel negation[] = {Rel::Ne, Rel::Eq, Rel::Ge, Rel::Gt, Rel::Le, Rel::Lt};
        q.rel = negation[static_cast<int>(q.rel)];
        steps.push_back("premise turned round");
        keeps_validity = false;
      } else if (q.rel == Rel::Ge || q.rel == Rel::Le) {
        q.rel = rng.chance(50) ? Rel::Eq : (q.rel == Rel::Ge ? Rel::Gt : Rel::Lt);
        steps.push_back("premise made stronger");
      }
    }
    for (const PureAtom& q : premise)
      if (decided(q) <= 0) left.pure.push_back(q);
    std::map<std::string, Term> mr = m;
    for (const std::string& v : L.ent.rhs.exists) {
      std::string type = ti.rhs_exists.count(v) ? ti.rhs_exists.at(v) : "ptr";
      if (F.capture_percent > 0 && rng.chance(F.capture_percent)) {
        // Named as the prover names the lemma's existential when it applies
        // the lemma, but free: a near miss of the lemma's instance.
        const std::string n = minted_free(v, type == "ptr" ? ptr_types().front() : type, {});
        if (!n.empty()) {
          mr[v] = Term::var(n);
          steps.push_back("the lemma's existential a minted free name");
          keeps_validity = false;
          continue;
        }
      }
      const std::string n = new_bound(true, type);
      mr[v] = Term::var(n);
      right.exists.push_back(n);
    }
    for (const Atom& a : L.ent.rhs.atoms) {
      Atom b = a;
      for (Term& t : b.args) t = normalize(subst(t, mr));
      right.atoms.push_back(b);
    }
    for (const PureAtom& q : L.ent.rhs.pure)
      right.pure.push_back({normalize(subst(q.lhs, mr)), q.rel, normalize(subst(q.rhs, mr))});
    if (rng.chance(size(left) < 2 || size(right) < 2 ? 80 : 35)) frame(left, right);
    std::vector<size_t> ps;
    for (size_t i = 0; i < left.atoms.size(); ++i)
      if (!left.atoms[i].cell) ps.push_back(i);
    if (!ps.empty() && rng.chance(25) && unfold(left, rng.pick(ps), true)) steps.push_back("unfold");
    if (rng.chance(20) && generalise(right)) steps.push_back("generalise");
    if (rng.chance(30)) near_miss(left, right);
    return {left, right};
  }

  // ---------------------------------------------------------- large integers

  // Facts over constants near 2^62 whose sums pass 2^63, and what follows
  // from them over the integers (which a 64-bit sum gets wrong), beside a
  // cell that holds one of the values; then disturbed like the other checks.
  Entailment build_arith() {
    steps.push_back("arithmetic");
    max_free = std::max<size_t>(max_free, 4);
    const std::string a = fresh_free("int"), b = fresh_free("int");
    const long c1 = rng.pick(F.big_constants), c2 = rng.pick(F.big_constants);
    Term C1 = Term::number(c1), C2 = Term::number(c2);
    // Two literals pass 2^62, three pass 2^63.
    if (rng.chance(60)) C2 = Term::add(C2, Term::number(rng.pick(F.big_constants)));
    if (rng.chance(30)) C1 = Term::add(C1, Term::number(rng.pick(F.big_constants)));
    const Term A = Term::var(a), B = Term::var(b);
    const Term sum = Term::add(C1, C2);
    auto fact = [](Term l, Rel r, Term x) { return PureAtom{std::move(l), r, std::move(x)}; };
    Formula left, right;
    switch (rng.below(6)) {
      case 0:  // a = c1 & b = a + c2 |- b = c1 + c2
        left.pure = {fact(A, Rel::Eq, C1), fact(B, Rel::Eq, Term::add(A, C2))};
        right.pure = {fact(B, Rel::Eq, sum)};
        break;
      case 1:  // two large positives have a positive sum
        left.pure = {fact(A, Rel::Eq, C1), fact(B, Rel::Eq, C2)};
        right.pure = {fact(Term::add(A, B), Rel::Gt, Term::number(0))};
        break;
      case 2:
        left.pure = {fact(A, Rel::Ge, C1), fact(B, Rel::Ge, C2)};
        right.pure = {fact(Term::add(A, B), Rel::Ge, sum)};
        break;
      case 3:
        left.pure = {fact(A, Rel::Eq, sum)};
        right.pure = {fact(Term::sub(A, C1), Rel::Eq, C2), fact(A, Rel::Gt, C2)};
        break;
      case 4:  // 2^63 and -2^63 are one value in 64 bits, two integers here
        left.pure = {fact(A, Rel::Eq, sum)};
        right.pure = {fact(A, Rel::Ne, Term::sub(Term::sub(Term::number(0), C1), C2))};
        break;
      default:
        left.pure = {fact(A, Rel::Eq, C1)};
        right.pure = {fact(B, Rel::Gt, C1)};
        left.pure.push_back(fact(B, Rel::Eq, Term::add(A, C2)));
        break;
    }
    // A cell holding a value past 2^63 on both sides, or on the left only
    // with the right naming the value.
    const std::string x = fresh_free(ptr_types().front());
    if (!x.empty()) {
      Atom cell;
      cell.cell = true;
      cell.name = F.cells.front();
      const Term held = rng.chance(50) ? Term::add(A, C2) : B;
      cell.args = {Term::var(x), rng.chance(70) ? Term::null() : Term::var(x), held};
      left.atoms.push_back(cell);
      Atom r = cell;
      if (rng.chance(40)) {
        const std::string n = new_bound(true, "int");
        r.args[2] = Term::var(n);
        right.exists.push_back(n);
        right.pure.push_back(fact(Term::var(n), Rel::Eq, held));
      }
      right.atoms.push_back(r);
    }
    if (rng.chance(50)) near_miss(left, right);
    return {left, right};
  }
};

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

}  // namespace

const std::vector<Fragment>& fragments() {
  static const std::vector<Fragment> fs = build_fragments();
  return fs;
}

const Fragment* find_fragment(const std::string& name) {
  for (const Fragment& f : fragments())
    if (f.name == name) return &f;
  return nullptr;
}

GeneratedCheck generate(const Fragment& frag, uint64_t seed, long index) {
  Rng rng(seed * 0x2545f4914f6cdd1dULL ^ hash_text(frag.name) ^ (static_cast<uint64_t>(index) * 0x9e3779b97f4a7c15ULL));
  GeneratedCheck g;
  g.fragment = frag.name;
  g.index = index;
  // Draw until both sides have 2 to 6 atoms over 2 to 6 variables; the draws
  // go on from the same generator, so the result still depends on the seed
  // alone.
  for (int attempt = 0;; ++attempt) {
    Builder b{frag, rng};
    Entailment e = b.build();
    const size_t nfree = free_vars(e).size();
    bool fits = size(e.lhs) >= 2 && size(e.lhs) <= 6 && size(e.rhs) >= 2 && size(e.rhs) <= 6 &&
                nfree >= 2 && nfree <= 6;
    // A left side without models makes a valid entailment that tests little:
    // keep one now and then only.
    if (fits && attempt < 100 && rng.chance(85)) {
      Program p = frag.prog;
      p.checks = {e};
      try {
        SearchBounds small;
        small.max_cells = 4;
        small.max_models = 1;
        small.max_candidates = 20000;
        fits = Oracle(p, e).left_satisfiable(small);
      } catch (const std::exception&) {
        fits = false;
      }
    }
    if (fits || attempt >= 200) {
      g.ent = e;
      g.how = join(b.steps);
      g.valid_by_construction = b.keeps_validity;
      break;
    }
  }
  g.program = frag.header + "\n// " + frag.name + " #" + std::to_string(index) + ": " + g.how + "\ncheckentail " +
              print_entailment(g.ent) + ";\n";
  return g;
}

GeneratedProgram generate_program(const Fragment& frag, uint64_t seed, long first, int count) {
  GeneratedProgram p;
  p.fragment = frag.name;
  p.first = first;
  p.program = frag.header;
  for (int k = 0; k < count; ++k) {
    p.checks.push_back(generate(frag, seed, first + k));
    const GeneratedCheck& g = p.checks.back();
    p.program += "\n// " + frag.name + " #" + std::to_string(g.index) + ": " + g.how + "\ncheckentail " +
                 print_entailment(g.ent) + ";\n";
  }
  return p;
}

// ---------------------------------------------------------------- variants

namespace {

const std::set<std::string>& reserved_words() {
  static const std::set<std::string> w{"emp",  "null",   "nil",  "true",        "false",  "exists", "forall",
                                       "data", "pred",   "lemma", "checkentail", "expect", "int",    "bool",
                                       "void", "checksat", "process", "inferrels", "valid",  "invalid"};
  return w;
}

struct Renamer {
  Rng& rng;
  VariantStyle style;
  const Program& prog;
  std::vector<std::string> pool;  // candidate names, in order of preference

  // A new name for each of `vars`, all distinct, none in `avoid`; one of
  // `shadow` (names free on the other side only) now and then.
  // A shadowing name must have its existential's type: the prover types a
  // name once per check, so a pointer quantifier over an int that is free on
  // the other side is an ill-typed program, not a question for the prover.
  std::map<std::string, std::string> fresh(const std::vector<std::string>& vars, std::set<std::string> avoid,
                                           const std::vector<std::string>& shadow,
                                           const std::map<std::string, std::string>& var_type = {},
                                           const std::map<std::string, std::string>& shadow_type = {}) {
    std::map<std::string, std::string> m;
    if (style == VariantStyle::Shuffled) {
      for (const std::string& v : vars) m[v] = v;
      return m;
    }
    std::set<std::string> taken;  // by the names given here
    for (const std::string& v : vars) {
      // Only bare names shadow: a quantifier over a numbered name that is
      // free elsewhere is refused outright by the prover ("shadowing
      // variable ... must be renamed"), which would end the whole file; the
      // generated checks meet that case, and the variants look for answers.
      std::vector<std::string> sh;
      auto type = [](const std::map<std::string, std::string>& m, const std::string& n) {
        auto it = m.find(n);
        return it == m.end() ? std::string("ptr") : it->second;
      };
      for (const std::string& n : shadow)
        if (!taken.count(n) && n.find('_') == std::string::npos && type(shadow_type, n) == type(var_type, v))
          sh.push_back(n);
      std::string n;
      if (!sh.empty() && rng.chance(15)) n = rng.pick(sh);
      for (size_t k = 0; n.empty() && k < pool.size(); ++k)
        if (!avoid.count(pool[k]) && !taken.count(pool[k])) n = pool[k];
      for (int k = 1; n.empty(); ++k)
        if (!avoid.count("v_" + std::to_string(k)) && !taken.count("v_" + std::to_string(k)))
          n = "v_" + std::to_string(k);
      taken.insert(n);
      m[v] = n;
    }
    return m;
  }

  template <class T>
  void shuffle(std::vector<T>& v) {
    for (size_t k = v.size(); k > 1; --k) std::swap(v[k - 1], v[static_cast<size_t>(rng.below(static_cast<long>(k)))]);
  }

  // One side: its free variables by `free_map`, its existentials by fresh
  // names that no free variable of the side has; then its parts reordered.
  Formula side(const Formula& f, const std::map<std::string, std::string>& free_map,
               const std::vector<std::string>& other_free, const std::map<std::string, std::string>& exists_type,
               const std::map<std::string, std::string>& free_type) {
    std::set<std::string> own, avoid;
    for (const std::string& v : free_vars(f)) own.insert(free_map.at(v));
    // A name free on the other side is taken on purpose only: by chance it
    // would mostly be a numbered one, which ends the file (see `fresh`).
    for (const auto& [from, to] : free_map) avoid.insert(to);
    std::vector<std::string> shadow;
    for (const std::string& v : other_free)
      if (!own.count(v)) shadow.push_back(v);
    std::map<std::string, std::string> m = free_map;
    for (const auto& [from, to] : fresh(f.exists, avoid, shadow, exists_type, free_type)) m[from] = to;
    Formula r;
    for (const std::string& v : f.exists) r.exists.push_back(m.at(v));
    for (const Atom& a : f.atoms) {
      Atom b = a;
      for (Term& t : b.args) t = rename_vars(t, m);
      r.atoms.push_back(b);
    }
    for (const PureAtom& p : f.pure) r.pure.push_back({rename_vars(p.lhs, m), p.rel, rename_vars(p.rhs, m)});
    shuffle(r.exists);
    shuffle(r.atoms);
    shuffle(r.pure);
    return r;
  }

  Entailment entailment(const Entailment& e, std::map<std::string, std::string>* renaming) {
    std::map<std::string, std::string> fm = fresh(free_vars(e), {}, {});
    if (renaming) *renaming = fm;
    std::vector<std::string> lf, rf;
    for (const std::string& v : free_vars(e.lhs)) lf.push_back(fm.at(v));
    for (const std::string& v : free_vars(e.rhs)) rf.push_back(fm.at(v));
    const TypeInfo ti = infer_types(prog, &e);
    std::map<std::string, std::string> free_type;  // by the new names
    for (const auto& [from, to] : fm)
      if (ti.free.count(from)) free_type[to] = ti.free.at(from);
    Entailment r;
    r.lhs = side(e.lhs, fm, rf, ti.lhs_exists, free_type);
    r.rhs = side(e.rhs, fm, lf, ti.rhs_exists, free_type);
    return r;
  }
};

}  // namespace

const char* style_name(VariantStyle s) {
  switch (s) {
    case VariantStyle::Minted: return "minted names";
    case VariantStyle::Bound: return "bound names";
    case VariantStyle::Shuffled: return "reordered";
    case VariantStyle::Added: return "added declaration";
    case VariantStyle::MintedAdded: return "minted names, added declaration";
  }
  return "?";
}

Variant make_variant(const Fragment& frag, const std::vector<Entailment>& checks, VariantStyle style, uint64_t seed) {
  Rng rng(seed * 0x9e3779b97f4a7c15ULL ^ hash_text(frag.name) ^ (static_cast<uint64_t>(style) + 1));
  std::set<std::string> banned = reserved_words();
  for (const DataDecl& d : frag.prog.datas) banned.insert(d.name);
  for (const PredDef& d : frag.prog.preds) banned.insert(d.name);
  std::vector<std::string> defs = definition_names(frag.prog);
  const bool adds = style == VariantStyle::Added || style == VariantStyle::MintedAdded;
  Renamer rn{rng, style == VariantStyle::MintedAdded ? VariantStyle::Minted : style, frag.prog, {}};
  auto add = [&](std::vector<std::string> names) {
    rn.shuffle(names);
    for (const std::string& n : names)
      if (!banned.count(n) && std::find(rn.pool.begin(), rn.pool.end(), n) == rn.pool.end()) rn.pool.push_back(n);
  };
  if (rn.style == VariantStyle::Minted) {
    // The stems: a definition's u_4503599627370497 is unfolded as u_1, u_2, ...
    std::vector<std::string> bases;
    for (const std::string& d : defs)
      if (std::find(bases.begin(), bases.end(), stem(d)) == bases.end()) bases.push_back(stem(d));
    for (const char* b : {"x", "y", "n", "fv", "anon"}) bases.push_back(b);
    add(minted(bases, {1, 2, 3}));
  } else if (style == VariantStyle::Bound) {
    add(defs);
    add(minted(defs, {1, 2}));
  }
  Variant v;
  v.name = style_name(style);
  if (style == VariantStyle::Added) {
    // The declaration alone: every check and lemma as it was, in its place.
    v.lemmas = frag.lemmas;
    for (const Entailment& e : checks) {
      std::map<std::string, std::string> m;
      for (const std::string& x : free_vars(e)) m[x] = x;
      v.checks.push_back(e);
      v.renamings.push_back(m);
      v.order.push_back(v.order.size());
    }
  } else {
    for (const Lemma& l : frag.lemmas) v.lemmas.push_back({l.name, rn.entailment(l.ent, nullptr)});
    rn.shuffle(v.lemmas);
    for (const Entailment& e : checks) {
      std::map<std::string, std::string> m;
      v.checks.push_back(rn.entailment(e, &m));
      v.renamings.push_back(m);
      v.order.push_back(v.order.size());
    }
    rn.shuffle(v.order);
  }
  v.program = frag.decls;
  if (adds) {
    // One unused predicate over a long-suffixed parameter, among the
    // predicate declarations (after the data, which it may mention).
    std::string name = "spare";
    while (frag.prog.pred(name)) name += "_x";
    const std::string suffix = rng.pick(long_suffixes());
    const DataDecl* data =
        rng.chance(50) ? &frag.prog.datas[static_cast<size_t>(rng.below(static_cast<long>(frag.prog.datas.size())))]
                       : nullptr;
    v.added = unused_pred(name, (data ? "q_" : "c_") + suffix, data);
    std::vector<std::string> lines;
    size_t after_data = 0;
    {
      std::istringstream in(frag.decls);
      std::string line;
      while (std::getline(in, line)) {
        lines.push_back(line);
        if (line.rfind("data ", 0) == 0) after_data = lines.size();
      }
    }
    const size_t at = after_data + static_cast<size_t>(rng.below(static_cast<long>(lines.size() - after_data) + 1));
    lines.insert(lines.begin() + static_cast<long>(at), v.added);
    v.program.clear();
    for (const std::string& l : lines) v.program += l + "\n";
  }
  for (const Lemma& l : v.lemmas) v.program += print(l) + "\n";
  for (size_t k = 0; k < v.order.size(); ++k)
    v.program += "\n// check " + std::to_string(v.order[k] + 1) + " of the original, " + v.name +
                 "\ncheckentail " + print_entailment(v.checks[v.order[k]]) + ";\n";
  return v;
}

}  // namespace soundness
