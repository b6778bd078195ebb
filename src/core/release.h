// Build-time constants: the release number and the edition this program is
// built as. Build another edition with -DTALVENOR_EDITION=0 (lemma synthesis)
// or -DTALVENOR_EDITION=1 (plain).
#pragma once

#include <string_view>

#ifndef TALVENOR_EDITION
#define TALVENOR_EDITION 2
#endif

namespace release {

inline constexpr int release = 3;

enum class edition_kind { LemmaSynthesis, Plain, MutualInduction };

inline constexpr edition_kind edition = static_cast<edition_kind>(TALVENOR_EDITION);
static_assert(TALVENOR_EDITION >= 0 && TALVENOR_EDITION <= 2, "unknown edition");

// The banner at the head of the usage text; empty for the plain edition.
constexpr std::string_view banner(edition_kind e = edition) {
  switch (e) {
    case edition_kind::MutualInduction:
      return "\nTalvenor - A mutual induction prover for separation logic entailments \n\n";
    case edition_kind::LemmaSynthesis:
      return "\nKemra - A lemma-synthesis-based prover for separation logic entailments \n\n";
    case edition_kind::Plain:
      break;
  }
  return "";
}

}  // namespace release
