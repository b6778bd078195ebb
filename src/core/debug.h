// Diagnostic output: printers gated by the debug, deep-debug and mute
// switches, the result printers that always print, call tracing, and the
// question of interactive mode.
//
// Tracing is off in every ordinary run, so a traced operation costs one flag
// test before its body; everything else lives out of line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lib_time.h"

namespace debug {

// ---- switches ----------------------------------------------------------------
inline bool trace_active = false;  // a matched traced call is running
inline bool debug = false;
inline bool debug_deep = false;
inline bool mute = false;
inline bool trace_by_regex = false;
inline bool trace = false;
inline std::string trace_regex;
inline bool trace_chronological = false;
inline int64_t proc_call_id_counter = 0;
inline std::vector<int64_t> call_stack;

// msg and text joined, with a line break between them when text has one.
std::string format_msg(std::string_view msg, std::string_view text);
bool has_newline(std::string_view s);
double get_time();

// ---- gated printers --------------------------------------------------------------
void print(std::string_view s);
void println(std::string_view s);
void eprint(std::string_view s);
void pprint(std::string_view s);
void dprint(std::string_view s);
void ddprint(std::string_view s);
void sprint(const std::vector<std::string>& ss);
void dsprint(const std::vector<std::string>& ss);

namespace detail {
void print_line(std::string_view s);  // the text, a line break, flushed
void print_raw(std::string_view s);   // the text alone, not flushed
}  // namespace detail

template <class P, class T>
void hprint(std::string_view msg, P&& pr, const T& v) {
  if (mute) return;
  detail::print_line(format_msg("\n!!! " + std::string(msg), pr(v)));
}
template <class P, class T>
void dhprint(std::string_view msg, P&& pr, const T& v) {
  if ((debug || debug_deep) && !mute) hprint(msg, pr, v);
}
template <class P, class T>
void ddhprint(std::string_view msg, P&& pr, const T& v) {
  if (debug_deep && !mute) hprint(msg, pr, v);
}

// ---- result printers (never muted) ---------------------------------------------
void rpprint(std::string_view s);
void rsprint(const std::vector<std::string>& ss);
template <class P, class T>
void rhprint(std::string_view msg, P&& pr, const T& v) {
  detail::print_line("\n" + format_msg(msg, pr(v)));
}

// ---- printers gated by a flag of the caller ---------------------------------------
void fprint(bool flag, std::string_view s);
void fprintln(bool flag, std::string_view s);
template <class P, class T>
void fhprint(bool flag, std::string_view msg, P&& pr, const T& v) {
  if (flag && !mute) detail::print_raw("\n$$$ >> " + format_msg(msg, pr(v)));
}
template <class P, class T>
void fhprintln(bool flag, std::string_view msg, P&& pr, const T& v) {
  if (flag && !mute) detail::print_line("\n$$$ >> " + format_msg(msg, pr(v)));
}

// ---- switched-off variants --------------------------------------------------------
template <class P, class T>
void nhprint(std::string_view, P&&, const T&) {}
inline void ndprint(std::string_view) {}
inline void npprint(std::string_view) {}
inline void nsprint(const std::vector<std::string>&) {}

// ---- interactive question --------------------------------------------------------
// Asks until the answer (trimmed) is one of the options; Failure at the end
// of standard input.
std::string ask_decision(std::string_view question, const std::vector<std::string>& options);

// ---- tracing ------------------------------------------------------------------
int64_t new_proc_call_id();
// "@1@2@3": the open traced calls, oldest first.
std::string pr_call_stack();

// Runs the body, adds its elapsed seconds to every cell; result and seconds.
template <class F>
auto record_time(F&& body, const std::vector<double*>& timers) {
  double start = get_time();
  auto r = body();
  double t = get_time() - start;
  for (double* c : timers) *c += t;
  return std::make_pair(std::move(r), t);
}

// With no timers the time is not measured (0.0).
template <class F>
auto run_proc_record_time(const std::vector<double*>& timers, F&& body) {
  if (timers.empty()) {
    auto r = body();
    return std::make_pair(std::move(r), 0.0);
  }
  return record_time(std::forward<F>(body), timers);
}

struct trace_opts {
  std::vector<double*> timers;  // cells the call's elapsed time is added to
  bool print_time = false;      // print "### Time spent: "
};

namespace detail {
// Whether a traced call of this name prints (trace_by_regex and the filter
// matches the start of the name). Throws Failure when the filter is invalid.
bool trace_matches(std::string_view name);

// Opens a matched call: draws its identifier, pushes it, prints the header and
// the input lines; closes on destruction (restores trace_active, pops).
class traced_call {
 public:
  traced_call(std::string_view name, const std::function<std::string()>& inputs);
  ~traced_call();
  traced_call(const traced_call&) = delete;
  traced_call& operator=(const traced_call&) = delete;
  void finish(const std::string& result, bool print_time, double seconds);

 private:
  std::string header_;
  bool saved_active_;
};
}  // namespace detail

// The common core: `inputs` builds the input lines, `pr_res` prints the result.
template <class F, class PR>
auto trace_core(const trace_opts& opts, std::string_view name,
                const std::function<std::string()>& inputs, PR&& pr_res, F&& body) {
  if (!trace) return body();
  if (!trace_by_regex || !detail::trace_matches(name))
    return run_proc_record_time(opts.timers, body).first;
  detail::traced_call call(name, inputs);
  auto [r, t] = run_proc_record_time(opts.timers, body);
  call.finish(pr_res(r), opts.print_time, t);
  return r;
}

// trace_N: name, one printer per argument, the result printer, the arguments
// and the body. When tracing is off this is one test and the body; without a
// name filter nothing can print, so the body runs straight away too.
template <class P1, class PR, class A1, class F>
auto trace_1(std::string_view name, P1&& p1, PR&& pr, const A1& a1, F&& body) {
  if (!trace || !trace_by_regex) [[likely]]
    return body();
  return trace_core(
      {}, name, [&] { return "=== Input: " + p1(a1); }, pr, body);
}

template <class P1, class P2, class PR, class A1, class A2, class F>
auto trace_2(std::string_view name, P1&& p1, P2&& p2, PR&& pr, const A1& a1, const A2& a2,
             F&& body) {
  if (!trace || !trace_by_regex) [[likely]]
    return body();
  return trace_core(
      {}, name, [&] { return "=== Input 1: " + p1(a1) + "\n=== Input 2: " + p2(a2); }, pr, body);
}

template <class P1, class P2, class P3, class PR, class A1, class A2, class A3, class F>
auto trace_3(std::string_view name, P1&& p1, P2&& p2, P3&& p3, PR&& pr, const A1& a1, const A2& a2,
             const A3& a3, F&& body) {
  if (!trace || !trace_by_regex) [[likely]]
    return body();
  return trace_core(
      {}, name,
      [&] {
        return "=== Input 1: " + p1(a1) + "\n=== Input 2: " + p2(a2) + "\n=== Input 3: " + p3(a3);
      },
      pr, body);
}

template <class P1, class P2, class P3, class P4, class PR, class A1, class A2, class A3, class A4,
          class F>
auto trace_4(std::string_view name, P1&& p1, P2&& p2, P3&& p3, P4&& p4, PR&& pr, const A1& a1,
             const A2& a2, const A3& a3, const A4& a4, F&& body) {
  if (!trace || !trace_by_regex) [[likely]]
    return body();
  return trace_core(
      {}, name,
      [&] {
        return "=== Input 1: " + p1(a1) + "\n=== Input 2: " + p2(a2) + "\n=== Input 3: " + p3(a3) +
               "\n=== Input 4: " + p4(a4);
      },
      pr, body);
}

template <class P1, class P2, class P3, class P4, class P5, class PR, class A1, class A2, class A3,
          class A4, class A5, class F>
auto trace_5(std::string_view name, P1&& p1, P2&& p2, P3&& p3, P4&& p4, P5&& p5, PR&& pr,
             const A1& a1, const A2& a2, const A3& a3, const A4& a4, const A5& a5, F&& body) {
  if (!trace || !trace_by_regex) [[likely]]
    return body();
  return trace_core(
      {}, name,
      [&] {
        return "=== Input 1: " + p1(a1) + "\n=== Input 2: " + p2(a2) + "\n=== Input 3: " + p3(a3) +
               "\n=== Input 4: " + p4(a4) + "\n=== Input 5: " + p5(a5);
      },
      pr, body);
}

template <class P1, class P2, class P3, class P4, class P5, class P6, class PR, class A1, class A2,
          class A3, class A4, class A5, class A6, class F>
auto trace_6(std::string_view name, P1&& p1, P2&& p2, P3&& p3, P4&& p4, P5&& p5, P6&& p6, PR&& pr,
             const A1& a1, const A2& a2, const A3& a3, const A4& a4, const A5& a5, const A6& a6,
             F&& body) {
  if (!trace || !trace_by_regex) [[likely]]
    return body();
  return trace_core(
      {}, name,
      [&] {
        return "=== Input 1: " + p1(a1) + "\n=== Input 2: " + p2(a2) + "\n=== Input 3: " + p3(a3) +
               "\n=== Input 4: " + p4(a4) + "\n=== Input 5: " + p5(a5) + "\n=== Input 6: " + p6(a6);
      },
      pr, body);
}

}  // namespace debug
