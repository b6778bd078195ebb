/*
 * Gives each token kind its printed text and its grammar-error name from one table indexed by the
 * kind's value, and builds the token printers on it. The token filter starts as the identity and
 * changes only through define_filter, which wraps the current transformer, while the keyword hooks
 * do nothing. The module's error type prints its message unchanged.
 */
#include "frontend/syntax/token.h"

#include <array>
#include <ostream>
#include <utility>

namespace token {

namespace {

struct kind_info {
  std::string_view text;
  std::string_view name;
};

// Entry i belongs to the kind whose value is i, so entries must follow the enum's order exactly;
// adding a kind without its entry at the same place shifts every later lookup. The array's size is
// num_kinds, so listing more entries than kinds does not compile.
constexpr std::array<kind_info, num_kinds> infos = {{
    {"false", "FALSE"},
    {"true", "TRUE"},
    {"unknown", "UNKNOWN"},
    {"valid", "VALID"},
    {"invalid", "INVALID"},
    {"checkentail", "CHECKENTAIL"},
    {"checksat", "CHECKSAT"},
    {"processtwo", "PROCESSTWO"},
    {"inferentail", "INFERENTAIL"},
    {"inferrels", "INFERRELS"},
    {"inferlemma", "INFERLEMMA"},
    {"expect", "EXPECT"},
    {"process", "PROCESS"},
    {"weak", "WEAK"},
    {"strong", "STRONG"},
    {"approx", "APPROX"},
    {"indt", "INDT"},
    {"lhs", "LHS"},
    {"rhs", "RHS"},
    {"all", "ALL"},
    {"basic", "BASIC"},
    {"split", "SPLIT"},
    {"combine", "COMBINE"},
    {"convert", "CONVERT"},
    {"int", "INT"},
    {"bool", "BOOL"},
    {"void", "VOID"},
    {"data", "DATA"},
    {"pred", "PRED"},
    {"lemma", "LEMMA"},
    {"emp", "EMP"},
    {"null", "NULL"},
    {"forall", "FORALL"},
    {"exists", "EXISTS"},
    {"max", "MAX"},
    {"min", "MIN"},
    {"abs", "ABS"},
    {"/\\", "METAAND"},
    {"\\/", "METAOR"},
    {"&", "AND"},
    {"&&", "ANDAND"},
    {"|", "OR"},
    {"||", "OROR"},
    {"!", "NOT"},
    {"|-", "DERIVE"},
    {"*", "STAR"},
    {"--*", "WAND"},
    {"?", "QUESTION"},
    {";", "SEMICOLON"},
    {",", "COMMA"},
    {".", "DOT"},
    {"..", "DOTDOT"},
    {":", "COLON"},
    {"::", "COLONCOLON"},
    {"->", "ARROW"},
    {"<", "LT"},
    {">", "GT"},
    {"<=", "LE"},
    {">=", "GE"},
    {"=", "EQ"},
    {"==", "EQEQ"},
    {"!=", "NE"},
    {":=", "COLONEQ"},
    {"+", "PLUS"},
    {"-", "MINUS"},
    {"/", "DIV"},
    {"\\*", "MULT"},
    {"{", "OBRACE"},
    {"}", "CBRACE"},
    {"(", "OPAREN"},
    {")", "CPAREN"},
    {"[", "OSQUARE"},
    {"]", "CSQUARE"},
    {"@P", "AT_P"},
    {"@S", "AT_S"},
    {"@U", "AT_U"},
    {"", "EOF"},
    {"ID", "ID _"},
    {"INT_LITER", "INT_LITER (_, _)"},
    {"STRING_LITER", "STRING_LITER (_, _)"},
}};

}  // namespace

// Looks up the table by the kind's value: kind::SEMICOLON gives ";" here and "SEMICOLON" from
// kind_name.
std::string_view kind_text(kind k) {
  return infos[static_cast<size_t>(k)].text;
}

std::string_view kind_name(kind k) {
  return infos[static_cast<size_t>(k)].name;
}

// Payload tokens print their own text; every other kind prints the table text, so EOF prints ""
// and the table's "ID"-style texts are never used here.
std::string to_string(const token& t) {
  switch (t.k) {
    case kind::ID:
    case kind::INT_LITER:
    case kind::STRING_LITER:
      return t.text;
    default:
      return std::string(kind_text(t.k));
  }
}

std::string extract_string(const token& t) {
  switch (t.k) {
    case kind::ID:
    case kind::INT_LITER:
    case kind::STRING_LITER:
      return t.text;
    default:
      return {};
  }
}

void print(std::ostream& os, const token& t) {
  os << to_string(t);
}

namespace filter {

token_filter mk(keyword_pred is_keyword) {
  // The initial transformer hands the stream back unchanged.
  return token_filter{std::move(is_keyword), [](stream s) { return s; }};
}

stream filter(const token_filter& f, stream s) {
  return f.transform(std::move(s));
}

// g receives the current transformer, so successive calls stack, each new transformer able to wrap
// the ones before it.
void define_filter(token_filter& f, const std::function<transformer(transformer)>& g) {
  f.transform = g(f.transform);
}

// The keywords are the fixed table: none can be added or taken away while
// reading.
void keyword_added(token_filter&, std::string_view) {}
void keyword_removed(token_filter&, std::string_view) {}

}  // namespace filter

namespace error {

std::string to_string(const E& e) {
  return e.message();
}

void print(std::ostream& os, const E& e) {
  os << e.message();
}

}  // namespace error

}  // namespace token
