#include "prover/stats.h"

#include "core/lib_print.h"
#include "prover/rules/rules.h"

namespace prover {

void append_time_stats(const proof::command_counters& c, std::vector<std::string>& lines) {
  lines.push_back("   - Time unify_heap: " + lib::pr_float(c.unify_heap_time) + " s");
  // Nothing is timed under these two names; the lines stay so that the
  // statistics keep their shape for whoever reads them by position.
  lines.push_back("   - Time choose hypo: " + lib::pr_float(0.0) + " s");
  lines.push_back("   - Time choose lemma: " + lib::pr_float(0.0) + " s");
}

void append_search_stats(const proof::command_counters& c, std::vector<std::string>& lines) {
  lines.push_back("   - Goals searched: " + lib::pr_int(c.search.goals));
  lines.push_back("   - Rules applied: " + lib::pr_int(c.search.rules_applied));
  lines.push_back("   - Proofs not well-founded: " + lib::pr_int(c.search.ill_founded_proofs));
  lines.push_back("   - Unifications capped: " + lib::pr_int(c.capped_enumerations));
}

void append_rule_stats(const proof::command_counters& c, std::vector<std::string>& lines) {
  lines.push_back("   - Rules applied by kind:");
  for (size_t k = 0; k < proof::rule_kind_count; ++k)
    lines.push_back("      - " + std::string(rule::rule_kind_name(static_cast<proof::rule_kind>(k))) +
                    ": " + lib::pr_int(c.search.rules_applied_by_kind[k]));
}

}  // namespace prover
