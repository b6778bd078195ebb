/*
 * Decides whether each side of one entailment holds in a concrete model, and searches small models
 * of the left side for one that falsifies the right side. Construction compiles the program into
 * index-based forms: terms become linear sums over numbered variables, and each predicate gets its
 * cases, the fewest cells any unfolding needs, and a check that every cycle of calls allocates a
 * cell. Satisfaction is decided by a backtracking Matcher that consumes one heap cell per cell
 * atom, unfolds predicate atoms case by case and passes leftover side conditions to a
 * difference-logic solver. Model search unfolds the left side symbolically, places its cells at
 * locations 1, 2, ..., enumerates values for the remaining variables and checks each model with
 * the Matcher. Overflowing arithmetic, or conditions the solver cannot express, raise
 * OracleInexact instead of producing a guess.
 */
#include "oracle.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_set>

namespace soundness {

namespace {

// ---------------------------------------------------------------- linear terms

// Sums and products that would leave 128 bits are refused, never wrapped.
Int iadd(Int a, Int b) {
  Int r;
  if (__builtin_add_overflow(a, b, &r)) throw OracleInexact("integer beyond 127 bits");
  return r;
}

Int imul(Int a, Int b) {
  Int r;
  if (__builtin_mul_overflow(a, b, &r)) throw OracleInexact("integer beyond 127 bits");
  return r;
}

// Negation goes through the checked product, so negating the most negative value throws instead of
// wrapping.
Int ineg(Int a) { return imul(a, -1); }

// sum of coeff * var + c, the variables sorted and their coefficients non-zero
struct Lin {
  // Pairs of variable index and coefficient, kept sorted by index with zero coefficients dropped,
  // so that equal sums have identical representations.
  std::vector<std::pair<int, Int>> t;
  Int c = 0;
};

Lin lin_const(Int c) {
  Lin l;
  l.c = c;
  return l;
}

Lin lin_var(int v) {
  Lin l;
  l.t.emplace_back(v, 1);
  return l;
}

// a + k * b
Lin lin_add(const Lin& a, const Lin& b, Int k) {
  // Merges two sorted term lists. A variable present in both gets the combined coefficient and is
  // dropped if it cancels. Example: a = x0 + 2x1 + 3, b = x1 - x2 and k = -2 give x0 + 2x2 + 3.
  Lin r;
  r.c = iadd(a.c, imul(k, b.c));
  size_t i = 0, j = 0;
  while (i < a.t.size() || j < b.t.size()) {
    if (j == b.t.size() || (i < a.t.size() && a.t[i].first < b.t[j].first)) {
      r.t.push_back(a.t[i++]);
    } else if (i == a.t.size() || b.t[j].first < a.t[i].first) {
      r.t.emplace_back(b.t[j].first, imul(k, b.t[j].second));
      ++j;
    } else {
      Int co = iadd(a.t[i].second, imul(k, b.t[j].second));
      if (co != 0) r.t.emplace_back(a.t[i].first, co);
      ++i;
      ++j;
    }
  }
  return r;
}

// `e` with each variable v replaced by map[v]
Lin lin_subst(const Lin& e, const std::vector<Lin>& map) {
  Lin r = lin_const(e.c);
  // Each variable's coefficient scales its replacement, and lin_add keeps the result sorted and
  // free of zero coefficients.
  for (const auto& [v, co] : e.t) r = lin_add(r, map[static_cast<size_t>(v)], co);
  return r;
}

// e rel 0
enum class CRel { Eq, Ne, Le, Lt };

// A side condition normalised to `e r 0`; > and >= are expressed by swapping the operands of < and
// <=.
struct CPure {
  Lin e;
  CRel r = CRel::Eq;
};

bool holds_rel(Int v, CRel r) {
  switch (r) {
    case CRel::Eq: return v == 0;
    case CRel::Ne: return v != 0;
    case CRel::Le: return v <= 0;
    case CRel::Lt: return v < 0;
  }
  return false;
}

struct CAtom {
  bool cell = false;
  int id = 0;  // data or predicate index
  std::vector<Lin> args;  // a cell: address, then fields
};

struct VarType {
  bool is_int = false;
  int data = -1;  // a pointer's data, -1 when any
};

struct CCase {
  int nparams = 0, nvars = 0;  // variables: the parameters, then the existentials
  std::vector<CAtom> atoms;
  std::vector<CPure> pure;
  std::vector<VarType> types;
  // Counts only the cell atoms written directly in the case, not the cells its predicate atoms
  // add.
  int cells = 0;
};

struct CPred {
  std::string name;
  int arity = 0;
  std::vector<CCase> cases;
  long min_cells = 0;  // the fewest cells of any finite unfolding
};

struct CData {
  std::string name;
  int nfields = 0;
};

struct CSide {
  int nvars = 0;  // the entailment's free variables, then the side's existentials
  std::vector<CAtom> atoms;
  std::vector<CPure> pure;
  std::vector<VarType> types;
};

// Stands for an unbounded cell count. Sums are clamped to it, so repeated additions cannot
// overflow a long.
constexpr long kNoUnfolding = 1L << 40;
constexpr size_t kMaxHeap = 64;  // cells of one heap: the search keeps a bit per cell

// One state of the search for a way to satisfy pending atoms with the unused
// cells of a heap: the values known so far, the cells used, what is pending.
struct St {
  // `val` and `bound` run in parallel over variable indices, and `fresh` extends both with an
  // unbound variable. Bit k of `used` is set once heap cell k has been consumed.
  std::vector<Int> val;
  std::vector<char> bound;
  uint64_t used = 0;
  std::vector<CAtom> atoms;
  std::vector<CPure> pure;

  int fresh() {
    val.push_back(0);
    bound.push_back(0);
    return static_cast<int>(val.size()) - 1;
  }
  void bind(int v, Int x) {
    val[static_cast<size_t>(v)] = x;
    bound[static_cast<size_t>(v)] = 1;
  }
};

// The known part of `e` in `sum`; returns how many variables are unknown, the
// last of them in `uv` with its coefficient in `uc`.
int partial(const Lin& e, const St& s, Int& sum, int& uv, Int& uc) {
  // Example: for 2x + y + 1 with x bound to 3 and y unbound, `sum` is 7, the count is 1, and `uv`
  // and `uc` are y and 1. When every variable is bound, `uv` and `uc` are left unchanged.
  sum = e.c;
  int n = 0;
  for (const auto& [v, co] : e.t) {
    if (s.bound[static_cast<size_t>(v)]) {
      sum = iadd(sum, imul(co, s.val[static_cast<size_t>(v)]));
    } else {
      ++n;
      uv = v;
      uc = co;
    }
  }
  return n;
}

// Decides the side conditions left when every atom is matched: a conjunction
// over unknowns, each a difference `u - v op c` or a bound `u op c`. Over the
// integers such a system (with = and <, <= as edges of a constraint graph) is
// satisfiable iff the graph has no negative cycle, and Bellman-Ford's
// distances are then an integral solution. A disequality that this solution
// breaks is split into its two strict sides, so the answer is exact for every
// value the unknowns may take, not only for a sampled range.
class DiffSolver {
 public:
  // Only the unknown variables of `e` become graph nodes. `known` already holds the constant plus
  // the bound part, so the condition reads p - q + known r 0, where p or q is the zero node 0 when
  // only one unknown remains.
  bool add(const Lin& e, Int known, CRel r, const St& s) {
    std::vector<std::pair<int, Int>> u;
    for (const auto& [v, co] : e.t)
      if (!s.bound[static_cast<size_t>(v)]) u.emplace_back(node(v), co);
    int p = 0, q = 0;
    // Accepted shapes are one unknown with coefficient ±1, or two unknowns with coefficients +1
    // and -1. Anything else, such as 2u = 3, throws OracleInexact.
    if (u.size() == 1 && (u[0].second == 1 || u[0].second == -1)) {
      (u[0].second == 1 ? p : q) = u[0].first;
    } else if (u.size() == 2 && u[0].second == -u[1].second && (u[0].second == 1 || u[0].second == -1)) {
      p = u[0].second == 1 ? u[0].first : u[1].first;
      q = u[0].second == 1 ? u[1].first : u[0].first;
    } else {
      throw OracleInexact("side condition outside difference logic");
    }
    // p - q + known  r  0
    switch (r) {
      // Over the integers, p - q + k < 0 is the same as p - q <= -k - 1. Example: u - v + 3 < 0
      // adds an edge from v to u of weight -4, meaning u - v <= -4. An equality adds edges in both
      // directions.
      case CRel::Le: edges_.push_back({q, p, ineg(known)}); break;
      case CRel::Lt: edges_.push_back({q, p, iadd(ineg(known), -1)}); break;
      case CRel::Eq:
        edges_.push_back({q, p, ineg(known)});
        edges_.push_back({p, q, known});
        break;
      case CRel::Ne: nes_.push_back({p, q, known}); break;
    }
    return true;
  }

  // Disequality splits push edges onto `edges_` itself and pop each one before returning, so the
  // stored constraints are unchanged afterwards.
  bool sat() { return solve(edges_, 0); }

 private:
  struct Edge {
    int from, to;
    Int w;  // to - from <= w
  };
  struct Ne {
    int p, q;
    Int c;  // p - q + c != 0
  };

  // Unknowns are numbered from 1 in the order first seen; node 0 is the constant zero that bounds
  // on a single variable are written against.
  int node(int v) {
    auto it = nodes_.find(v);
    if (it != nodes_.end()) return it->second;
    int n = static_cast<int>(nodes_.size()) + 1;  // 0 stands for the constant zero
    nodes_[v] = n;
    return n;
  }

  bool solve(std::vector<Edge>& edges, int depth) {
    // Every distance starts at zero, which acts as an implicit source joined to all nodes, so
    // every component is reached. If relaxation still changes something after n passes, there is a
    // negative cycle.
    const int n = static_cast<int>(nodes_.size()) + 1;
    std::vector<Int> d(static_cast<size_t>(n), 0);
    for (int pass = 0;; ++pass) {
      bool changed = false;
      for (const Edge& e : edges)
        if (iadd(d[static_cast<size_t>(e.from)], e.w) < d[static_cast<size_t>(e.to)]) {
          d[static_cast<size_t>(e.to)] = iadd(d[static_cast<size_t>(e.from)], e.w);
          changed = true;
        }
      if (!changed) break;
      if (pass >= n) return false;  // a negative cycle
    }
    for (const Ne& ne : nes_) {
      // Values are read relative to the zero node: shifting every distance by -d[0] keeps all
      // differences and makes node 0 equal to 0.
      Int vp = iadd(d[static_cast<size_t>(ne.p)], ineg(d[0])), vq = iadd(d[static_cast<size_t>(ne.q)], ineg(d[0]));
      if (iadd(iadd(vp, ineg(vq)), ne.c) != 0) continue;
      if (depth > static_cast<int>(nes_.size())) return false;
      // A violated p - q + c != 0 is split into p - q + c < 0, the edge q to p of weight -c - 1,
      // and p - q + c > 0, the edge p to q of weight c - 1. The first satisfiable branch wins.
      edges.push_back({ne.q, ne.p, iadd(ineg(ne.c), -1)});
      bool ok = solve(edges, depth + 1);
      edges.pop_back();
      if (ok) return true;
      edges.push_back({ne.p, ne.q, iadd(ne.c, -1)});
      ok = solve(edges, depth + 1);
      edges.pop_back();
      return ok;
    }
    return true;
  }

  std::map<int, int> nodes_;
  std::vector<Edge> edges_;
  std::vector<Ne> nes_;
};

// A validated heap cell, holding its location, data index and field values.
struct HCell {
  Int loc;
  int data;
  std::vector<Int> fields;
};

}  // namespace

// ---------------------------------------------------------------- the compiled program

struct Oracle::Impl {
  std::vector<CData> datas;
  std::vector<CPred> preds;
  std::vector<std::string> free;
  std::vector<VarType> free_types;
  // Index 0 is the compiled left side and index 1 the right side.
  CSide side[2];
  // The values tried for an integer that nothing fixes, smallest first.
  std::vector<Int> int_choices{-1, 0, 1, 2};

  int data_id(const std::string& n) const {
    for (size_t i = 0; i < datas.size(); ++i)
      if (datas[i].name == n) return static_cast<int>(i);
    return -1;
  }
  int pred_id(const std::string& n) const {
    for (size_t i = 0; i < preds.size(); ++i)
      if (preds[i].name == n) return static_cast<int>(i);
    return -1;
  }

  VarType vtype(const std::string& t) const {
    VarType v;
    if (t == "int") v.is_int = true;
    else v.data = data_id(t);
    return v;
  }

  // Names map to variable indices of the current scope. Null is the constant 0, so null and
  // location 0 coincide, and a name outside the scope throws OracleUnsupported.
  Lin term(const Term& t, const std::map<std::string, int>& names) const {
    switch (t.kind) {
      case Term::Kind::Var: {
        auto it = names.find(t.name);
        if (it == names.end()) throw OracleUnsupported("unbound name '" + t.name + "'");
        return lin_var(it->second);
      }
      case Term::Kind::Num: return lin_const(t.num);
      case Term::Kind::Null: return lin_const(0);
      case Term::Kind::Add: return lin_add(term(t.kids[0], names), term(t.kids[1], names), 1);
      case Term::Kind::Sub: return lin_add(term(t.kids[0], names), term(t.kids[1], names), -1);
    }
    return {};
  }

  // Checks each atom against its declaration; a cell takes one argument more than its data has
  // fields, because the address comes first.
  void body(const Formula& f, const std::map<std::string, int>& names, std::vector<CAtom>& atoms,
            std::vector<CPure>& pure) const {
    for (const Atom& a : f.atoms) {
      CAtom c;
      c.cell = a.cell;
      if (a.cell) {
        c.id = data_id(a.name);
        if (c.id < 0) throw OracleUnsupported("no data '" + a.name + "'");
        if (static_cast<int>(a.args.size()) != datas[static_cast<size_t>(c.id)].nfields + 1)
          throw OracleUnsupported("wrong number of fields in " + print(a));
      } else {
        c.id = pred_id(a.name);
        if (c.id < 0) throw OracleUnsupported("no predicate '" + a.name + "'");
        if (static_cast<int>(a.args.size()) != preds[static_cast<size_t>(c.id)].arity)
          throw OracleUnsupported("wrong number of arguments in " + print(a));
      }
      for (const Term& t : a.args) c.args.push_back(term(t, names));
      atoms.push_back(std::move(c));
    }
    for (const PureAtom& p : f.pure) {
      Lin l = term(p.lhs, names), r = term(p.rhs, names);
      CPure c;
      // Each relation becomes lhs - rhs compared with zero, and Gt and Ge swap the operands, so x
      // > y becomes y - x < 0.
      switch (p.rel) {
        case Rel::Eq: c = {lin_add(l, r, -1), CRel::Eq}; break;
        case Rel::Ne: c = {lin_add(l, r, -1), CRel::Ne}; break;
        case Rel::Lt: c = {lin_add(l, r, -1), CRel::Lt}; break;
        case Rel::Le: c = {lin_add(l, r, -1), CRel::Le}; break;
        case Rel::Gt: c = {lin_add(r, l, -1), CRel::Lt}; break;
        case Rel::Ge: c = {lin_add(r, l, -1), CRel::Le}; break;
      }
      pure.push_back(std::move(c));
    }
  }

  // Skeletons for all data and predicates are filled before any case body is compiled, so a body
  // can refer to any predicate, including its own.
  void compile(const Program& prog, const Entailment& e) {
    const TypeInfo ti = infer_types(prog, &e);
    for (const DataDecl& d : prog.datas) datas.push_back({d.name, static_cast<int>(d.field_types.size())});
    for (const PredDef& d : prog.preds) {
      CPred p;
      p.name = d.name;
      p.arity = static_cast<int>(d.params.size());
      preds.push_back(p);
    }
    for (size_t pi = 0; pi < prog.preds.size(); ++pi) {
      const PredDef& d = prog.preds[pi];
      for (size_t ci = 0; ci < d.cases.size(); ++ci) {
        const Formula& f = d.cases[ci];
        CCase c;
        std::map<std::string, int> names;
        const auto& tys = ti.case_vars.at(d.name)[ci];
        // Case variables are numbered with the parameters first, then the existentials; an
        // existential that reuses a parameter's name takes over that name inside the case.
        for (const Param& p : d.params) {
          names[p.name] = static_cast<int>(c.types.size());
          c.types.push_back(vtype(tys.at(p.name)));
        }
        c.nparams = static_cast<int>(d.params.size());
        for (const std::string& v : f.exists) {
          names[v] = static_cast<int>(c.types.size());
          // An existential with no inferred type is treated as "ptr".
          c.types.push_back(vtype(tys.count(v) ? tys.at(v) : "ptr"));
        }
        c.nvars = static_cast<int>(c.types.size());
        body(f, names, c.atoms, c.pure);
        for (const CAtom& a : c.atoms) c.cells += a.cell ? 1 : 0;
        preds[pi].cases.push_back(std::move(c));
      }
    }
    // The fewest cells of a finite unfolding, by iteration from "none"; a
    // predicate left at kNoUnfolding has no finite unfolding at all.
    for (auto& p : preds) p.min_cells = kNoUnfolding;
    // Counts only decrease from kNoUnfolding and never drop below zero, so the loop ends. Example:
    // for a list with an empty case and a case `x -> node{n} * list(n)`, the first pass gives 0,
    // while a predicate whose every case calls itself stays at kNoUnfolding.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto& p : preds)
        for (const CCase& c : p.cases) {
          long n = c.cells;
          for (const CAtom& a : c.atoms)
            if (!a.cell) n = std::min(kNoUnfolding, n + preds[static_cast<size_t>(a.id)].min_cells);
          if (n < p.min_cells) {
            p.min_cells = n;
            changed = true;
          }
        }
    }
    // Unfoldings terminate when every cycle of predicate calls passes through
    // a case that allocates a cell: the heap's size then bounds the depth.
    std::vector<std::vector<int>> zero_edges(preds.size());
    // Edges are drawn only from cases that hold no cells, to each predicate those cases call.
    for (size_t pi = 0; pi < preds.size(); ++pi)
      for (const CCase& c : preds[pi].cases)
        if (c.cells == 0)
          for (const CAtom& a : c.atoms)
            if (!a.cell) zero_edges[pi].push_back(a.id);
    // Depth-first search with marks 0 for unseen, 1 for on the current path and 2 for finished.
    // Reaching a predicate still on the path closes a cycle, and a self-call counts as one.
    std::vector<int> mark(preds.size(), 0);
    std::function<void(int)> visit = [&](int p) {
      mark[static_cast<size_t>(p)] = 1;
      for (int q : zero_edges[static_cast<size_t>(p)]) {
        if (mark[static_cast<size_t>(q)] == 1)
          throw OracleUnsupported("predicate '" + preds[static_cast<size_t>(q)].name +
                                  "' may unfold forever without a cell");
        if (mark[static_cast<size_t>(q)] == 0) visit(q);
      }
      mark[static_cast<size_t>(p)] = 2;
    };
    for (size_t p = 0; p < preds.size(); ++p)
      if (!mark[p]) visit(static_cast<int>(p));

    // The free variables are numbered 0, 1, ... in the order free_vars gives, the same on both
    // sides, so a single model stack binds both.
    free = soundness::free_vars(e);
    for (const std::string& v : free) free_types.push_back(vtype(ti.free.at(v)));
    const Formula* sides[2] = {&e.lhs, &e.rhs};
    for (int s = 0; s < 2; ++s) {
      std::map<std::string, int> names;
      CSide& cs = side[s];
      for (size_t i = 0; i < free.size(); ++i) {
        names[free[i]] = static_cast<int>(i);
        cs.types.push_back(free_types[i]);
      }
      const auto& ex = s == 0 ? ti.lhs_exists : ti.rhs_exists;
      for (const std::string& v : sides[s]->exists) {
        names[v] = static_cast<int>(cs.types.size());
        cs.types.push_back(vtype(ex.count(v) ? ex.at(v) : "ptr"));
      }
      cs.nvars = static_cast<int>(cs.types.size());
      body(*sides[s], names, cs.atoms, cs.pure);
    }

    // Small integers around the constants of the program, for the values of
    // integer variables that no equation fixes while models are built.
    long lo = 0, hi = 0;
    // `lo` and `hi` start at 0, so the range always includes zero, and `cs` keeps the distinct
    // non-zero constants.
    std::set<Int> cs;
    std::function<void(const Term&)> consts = [&](const Term& t) {
      if (t.kind == Term::Kind::Num) {
        lo = std::min(lo, t.num);
        hi = std::max(hi, t.num);
        if (t.num != 0) cs.insert(t.num);
      }
      for (const Term& k : t.kids) consts(k);
    };
    auto scan = [&](const Formula& f) {
      for (const Atom& a : f.atoms)
        for (const Term& t : a.args) consts(t);
      for (const PureAtom& p : f.pure) {
        consts(p.lhs);
        consts(p.rhs);
      }
    };
    scan(e.lhs);
    scan(e.rhs);
    for (const PredDef& d : prog.preds)
      for (const Formula& f : d.cases) scan(f);
    int_choices.clear();
    // A narrow range takes every integer from one below the least constant to two above the
    // greatest; constants -3 and 5 give -4 to 7.
    if (static_cast<Int>(hi) - lo <= 64) {
      for (Int x = static_cast<Int>(lo) - 1; x <= static_cast<Int>(hi) + 2; ++x) int_choices.push_back(x);
      return;
    }
    // Constants far apart: the boundaries of their constraints lie near a
    // constant, its negation, or a sum or difference of two of them.
    std::set<Int> near;
    // The candidates are values around zero, each constant and its negation within 2, and each
    // pairwise sum of signed constants within 1.
    for (Int x = -2; x <= 3; ++x) near.insert(x);
    std::vector<Int> signed_cs;
    for (Int c : cs) {
      signed_cs.push_back(c);
      signed_cs.push_back(-c);
    }
    for (Int c : signed_cs)
      for (Int d = -2; d <= 2; ++d) near.insert(c + d);
    for (size_t i = 0; i < signed_cs.size(); ++i)
      for (size_t j = i; j < signed_cs.size(); ++j)
        for (Int d = -1; d <= 1; ++d) near.insert(signed_cs[i] + signed_cs[j] + d);
    int_choices.assign(near.begin(), near.end());
    // The set yields ascending order, so the stable sort by absolute value puts the negative value
    // first on ties: 0, -1, 1, -2, 2, ...
    std::stable_sort(int_choices.begin(), int_choices.end(),
                     [](Int a, Int b) { return (a < 0 ? -a : a) < (b < 0 ? -b : b); });
  }

  // ------------------------------------------------------------ matching

  struct Matcher {
    // Borrows the compiled program and the heap; `steps` counts calls of `solve` over the whole
    // search.
    const Impl& I;
    const std::vector<HCell>& heap;
    long steps = 0;

    // Makes `e` equal `v`. With one unknown the equation is solved when the division is exact: 2x
    // + 1 = 7 binds x to 3, while 2x + 1 = 6 fails. With more unknowns the equation is kept as a
    // pending condition.
    bool unify(const Lin& e, Int v, St& s) const {
      Int sum;
      int uv = -1;
      Int uc = 0;
      int n = partial(e, s, sum, uv, uc);
      if (n == 0) return sum == v;
      if (n == 1) {
        const Int rest = iadd(v, ineg(sum));
        if (rest % uc != 0) return false;
        s.bind(uv, rest / uc);
        return true;
      }
      s.pure.push_back({lin_add(e, lin_const(v), -1), CRel::Eq});
      return true;
    }

    // Decides the pure conditions whose variables are all known and solves
    // equations with one unknown, until nothing changes.
    static bool propagate(St& s) {
      // Repeats because each new binding can make other conditions decidable; erasing an entry
      // leaves `i` pointing at the next one.
      for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < s.pure.size();) {
          Int sum;
          int uv = -1;
          Int uc = 0;
          int n = partial(s.pure[i].e, s, sum, uv, uc);
          if (n == 0) {
            if (!holds_rel(sum, s.pure[i].r)) return false;
            s.pure.erase(s.pure.begin() + static_cast<long>(i));
            continue;
          }
          if (n == 1 && s.pure[i].r == CRel::Eq) {
            if (sum % uc != 0) return false;
            // From uc*u + sum = 0 the value is -sum / uc, which is exact after the divisibility
            // test.
            s.bind(uv, ineg(sum) / uc);
            s.pure.erase(s.pure.begin() + static_cast<long>(i));
            changed = true;
            continue;
          }
          ++i;
        }
      }
      return true;
    }

    // Heap locations are distinct, so at most one cell matches; an absent location and a used one
    // both give -1.
    int find_cell(Int loc, uint64_t used) const {
      for (size_t k = 0; k < heap.size(); ++k)
        if (heap[k].loc == loc) return (used >> k) & 1 ? -1 : static_cast<int>(k);
      return -1;
    }

    bool take(St& s, const CAtom& a, size_t k) const {
      if (heap[k].data != a.id) return false;
      // The cell is marked used before its values are unified; after a failed unification the
      // caller drops the whole state.
      s.used |= uint64_t{1} << k;
      if (!unify(a.args[0], heap[k].loc, s)) return false;
      for (size_t j = 0; j < heap[k].fields.size(); ++j)
        if (!unify(a.args[j + 1], heap[k].fields[j], s)) return false;
      return true;
    }

    // Parameters are replaced by the argument sums and each existential by a new unbound variable
    // of the state, so separate unfoldings never share existentials.
    void instantiate(const CCase& c, const std::vector<Lin>& args, St& t) const {
      std::vector<Lin> map(static_cast<size_t>(c.nvars));
      for (int i = 0; i < c.nvars; ++i)
        map[static_cast<size_t>(i)] = i < c.nparams ? args[static_cast<size_t>(i)] : lin_var(t.fresh());
      for (const CAtom& a : c.atoms) {
        CAtom n;
        n.cell = a.cell;
        n.id = a.id;
        for (const Lin& l : a.args) n.args.push_back(lin_subst(l, map));
        t.atoms.push_back(std::move(n));
      }
      for (const CPure& p : c.pure) t.pure.push_back({lin_subst(p.e, map), p.r});
    }

    bool known(const Lin& e, const St& s) const {
      for (const auto& [v, co] : e.t)
        if (!s.bound[static_cast<size_t>(v)]) return false;
      return true;
    }

    bool solve(St& s) {
      // The count runs over the whole search, so a heap with very many matchings throws
      // OracleInexact instead of running unbounded.
      if (++steps > 20000000) throw OracleInexact("search for a matching too long");
      // The first phase never branches. Every cell atom whose address is fully known must take the
      // one unused cell at that address, and a null, missing or used address fails at once. The
      // scan restarts after each take, since bindings have changed.
      for (bool progress = true; progress;) {
        if (!propagate(s)) return false;
        progress = false;
        for (size_t i = 0; i < s.atoms.size(); ++i) {
          if (!s.atoms[i].cell || !known(s.atoms[i].args[0], s)) continue;
          Int loc;
          int uv;
          Int uc;
          partial(s.atoms[i].args[0], s, loc, uv, uc);
          if (loc == 0) return false;
          int k = find_cell(loc, s.used);
          if (k < 0) return false;
          CAtom a = std::move(s.atoms[i]);
          s.atoms.erase(s.atoms.begin() + static_cast<long>(i));
          if (!take(s, a, static_cast<size_t>(k))) return false;
          progress = true;
          break;
        }
      }
      // Pruning: the unused cells must cover one cell per pending cell atom plus the fewest cells
      // each pending predicate needs.
      const long remaining = static_cast<long>(heap.size()) - __builtin_popcountll(s.used);
      long need = 0;
      for (const CAtom& a : s.atoms) need += a.cell ? 1 : I.preds[static_cast<size_t>(a.id)].min_cells;
      if (need > remaining) return false;
      // When nothing is left to match, the heap must be used up exactly, and the remaining
      // conditions, each with an unknown, go to the difference solver.
      if (s.atoms.empty()) {
        if (remaining != 0) return false;
        if (s.pure.empty()) return true;
        DiffSolver ds;
        for (const CPure& p : s.pure) {
          Int sum;
          int uv;
          Int uc;
          partial(p.e, s, sum, uv, uc);
          ds.add(p.e, sum, p.r, s);
        }
        return ds.sat();
      }
      // A predicate with a known argument narrows its cases soonest; a cell
      // at an unknown address is tried on every unused cell.
      int pick = -1, best = 0;
      for (size_t i = 0; i < s.atoms.size(); ++i) {
        if (s.atoms[i].cell) continue;
        int score = 0;
        for (const Lin& l : s.atoms[i].args) score += known(l, s) ? 1 : 0;
        if (score > best) {
          best = score;
          pick = static_cast<int>(i);
        }
      }
      if (pick < 0)
        for (size_t i = 0; i < s.atoms.size() && pick < 0; ++i)
          if (s.atoms[i].cell) pick = static_cast<int>(i);
      if (pick < 0) pick = 0;
      const CAtom a = s.atoms[static_cast<size_t>(pick)];
      s.atoms.erase(s.atoms.begin() + pick);
      if (a.cell) {
        // Each branch works on a copy of the state, so a failed alternative leaves `s` unchanged
        // for the next one.
        for (size_t k = 0; k < heap.size(); ++k) {
          if ((s.used >> k) & 1) continue;
          St t = s;
          if (take(t, a, k) && solve(t)) return true;
        }
        return false;
      }
      const CPred& p = I.preds[static_cast<size_t>(a.id)];
      for (const CCase& c : p.cases) {
        St t = s;
        instantiate(c, a.args, t);
        if (solve(t)) return true;
      }
      return false;
    }
  };

  // Turns a Model into indexed cells. It throws std::invalid_argument for a heap of more than
  // kMaxHeap cells, undeclared data, a wrong field count, a cell at null, or two cells at one
  // location.
  std::vector<HCell> heap_of(const Model& m) const {
    std::vector<HCell> h;
    if (m.heap.size() > kMaxHeap) throw std::invalid_argument("heap of more than 64 cells");
    for (const Cell& c : m.heap) {
      HCell hc{c.loc, data_id(c.data), c.fields};
      if (hc.data < 0) throw std::invalid_argument("cell of undeclared data '" + c.data + "'");
      if (static_cast<int>(c.fields.size()) != datas[static_cast<size_t>(hc.data)].nfields)
        throw std::invalid_argument("cell at " + to_string(c.loc) + " has a wrong number of fields");
      if (c.loc == 0) throw std::invalid_argument("cell at null");
      for (const HCell& o : h)
        if (o.loc == c.loc) throw std::invalid_argument("two cells at " + to_string(c.loc));
      h.push_back(std::move(hc));
    }
    return h;
  }

  // Side 0 is the left side and side 1 the right. Free variables are bound from the stack, which
  // must give every one of them; other stack entries are ignored, and the side's existentials
  // start unknown.
  bool holds(const Model& m, int s) const {
    const std::vector<HCell> heap = heap_of(m);
    const CSide& cs = side[s];
    St st;
    st.val.assign(static_cast<size_t>(cs.nvars), 0);
    st.bound.assign(static_cast<size_t>(cs.nvars), 0);
    for (size_t i = 0; i < free.size(); ++i) {
      auto it = m.stack.find(free[i]);
      if (it == m.stack.end()) throw std::invalid_argument("no value for '" + free[i] + "'");
      st.bind(static_cast<int>(i), it->second);
    }
    st.atoms = cs.atoms;
    st.pure = cs.pure;
    Matcher mt{*this, heap};
    return mt.solve(st);
  }

  // ------------------------------------------------------------ models of the left side

  // The left side with its predicates unfolded into cells and conditions.
  struct Sym {
    // Unfolded cells and the predicate atoms still to unfold are kept apart, and `types` grows as
    // case existentials are added.
    std::vector<VarType> types;
    std::vector<CAtom> cells, preds;
    std::vector<CPure> pure;
  };

  // Unfolds the last pending predicate atom case by case, depth first, and appends every fully
  // unfolded Sym within `max_cells` to `out`. A Sym is dropped once its cells plus the fewest
  // cells of its pending predicates exceed the bound; together with the cycle check in compile,
  // this ends the recursion.
  void unfold(Sym& s, int max_cells, std::vector<Sym>& out) const {
    long need = static_cast<long>(s.cells.size());
    for (const CAtom& a : s.preds) need += preds[static_cast<size_t>(a.id)].min_cells;
    if (need > max_cells) return;
    if (s.preds.empty()) {
      out.push_back(s);
      return;
    }
    const CAtom a = s.preds.back();
    s.preds.pop_back();
    for (const CCase& c : preds[static_cast<size_t>(a.id)].cases) {
      Sym t = s;
      std::vector<Lin> map(static_cast<size_t>(c.nvars));
      for (int i = 0; i < c.nvars; ++i) {
        if (i < c.nparams) {
          map[static_cast<size_t>(i)] = a.args[static_cast<size_t>(i)];
        } else {
          map[static_cast<size_t>(i)] = lin_var(static_cast<int>(t.types.size()));
          t.types.push_back(c.types[static_cast<size_t>(i)]);
        }
      }
      bool dead = false;
      for (const CPure& p : c.pure) {
        CPure q{lin_subst(p.e, map), p.r};
        // A case whose condition substitutes to a false constant, such as 0 != 0, is dropped at
        // once.
        if (q.e.t.empty() && !holds_rel(q.e.c, q.r)) dead = true;
        t.pure.push_back(std::move(q));
      }
      if (dead) continue;
      for (const CAtom& b : c.atoms) {
        CAtom n;
        n.cell = b.cell;
        n.id = b.id;
        for (const Lin& l : b.args) n.args.push_back(lin_subst(l, map));
        (n.cell ? t.cells : t.preds).push_back(std::move(n));
      }
      unfold(t, max_cells, out);
    }
    // The popped atom is put back so that `s` is left as the caller passed it.
    s.preds.push_back(a);
  }

  // Calls `visit` on models of the left side, smallest heaps first, until it
  // returns false or a bound is reached; returns whether a bound was reached.
  //
  // Locations are interchangeable (the formulas compare pointers only for
  // equality), so the cells of an unfolding are put at 1, 2, ... in order and
  // each other pointer is null, the location of a cell of its data, one of
  // the dangling locations already used for its data, or one new dangling
  // location: every pattern of aliasing appears once up to renaming.
  bool enumerate(const SearchBounds& b, const std::function<bool(const Model&)>& visit) const {
    const CSide& L = side[0];
    Sym root;
    root.types = L.types;
    for (const CAtom& a : L.atoms) (a.cell ? root.cells : root.preds).push_back(a);
    root.pure = L.pure;
    std::vector<Sym> syms;
    unfold(root, b.max_cells, syms);
    // The sort is stable, so unfoldings with equal cell counts keep the order in which they were
    // unfolded.
    std::stable_sort(syms.begin(), syms.end(),
                     [](const Sym& x, const Sym& y) { return x.cells.size() < y.cells.size(); });
    // Different unfoldings or choices can build the same model, so its printed text serves as the
    // key that filters out repeats.
    std::unordered_set<std::string> seen;
    long candidates = 0, models = 0;
    bool stop = false, cut = false;
    for (const Sym& sym : syms) {
      if (stop) break;
      St st;
      st.val.assign(sym.types.size(), 0);
      st.bound.assign(sym.types.size(), 0);
      st.pure = sym.pure;
      static const std::vector<HCell> no_heap;
      Matcher mt{*this, no_heap};
      bool ok = true;
      // Cell i is placed at location i + 1. An unfolding whose addresses cannot all be placed this
      // way, such as two cells forced to one address, is skipped.
      for (size_t i = 0; i < sym.cells.size() && ok; ++i)
        ok = mt.unify(sym.cells[i].args[0], static_cast<Int>(i) + 1, st);
      if (!ok || !Matcher::propagate(st)) continue;
      std::vector<std::pair<Int, int>> dangling;  // location, data
      // Dangling locations are numbered after the last cell, so they never coincide with a cell.
      const Int first_dangling = static_cast<Int>(sym.cells.size()) + 1;
      std::function<void(St&)> assign = [&](St& s) {
        if (stop) return;
        if (++candidates > b.max_candidates) {
          stop = cut = true;
          return;
        }
        // Variables are assigned in index order, and propagation may bind later ones along the
        // way.
        size_t v = 0;
        while (v < s.bound.size() && s.bound[v]) ++v;
        if (v == s.bound.size()) {
          if (!s.pure.empty()) return;
          Model m;
          for (size_t i = 0; i < free.size(); ++i) m.stack[free[i]] = s.val[i];
          for (size_t i = 0; i < sym.cells.size(); ++i) {
            Cell c;
            c.loc = static_cast<Int>(i) + 1;
            c.data = datas[static_cast<size_t>(sym.cells[i].id)].name;
            for (size_t j = 1; j < sym.cells[i].args.size(); ++j) {
              Int sum;
              int uv;
              Int uc;
              // Every variable is bound at this point, so `partial` returns each field's full
              // value.
              partial(sym.cells[i].args[j], s, sum, uv, uc);
              c.fields.push_back(sum);
            }
            m.heap.push_back(std::move(c));
          }
          std::string key = print_model(m, free);
          if (!seen.insert(key).second) return;
          if (++models > b.max_models) {
            stop = cut = true;
            return;
          }
          if (!visit(m)) stop = true;
          return;
        }
        const VarType& ty = sym.types[v];
        std::vector<Int> choices;
        if (ty.is_int) {
          choices = int_choices;
        } else {
          // Pointer choices are null, each cell of matching data, each dangling location already
          // used for that data, and one new dangling location. With two node cells and nothing
          // dangling, a node pointer tries 0, 1, 2 and 3.
          choices.push_back(0);
          for (size_t i = 0; i < sym.cells.size(); ++i)
            if (ty.data < 0 || sym.cells[i].id == ty.data) choices.push_back(static_cast<Int>(i) + 1);
          for (const auto& [loc, d] : dangling)
            if (ty.data < 0 || d == ty.data) choices.push_back(loc);
          choices.push_back(first_dangling + static_cast<Int>(dangling.size()));
        }
        for (Int x : choices) {
          if (stop) return;
          St t = s;
          t.bind(static_cast<int>(v), x);
          if (!Matcher::propagate(t)) continue;
          // A new dangling location is recorded only for the recursion below and removed
          // afterwards, so later sibling choices can offer it again as new.
          bool fresh = !ty.is_int && x == first_dangling + static_cast<Int>(dangling.size());
          if (fresh) dangling.emplace_back(x, ty.data);
          assign(t);
          if (fresh) dangling.pop_back();
        }
      };
      assign(st);
    }
    // True only when a candidate or model limit stopped the search; a stop requested by `visit`
    // does not count.
    return cut;
  }
};

Oracle::Oracle(const Program& prog, const Entailment& e) : impl_(std::make_unique<Impl>()) {
  impl_->compile(prog, e);
}

Oracle::~Oracle() = default;

const std::vector<std::string>& Oracle::free_vars() const { return impl_->free; }

bool Oracle::holds(const Model& m, int side) const { return impl_->holds(m, side); }

CounterModelSearch Oracle::find_counter_model(const SearchBounds& b) const {
  CounterModelSearch r;
  // The visitor keeps going while the right side holds. A model built for the left side that fails
  // the left side is an internal inconsistency and throws std::logic_error.
  r.budget_hit = impl_->enumerate(b, [&](const Model& m) {
    ++r.models_tried;
    if (impl_->holds(m, 1)) return true;
    if (!impl_->holds(m, 0))
      throw std::logic_error("a model built for the left side does not satisfy it: " + print_model(m, impl_->free));
    r.found = true;
    r.model = m;
    return false;
  });
  return r;
}

bool Oracle::left_satisfiable(const SearchBounds& b) const {
  bool any = false;
  // Stops at the first model; if a bound is reached before any model appears, the answer stays
  // false.
  impl_->enumerate(b, [&](const Model&) {
    any = true;
    return false;
  });
  return any;
}

std::vector<Model> Oracle::left_models(const SearchBounds& b) const {
  std::vector<Model> out;
  // Collects every model within the bounds; whether a bound cut the search short is not reported.
  impl_->enumerate(b, [&](const Model& m) {
    out.push_back(m);
    return true;
  });
  return out;
}

// Free variables absent from the stack are filled by trying every combination of pool values, so
// the work grows as the pool size raised to the number of missing variables. The completed model,
// when requested, is the first combination that satisfies the left side and falsifies the right.
bool Oracle::is_counter_model(const Model& m, Model* completed) const {
  const Impl& I = *impl_;
  std::vector<size_t> missing;
  for (size_t i = 0; i < I.free.size(); ++i)
    if (!m.stack.count(I.free[i])) missing.push_back(i);
  // Values worth trying for a left-out variable: null, the locations and
  // values in the model, one fresh location, small integers.
  std::set<Int> pool{0};
  for (const auto& [n, v] : m.stack) pool.insert(v);
  auto abs = [](Int v) { return v < 0 ? ineg(v) : v; };
  Int fresh = 1;
  for (const Cell& c : m.heap) {
    pool.insert(c.loc);
    for (Int f : c.fields) pool.insert(f);
    fresh = std::max(fresh, iadd(abs(c.loc), 1));
  }
  // The fresh location exceeds every absolute value in the pool: cells at 1 and 2 with a stack
  // value of -5 give 6.
  for (Int v : pool) fresh = std::max(fresh, iadd(abs(v), 1));
  pool.insert(fresh);
  pool.insert(I.int_choices.begin(), I.int_choices.end());
  const std::vector<Int> values(pool.begin(), pool.end());
  Model t = m;
  std::function<bool(size_t)> go = [&](size_t k) {
    if (k == missing.size()) {
      if (!I.holds(t, 0) || I.holds(t, 1)) return false;
      if (completed) *completed = t;
      return true;
    }
    for (Int v : values) {
      t.stack[I.free[missing[k]]] = v;
      if (go(k + 1)) return true;
    }
    // The entry is erased on backtracking, so `t` once again matches `m` for the missing
    // variables.
    t.stack.erase(I.free[missing[k]]);
    return false;
  };
  return go(0);
}

// ---------------------------------------------------------------- model text

std::string to_string(Int v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  // Digit by digit from the negative side, where the most negative value fits.
  Int n = negative ? v : -v;
  while (n != 0) {
    // `n` is never positive, so n % 10 lies in -9..0 and '0' minus it is the digit; -45 yields '5'
    // then '4', which reverse to "45".
    digits.push_back(static_cast<char>('0' - static_cast<int>(n % 10)));
    n /= 10;
  }
  if (negative) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

std::optional<Int> parse_int(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  // Empty text, or a sign with no digits after it, is rejected just below.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  Int v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    const int d = text[i] - '0';
    // The value is accumulated negatively as v*10 - d, so the most negative value can be read; any
    // overflow rejects the text.
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, d, &v)) return std::nullopt;
  }
  if (negative) return v;
  const Int most_negative = -(~(Int{1} << 127)) - 1;
  if (v == most_negative) return std::nullopt;  // it has no positive twin
  return -v;
}

// Names in `order` come first, then the rest of the stack in the map's iteration order, each name
// once. The result has the form `stack: x=1, y=0; heap: 1 -> node{0, 2}`, which parse_model reads
// back.
std::string print_model(const Model& m, const std::vector<std::string>& order) {
  std::string s = "stack: ";
  bool first = true;
  std::set<std::string> done;
  auto one = [&](const std::string& n, Int v) {
    s += (first ? "" : ", ") + n + "=" + to_string(v);
    first = false;
    done.insert(n);
  };
  for (const std::string& n : order) {
    auto it = m.stack.find(n);
    if (it != m.stack.end() && !done.count(n)) one(n, it->second);
  }
  for (const auto& [n, v] : m.stack)
    if (!done.count(n)) one(n, v);
  s += "; heap:";
  for (size_t i = 0; i < m.heap.size(); ++i) {
    const Cell& c = m.heap[i];
    s += (i ? ", " : " ") + to_string(c.loc) + " -> " + c.data + "{";
    for (size_t j = 0; j < c.fields.size(); ++j) s += (j ? ", " : "") + to_string(c.fields[j]);
    s += "}";
  }
  return s;
}

namespace {

// A cursor over the text: each reader skips leading whitespace and advances `i` only when it
// succeeds.
struct Reader {
  const std::string& s;
  size_t i = 0;
  void ws() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  bool lit(const std::string& w) {
    ws();
    if (s.compare(i, w.size(), w) != 0) return false;
    i += w.size();
    return true;
  }
  bool number(Int& v) {
    ws();
    size_t j = i;
    // The span taken is an optional sign followed by digits, and parse_int rejects an empty or
    // sign-only span.
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    std::optional<Int> x = parse_int(s.substr(i, j - i));
    if (!x) return false;
    v = *x;
    i = j;
    return true;
  }
  bool name(std::string& n) {
    ws();
    size_t j = i;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '\'')) ++j;
    // A name cannot start with a digit, which keeps numbers and names apart.
    if (j == i || std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    n = s.substr(i, j - i);
    i = j;
    return true;
  }
};

}  // namespace

// Reads the print_model format. Both the stack part, written `stack: ;`, and the heap part may be
// empty, and any text left after the heap makes the whole reading fail. A name given twice keeps
// its last value.
std::optional<Model> parse_model(const std::string& text) {
  Reader r{text};
  Model m;
  if (!r.lit("stack:")) return std::nullopt;
  r.ws();
  if (!r.lit(";")) {
    do {
      std::string n;
      Int v;
      if (!r.name(n) || !r.lit("=") || !r.number(v)) return std::nullopt;
      m.stack[n] = v;
    } while (r.lit(","));
    if (!r.lit(";")) return std::nullopt;
  }
  if (!r.lit("heap:")) return std::nullopt;
  r.ws();
  // Anything after `heap:` must be cells separated by commas.
  if (r.i < text.size()) {
    do {
      Cell c;
      if (!r.number(c.loc) || !r.lit("->") || !r.name(c.data) || !r.lit("{")) return std::nullopt;
      if (!r.lit("}")) {
        do {
          Int v;
          if (!r.number(v)) return std::nullopt;
          c.fields.push_back(v);
        } while (r.lit(","));
        if (!r.lit("}")) return std::nullopt;
      }
      m.heap.push_back(std::move(c));
    } while (r.lit(","));
  }
  r.ws();
  if (r.i != text.size()) return std::nullopt;
  return m;
}

}  // namespace soundness
