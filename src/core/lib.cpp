/*
 * Implements the non-template helpers: bounds of integer lists, ASCII text functions, and printers
 * that turn numbers, lists, ratios, measured values and caught exceptions into text.
 */
#include "core/lib.h"

#include <cstdio>

namespace lib {

int64_t max_ints(const std::vector<int64_t>& l) {
  // An empty list has no bound to return, so it fails instead of dereferencing end().
  if (l.empty()) throw globals::Failure("max_ints: empty list");
  return *std::max_element(l.begin(), l.end());
}

int64_t min_ints(const std::vector<int64_t>& l) {
  if (l.empty()) throw globals::Failure("min_ints: empty list");
  return *std::min_element(l.begin(), l.end());
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string trim(std::string_view s) {
  // Both loops stop once b meets e, so an all-blank or empty input gives the empty string.
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool exists(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}

std::string lowercase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string uppercase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// ---- printing ----------------------------------------------------------------

std::string join_list(const std::vector<std::string>& items, const list_style& st) {
  // Each item after the first is preceded by sep, the indent and the continuation text.
  std::string ind = pr_indent(st.indent);
  std::string cont(st.extra);
  // With an opening bracket and a line-breaking separator, continued lines get obr.size() + 1
  // extra spaces so they line up under the first item. For obr "[", sep ",\n", indent 1 and items
  // a, b: cont is two spaces, body is "a,\n    b", and the result is "  [ a,\n    b ]".
  if (!st.obr.empty() && st.sep.find('\n') != std::string_view::npos)
    cont = std::string(st.obr.size() + 1, ' ') + cont;
  std::string body;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      body += st.sep;
      body += ind;
      body += cont;
    }
    body += items[i];
  }
  // A body spread over several lines gets spaced brackets and a leading indent; a one-line body is
  // wrapped tightly, e.g. "[a, b]".
  if (!st.obr.empty() && body.find('\n') != std::string::npos)
    return ind + std::string(st.obr) + " " + body + " " + std::string(st.cbr);
  return std::string(st.obr) + body + std::string(st.cbr);
}

std::string pr_int(int64_t n) {
  return std::to_string(n);
}

std::string pr_float(double f) {
  char buf[64];
  // Up to 12 significant digits; whole values come out without a point, e.g. 3.0 gives "3".
  std::snprintf(buf, sizeof buf, "%.12g", f);
  std::string s(buf);
  bool only_digits = !s.empty();
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (!((c >= '0' && c <= '9') || (i == 0 && c == '-'))) only_digits = false;
  }
  // A result made only of digits (and a leading minus) gets a point so it reads as a float: "3"
  // becomes "3.". Forms such as "1e+20" or "inf" are left as they are.
  if (only_digits) s += '.';
  return s;
}

std::string pr_bool(bool b) {
  return b ? "true" : "false";
}

std::string pr_space(int64_t n) {
  return n <= 0 ? std::string() : std::string(n, ' ');
}

std::string pr_indent(int64_t n) {
  // Two spaces per level; zero or negative levels give no indent.
  return pr_space(n > 0 ? 2 * n : 0);
}

std::string pr_ints(const std::vector<int64_t>& l) {
  return pr_list_sbrace(pr_int, l);
}
std::string pr_ids(const std::vector<std::string>& l) {
  return pr_list_sbrace([](const std::string& s) { return s; }, l);
}
std::string pr_ss(const std::vector<std::string>& l) {
  return pr_ids(l);
}

std::string pr_exn(std::exception_ptr e) {
  // An empty exception pointer prints as the empty string.
  if (!e) return "";
  try {
    // The handlers are tried in order, so the first type that matches decides the text; other
    // standard exceptions print their what() text.
    std::rethrow_exception(e);
  } catch (const globals::FatalError& x) {
    return "Error(\"" + x.message() + "\")";
  } catch (const globals::Failure& x) {
    return "Failure(\"" + x.message() + "\")";
  } catch (const globals::InvalidArgument& x) {
    return "Invalid_argument(\"" + x.message() + "\")";
  } catch (const globals::SystemError& x) {
    return x.message();
  } catch (const Timeout&) {
    return "Lib.Func.Timeout";
  } catch (const globals::EBool& x) {
    return std::string("Globals.EBool(") + (x.value ? "true" : "false") + ")";
  } catch (const globals::EInt& x) {
    return "Globals.EInt(" + pr_int(x.value) + ")";
  } catch (const globals::EFloat& x) {
    return "Globals.EFloat(" + pr_float(x.value) + ")";
  } catch (const globals::EStringOpt& x) {
    return "Globals.EStringOpt(" + (x.value ? "Some \"" + *x.value + "\"" : "None") + ")";
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::string pr_ratio(const ratio& r) {
  return pr_int(r.first) + "/" + pr_int(r.second);
}

double float_of_ratio(const ratio& r) {
  return static_cast<double>(r.first) / static_cast<double>(r.second);
}

std::string pr_mvalue(const mvalue& v) {
  if (const auto* r = std::get_if<ratio>(&v)) return pr_ratio(*r);
  if (const auto* n = std::get_if<int64_t>(&v)) return pr_int(*n);
  // Any alternative other than a ratio or an integer is printed as the integer list,
  // comma-separated.
  return pr_list(pr_int, std::get<std::vector<int64_t>>(v), {.sep = ","});
}

}  // namespace lib
