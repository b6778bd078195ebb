// Random small entailments over families of inductive predicates. Many are
// built to be valid (the left side is the right side with predicates unfolded,
// segments split, frames and facts added; the right side generalised) and a
// share of those are then disturbed by one small change, so that the prover
// meets near misses as well as plain random pairs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logic.h"

namespace soundness {

struct Fragment {
  std::string name;
  std::string header;  // data and predicate declarations, then the lemmas
  std::string decls;   // the header without its lemmas
  Program prog;        // the header, read
  std::vector<Lemma> lemmas;  // valid, each with its argument beside it in the source
  TypeInfo types;      // of the header's predicates
  // Free variable names by type ("int" or a data name), in order of use.
  std::map<std::string, std::vector<std::string>> names;
  std::vector<std::string> preds;  // predicates used in random atoms
  std::vector<std::string> cells;  // data used in random cells
  // Predicates of the same parameter types that one may be swapped for.
  std::vector<std::vector<std::string>> siblings;
  // Backward links of doubly linked chains, by predicate or data name: the
  // argument that names the last node (-1: the root itself) and the one that
  // names the node before the first.
  std::map<std::string, std::pair<int, int>> back_links;
  // Free names taken in a fresh order for each check (else in the order above).
  bool shuffle_names = false;
  // Names for the existentials the generator makes (else l1, l2, ... and r1, ...).
  std::vector<std::string> bound_names;
  // How often a new existential takes a name free on the other side.
  int shadow_percent = 25;
  // An existential that replaces every occurrence of a variable on the right
  // may keep its name, shadowing the same variable free on the left:
  // `u -> node{y} |- (exists u. ...)`, which a reader must rename.
  bool reuse_bound_name = false;
  // Share of checks whose right side unfolds a predicate with its
  // existentials named as the prover names them, free (u_1 for a bound u).
  int capture_percent = 0;
  // Share of checks built from one lemma's instance.
  int lemma_percent = 0;
  // Integer constants drawn besides the small ones, and the share of checks
  // built as facts over them and what follows from those facts.
  std::vector<long> big_constants;
  int arith_percent = 0;
};

// Every fragment, in a fixed order.
const std::vector<Fragment>& fragments();
const Fragment* find_fragment(const std::string& name);

struct GeneratedCheck {
  std::string fragment;
  long index = 0;
  Entailment ent;
  std::string how;  // the construction, e.g. "unfold, frame, generalise; mutated: swap arguments"
  // Built only by steps that keep validity: the entailment is valid.
  bool valid_by_construction = false;
  std::string program;  // the whole program text with the one `checkentail`
};

// The `index`-th check of `frag` for `seed`: the same inputs always give the
// same check.
GeneratedCheck generate(const Fragment& frag, uint64_t seed, long index);

// Checks `first` .. `first + count - 1` of `frag` in one program file, after
// the fragment's declarations and lemmas: the prover's state carried from one
// check to the next (counters of fresh names, say) must change no answer.
struct GeneratedProgram {
  std::string fragment;
  long first = 0;
  std::vector<GeneratedCheck> checks;
  std::string program;
};
GeneratedProgram generate_program(const Fragment& frag, uint64_t seed, long first, int count);

// The same checks in other words, for the metamorphic comparison: every
// definite answer must be the same in each.
enum class VariantStyle {
  Minted,    // names of the shape the prover mints: u_1, x_3, fv_2, anon_1, ...
  Bound,     // the definitions' own bound names and parameters, bare first, then numbered
  Shuffled,  // the names kept
  // An unused predicate over a long-suffixed parameter (u_4503599627370496,
  // a pointer or an int) added among the declarations, nothing else changed;
  // and the same declaration with minted names, reordered as Minted is.
  Added,
  MintedAdded,
};
struct Variant {
  std::string name;
  std::string program;
  // The k-th check of `program` is check order[k] of the original.
  std::vector<size_t> order;
  std::vector<Entailment> checks;  // in the original's order
  // Per check in the original's order: each free variable's new name.
  std::vector<std::map<std::string, std::string>> renamings;
  std::vector<Lemma> lemmas;
  std::string added;  // the declaration added, or empty
};
// Every style but Added also reorders the atoms and pure conjuncts of each side and of
// each lemma, the lemmas and the checks. Renaming is consistent over a check
// (the same free variable gets the same name on both sides) and capture-free:
// an existential never takes a name that is free on its own side, though it
// may take one free on the other side only, which it then shadows.
Variant make_variant(const Fragment& frag, const std::vector<Entailment>& checks, VariantStyle style, uint64_t seed);
const char* style_name(VariantStyle s);

}  // namespace soundness
