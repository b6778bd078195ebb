/*
 * Throws each search result as its own exception value, with the payload moved in, and inverts a
 * comparison's priority.
 */
#include "proof/exceptions.h"

namespace proof {

void raise_prio(priority p, std::string msg) {
  throw EPrio{p, std::move(msg)};
}
void raise_rules(std::vector<rule> rules) {
  throw ERules{std::move(rules)};
}
void raise_ptree(proof_tree ptree) {
  throw EPtree{std::move(ptree)};
}
void raise_lemmas(std::vector<cast::lemma> lemmas) {
  throw ELemmas{std::move(lemmas)};
}
void raise_lemma_templates(std::vector<cast::lemma_template> templates) {
  throw ELemmaTemplates{std::move(templates)};
}
void raise_ifents(std::vector<infer_entail> ifents) {
  throw EIfents{std::move(ifents)};
}
void raise_vifent(verify_ifent vifent) {
  throw EVifent{std::move(vifent)};
}

priority neg_prio(priority p) {
  switch (p) {
    case priority::PrioHigh:
      return priority::PrioLow;
    case priority::PrioLow:
      return priority::PrioHigh;
    case priority::PrioEqual:
      break;
  }
  // Reached for PrioEqual, and for any value outside the three enumerators.
  return priority::PrioEqual;
}

}  // namespace proof
