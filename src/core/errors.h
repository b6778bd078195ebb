// The exception types of the whole system.
//
// Library code never exits: it throws one of these and `main` decides what the
// user sees and with which status. Handlers that are meant to catch "any
// failure" catch `SystemError` (never `FatalError`, never `Timeout`, never
// std::bad_alloc).
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace globals {

// An exception that carries the text reported for it. Nothing catches this
// base: each handler names the kinds it means.
class ReportedError : public std::exception {
 public:
  explicit ReportedError(std::string msg) : msg_(std::move(msg)) {}
  const char* what() const noexcept override { return msg_.c_str(); }
  const std::string& message() const noexcept { return msg_; }

 private:
  std::string msg_;
};

// Base of the system's own failures.
class SystemError : public ReportedError {
 public:
  using ReportedError::ReportedError;
};

// A fatal error (`globals::error`): `main` prints "Error: " and the message on
// standard error and ends the run with status 1. It is deliberately not a
// SystemError: a handler of "any failure" (catching SystemError) lets it
// through, so no search or engine can turn a fatal error into an answer.
class FatalError : public ReportedError {
 public:
  using ReportedError::ReportedError;
};

// The general failure: raised by lookups that find nothing and by
// `fwarning`; callers may catch it. Reported as an uncaught exception when it
// reaches `main`.
class Failure : public SystemError {
 public:
  using SystemError::SystemError;
};

// Raised when an operation gets arguments it cannot take (lists of different
// lengths, a division by zero, ...).
class InvalidArgument : public SystemError {
 public:
  using SystemError::SystemError;
};

// A division whose divisor a command's own rewriting (a substitution, a
// fold, a model put in) made the constant 0. `x / 0` has no value, so no
// answer drawn from such a term can be trusted: the driver answers the
// command Unknown and goes on with the next. Like FatalError it is no
// SystemError, so no handler of "any failure" on the way turns it into some
// other answer.
class ZeroDivisor : public ReportedError {
 public:
  using ReportedError::ReportedError;
};

// Early exits that carry a value out of an iteration.
struct EBool {
  bool value;
};
struct EInt {
  int64_t value;
};
struct EFloat {
  double value;
};
struct EStringOpt {
  std::optional<std::string> value;
};

}  // namespace globals

namespace lib {

// A computation ran past its time limit (checked at safe points only).
struct Timeout {};

}  // namespace lib
