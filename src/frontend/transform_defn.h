// Facts of inductive predicate definitions, and their normalisation.
//
// Translation hands over every predicate definition with its name,
// parameters and cases and with every computed fact still empty.
// `normalize_prog` then runs a fixed sequence of passes over the program's
// list of definitions: invariants, strengthened and sorted cases with their
// allocation conditions, the structural analyses (minimum size, recursion
// type, data names, recursion direction, roots, case kinds), excluded-middle
// conditions, inlineability, inlining, inductive variables. The proof search
// reads only the normalised definitions.
//
// Every list pass takes the whole list of one program and returns a list of
// the same length and order in which each definition is a copy of the old one
// with some facts replaced. Each pass relies on the facts written by the
// passes before it in `normalize_prog`'s order, so run them in that order.
// Their fixpoints are whole-list sweeps repeated until nothing changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cast/types.h"

namespace transform {

// The minimum size given to a definition that has no finite unfolding (every
// way of unfolding it keeps an instance of a predicate that itself has no
// finite unfolding, as in `p(x) := exists y. x -> node{y} * p(y)`): it reads
// as "no finite size". Sizes never exceed it, so sums of a few of them stay
// far from overflowing.
inline constexpr int64_t no_finite_min_size = 2147483647;

// ---- structural analyses ------------------------------------------------------

// The predicate names used by the cases, cases in order, repetitions removed
// keeping the last occurrence.
std::vector<std::string> get_used_vnames(const cast::view_defn& vd);

// Writes vd_recur_type: self, mutual (strongly connected components of the
// use graph), mixed, indirect or none.
std::vector<cast::view_defn> update_view_recur_type(const std::vector<cast::view_defn>& vds);
// Writes vd_data_names: the data structures pointed to by the definition and
// by the definitions its recursion type names. Reads vd_recur_type.
std::vector<cast::view_defn> update_view_data_names(const std::vector<cast::view_defn>& vds);
// Writes vd_min_size: the least solution, from the current values up, of
// "size = the least over the cases of their points-to atoms plus the sizes of
// their instances", or no_finite_min_size where there is none. Takes at most
// one round per definition, however large the sizes.
std::vector<cast::view_defn> update_view_min_size(const std::vector<cast::view_defn>& vds);
// Writes vd_recur_direction and vd_null_terminate. Reads vd_recur_type.
// Traced as "update_view_recur_direction".
std::vector<cast::view_defn> update_view_recur_direction(const std::vector<cast::view_defn>& vds);
// Writes vd_roots: the parameters that are the address of some points-to
// atom, in order of first appearance. Traced as "update_view_root".
std::vector<cast::view_defn> update_view_root(const std::vector<cast::view_defn>& vds);
// Writes vdc_base of every case and vd_empty_base_case. Reads vd_recur_type.
// Traced as "update_view_case_type".
std::vector<cast::view_defn> update_view_case_type(const std::vector<cast::view_defn>& vds);
// Writes vd_inductive_vars: the parameters occurring in the arguments of
// some predicate instance. Traced as "update_view_inductive_vars".
cast::view_defn update_view_inductive_vars(const cast::view_defn& vd);

// ---- normalisation -------------------------------------------------------------

// Strengthens every case with the invariants (read from `vds`) of the
// predicates it uses and simplifies it; sorts the cases by size (stably) and
// numbers them from 0; writes vd_alloc. Traced as "normalize_view_defn".
cast::view_defn normalize_view_defn(const std::vector<cast::view_defn>& vds,
                                    const cast::view_defn& vd);
// Writes vd_emid_cases: the quantifier-free conjuncts of the inductive cases
// that no base case implies (asks the pure prover). Traced as
// "update_view_excl_mid_cases".
cast::view_defn update_view_excl_mid_cases(const cast::view_defn& vd);
// Writes vd_inlineable: not recursive and exactly one case. Traced as
// "update_view_inlineability".
cast::view_defn update_view_inlineability(const cast::view_defn& vd);
// Replaces, one level deep, each instance of an inlineable predicate (flag
// read from `vds`) by its only case. Fatal "inline_view_defn: not an
// inlineable view" when that predicate does not unfold to exactly one case.
// Traced as "inline_view_defn".
cast::view_defn inline_view_defn(const std::vector<cast::view_defn>& vds,
                                 const cast::view_defn& vd);

// The program with its predicate definitions normalised by all passes in
// order; everything else unchanged. May start the solver process.
cast::program normalize_prog(const cast::program& prog);

}  // namespace transform
