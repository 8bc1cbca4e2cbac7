// Hash tables keyed by Values that hold texts, hashed and compared by their bytes, so that they are searched
// by a view: a key shares the text of the record it comes from, and a search allocates nothing.
#pragma once

#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "vuvodez/core/value.h"

namespace vuvodez {

struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  size_t operator()(const Value& text) const { return (*this)(text.view()); }
};

struct TextKeyEqual {
  using is_transparent = void;
  bool operator()(const Value& a, const Value& b) const { return a.view() == b.view(); }
  bool operator()(const Value& a, std::string_view b) const { return a.view() == b; }
  bool operator()(std::string_view a, const Value& b) const { return a == b.view(); }
};

template <class T>
using TextKeyMap = std::unordered_map<Value, T, TextKeyHash, TextKeyEqual>;
using TextKeySet = std::unordered_set<Value, TextKeyHash, TextKeyEqual>;

}  // namespace vuvodez
