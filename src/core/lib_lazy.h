// A value computed on first use and kept: for operands that cost much to
// build (the pairwise part of a heap encoding grows with the square of the
// atoms) but that a caller needs only on some paths.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace lib {

template <typename T>
class lazy {
 public:
  explicit lazy(std::function<T()> make) : make_(std::move(make)) {}
  T& get() {
    if (!value_) value_.emplace(make_());
    return *value_;
  }
  bool made() const { return value_.has_value(); }

 private:
  std::function<T()> make_;
  std::optional<T> value_;
};

}  // namespace lib
