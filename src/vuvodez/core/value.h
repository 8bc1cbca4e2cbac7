// Value: what the host, the backend, a page or the game sends or receives, and records that are shared live.
//
// A Value is nil, a boolean, an integer, a double, a byte string, a list, a map or a callback. Copies are
// cheap: tables (lists and maps) and callbacks are shared by reference and have identity, so `const` protects
// the handle and not the table. Reading never throws. A table that contains itself is never freed.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vuvodez {

class Callback;

namespace detail {
struct Node {
  uint32_t references = 1;
};
// A text's bytes, and the std::string that holds them or that `text()` made of them (see value.cpp).
struct TextNode : Node {
  std::string_view bytes;
  std::string owned;
};
struct Access;
}  // namespace detail

// A text's bytes as two words and its size. Up to eight bytes, `last` holds them in order from its low byte
// up, zeros above, and `first` is 0; from nine to sixteen, `first` and `last` are the first and the last
// eight bytes. So up to sixteen bytes the three stand for the text exactly; a longer text has them too, but
// they stand for it only with the bytes between.
struct TextWords {
  uint64_t first = 0;
  uint64_t last = 0;
  size_t size = 0;
};

namespace detail {
// The words of `size` bytes at `bytes`, with one load up to eight bytes and no branch on their size: the
// eight bytes before `bytes + size` must be readable, as they are for a Value's text (see make_text in
// value.cpp).
[[gnu::always_inline]] inline TextWords words_of(const char* bytes, size_t size) {
  constexpr size_t kWord = sizeof(uint64_t);
  uint64_t first = 0, last = 0;
  std::memcpy(&last, bytes + size - kWord, kWord);
  // Below eight bytes the text is the word's top bytes: two shifts, so that "" shifts by no more than 63.
  const uint64_t short_last = (last >> 8) >> (8 * (kWord - 1 - size) & 63);
  if (size > kWord) std::memcpy(&first, bytes, kWord);
  return {first, size < kWord ? short_last : last, size};
}
}  // namespace detail

class Value {
 public:
  struct Entry;
  template <class Element>
  class Range;

  Value() = default;
  Value(std::nullopt_t) {}
  template <std::same_as<bool> B>
  Value(B flag) : kind_(Kind::kBool), as_{.integer = flag} {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) Value(I number)
      : kind_(Kind::kInteger), as_{.integer = static_cast<int64_t>(number)} {}
  template <std::floating_point F>
  Value(F number) : kind_(Kind::kDouble), as_{.real = static_cast<double>(number)} {}
  Value(const char* text);
  Value(std::string_view text);
  Value(std::string text);
  Value(const Callback& callback);  // An empty callback is nil.
  template <class T>
  Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value()) {}
  Value(std::vector<Value> items);  // A new list.
  Value(const std::vector<std::string>& texts);

  Value(const Value& other) noexcept : kind_(other.kind_), as_(other.as_) {
    if (kind_ >= Kind::kText) ++as_.node->references;
  }
  Value(Value&& other) noexcept : kind_(std::exchange(other.kind_, Kind::kNil)), as_(other.as_) {}
  Value& operator=(const Value& other) & noexcept;
  Value& operator=(Value&& other) & noexcept;
  ~Value() {
    if (kind_ >= Kind::kText) release();
  }

  // --- Kind ---

  bool is_nil() const { return kind_ == Kind::kNil; }
  bool is_bool() const { return kind_ == Kind::kBool; }
  bool is_number() const { return kind_ == Kind::kInteger || kind_ == Kind::kDouble; }
  // Whether the value is held as an integer (a double is not, whole or not), and then that integer, without
  // a call: for a hot path.
  bool holds_integer(int64_t& number) const {
    number = kind_ == Kind::kInteger ? as_.integer : 0;
    return kind_ == Kind::kInteger;
  }
  bool is_text() const { return kind_ == Kind::kText; }
  bool is_table() const { return kind_ == Kind::kTable; }  // The test for "a record": peers write {} or [].
  bool is_list() const;
  bool is_map() const;
  bool is_callback() const { return kind_ == Kind::kCallback; }
  // "nil", "boolean", "number", "string", "table" or "function".
  std::string_view type_name() const;

  // False only for nil and false; 0 and "" are true.
  bool truthy() const { return kind_ != Kind::kNil && !is_false(); }
  bool is_true() const { return kind_ == Kind::kBool && as_.integer != 0; }
  bool is_false() const { return kind_ == Kind::kBool && as_.integer == 0; }
  // A text that is not empty.
  bool has_text() const;

  // --- Scalars: no conversion between texts and numbers (see to_text and to_number in text.h) ---

  // The text, or "" for any other kind. The reference lives as long as any Value holds this text.
  const std::string& text() const;
  // The same bytes without making a std::string of them; they live as long as any Value holds this text.
  std::string_view view() const {
    return is_text() ? static_cast<const detail::TextNode*>(as_.node)->bytes : std::string_view();
  }
  // The text's words (see TextWords), read with two loads; all 0 for any other kind.
  [[gnu::always_inline]] TextWords text_words() const {
    if (!is_text()) return {};
    const std::string_view bytes = static_cast<const detail::TextNode*>(as_.node)->bytes;
    return detail::words_of(bytes.data(), bytes.size());
  }
  std::string text_or(std::string_view fallback) const;
  std::optional<double> number() const;
  double number_or(double fallback) const;
  // An integer, or a double that is a whole number.
  std::optional<int64_t> integer() const {
    return kind_ == Kind::kInteger ? std::optional(as_.integer) : whole_number();
  }
  int64_t integer_or(int64_t fallback) const { return integer().value_or(fallback); }
  // The callback, or an empty one.
  Callback callback() const;

  // This value when it is truthy, else the fallback.
  Value or_else(Value fallback) const;
  // This value when it is not nil (false counts as present), else the fallback.
  Value or_if_nil(Value fallback) const;

  // --- Reading tables: anything missing, and anything of a non-table, is nil ---

  Value operator[](std::string_view key) const;
  // By text or integer key. A list answers to the keys 1, 2, ...
  Value get(const Value& key) const;
  // The list item at a position counted from 0.
  Value at(size_t index) const;
  bool has(std::string_view key) const;
  // The number of list items or map entries; 0 for a non-table.
  size_t size() const;
  bool empty() const { return size() == 0; }

  // The items of a list, or the values of a map, in order. The table may be changed during the walk.
  Range<Value> items() const;
  // The entries of a map in insertion order; a list gives its present items under the keys 1, 2, ...
  Range<Entry> entries() const;
  // The entries by ascending key (integers before texts), for output that must not depend on insertion order.
  std::vector<Entry> sorted_entries() const;
  // Calls `visit(key, value)` for the entries in the order of `entries()` while it returns true, without
  // copying them, for a hot path; false when a call returned false. `visit` must not change the table.
  template <class Visit>
  bool all_entries(Visit&& visit) const {
    using Visitor = std::remove_reference_t<Visit>;
    void* visitor = const_cast<void*>(static_cast<const void*>(&visit));
    return all_entries(visitor, [](void* self, const Value& key, const Value& value) -> bool {
      return (*static_cast<Visitor*>(self))(key, value);
    });
  }

  // The same for a map whose keys are texts, walked inline, for the smallest cost an entry: each key given is
  // a text; false also at the first key that is not a text, so for a list that has items.
  template <class Visit>
  [[gnu::always_inline]] bool all_text_entries(Visit&& visit) const {
    const Value* begin = nullptr;
    const Value* end = nullptr;
    if (!map_slots(begin, end)) return false;
    for (const Value *slot = begin, *last = end; slot != last; slot += 2) {
      if (slot->is_nil()) continue;  // An erased entry.
      if (!slot->is_text() || !visit(*slot, slot[1])) return false;
    }
    return true;
  }

  // --- Changing tables: an Error for a non-table ---

  // Storing nil erases. A list turns into a map when it is given a key that is not one of its positions.
  void set(std::string_view key, Value value) const;
  void put(const Value& key, Value value) const;  // By text or integer key.
  // The same as `put(key, value)` for each entry in turn; a small map is walked once for all of them.
  void put_all(std::initializer_list<Entry> entries) const;
  void erase(std::string_view key) const;
  // Sets every entry of `other` (one level, shared). A non-table `other` adds nothing.
  void update(const Value& other) const;
  // Appends to a list, nil included. An empty map turns into a list.
  void push(Value item) const;
  void clear() const;

  // The same address for every Value that shares this table or callback; null for other kinds.
  const void* identity() const { return kind_ >= Kind::kTable ? as_.node : nullptr; }

  // Scalars by content (1 equals 1.0, but not "1"); tables and callbacks by identity.
  bool operator==(const Value& other) const;
  template <std::convertible_to<std::string_view> T>
  bool operator==(const T& other) const {
    return is_text() && view() == std::string_view(other);
  }

 private:
  friend detail::Access;
  enum class Kind : uint8_t { kNil, kBool, kInteger, kDouble, kText, kTable, kCallback };

  void release() noexcept;
  std::optional<int64_t> whole_number() const;
  // Reads the first element at or after `position` and moves past it; false at the end.
  bool next(size_t& position, Value& item) const;
  bool next(size_t& position, Entry& entry) const;
  bool all_entries(void* visit, bool (*call)(void*, const Value&, const Value&)) const;
  // A map's key and value slots side by side, none for a non-table; false for a list that has items. Inline,
  // for the hot walk.
  bool map_slots(const Value*& begin, const Value*& end) const;

  Kind kind_ = Kind::kNil;
  union {
    int64_t integer;
    double real;
    detail::Node* node;
  } as_{};
};

struct Value::Entry {
  Value key;
  Value value;
};

namespace detail {
// The values of a table in order. They sit in room that the table's own allocation holds for them, while they
// fit, and in an allocation of their own once they outgrow it, so that a table made at its final size is one
// allocation. A table without room starts with no slots at all.
class Slots {
 public:
  Slots(Value* room, uint32_t room_size)
      : data_(room), capacity_(room_size), room_(room), room_size_(room_size) {}
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  ~Slots();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  Value* data() { return data_; }
  const Value* data() const { return data_; }
  Value* begin() { return data_; }
  Value* end() { return data_ + size_; }
  const Value* begin() const { return data_; }
  const Value* end() const { return data_ + size_; }
  Value& operator[](size_t at) { return data_[at]; }
  const Value& operator[](size_t at) const { return data_[at]; }
  Value& back() { return data_[size_ - 1]; }

  void push_back(Value value) {
    if (size_ == capacity_) grow(size_ + 1);
    new (data_ + size_) Value(std::move(value));
    ++size_;
  }
  void pop_back() { data_[--size_].~Value(); }
  void reserve(size_t capacity) {
    if (capacity > capacity_) grow(capacity);
  }
  // Removes the nil values, keeping the others in order.
  void remove_nils();
  // Leaves no slots, then destroys the values that they held, so that what their destructors do meets an
  // empty table.
  void clear();

 private:
  void grow(size_t needed);

  Value* data_;
  uint32_t size_ = 0;
  uint32_t capacity_;
  Value* const room_;
  const uint32_t room_size_;
  // While a clear destroys the values that the room holds.
  bool dropping_room_ = false;
};

// What inline readers of a table see of its storage (see table.h).
struct TableSlots : Node {
  TableSlots(bool list, Value* room, uint32_t room_size) : is_list(list), slots(room, room_size) {}
  bool is_list;
  Slots slots;
};
}  // namespace detail

inline bool Value::map_slots(const Value*& begin, const Value*& end) const {
  if (!is_table()) return true;
  const auto& table = *static_cast<const detail::TableSlots*>(as_.node);
  if (table.is_list) return table.slots.empty();
  begin = table.slots.data();
  end = begin + table.slots.size();
  return true;
}

// One pass over a table, which it keeps alive.
template <class Element>
class Value::Range {
 public:
  struct End {};
  struct Iterator {
    const Element& operator*() const { return range->current_; }
    void operator++() { range->advance(); }
    bool operator==(End) const { return range->done_; }
    Range* range;
  };

  explicit Range(Value table) : table_(std::move(table)) {}
  Iterator begin() {
    advance();
    return {this};
  }
  End end() const { return {}; }

 private:
  void advance() { done_ = !table_.next(position_, current_); }

  Value table_;
  Element current_;
  size_t position_ = 0;
  bool done_ = false;
};

struct Field {
  std::string_view key;
  Value value;
};

// A new map; fields whose value is nil are left out. An empty one is written {}.
Value map(std::initializer_list<Field> fields = {});
// A new list. An empty one is written [].
Value list(std::initializer_list<Value> items = {});
// The value itself when it is a table, else a new empty map: for optional records and undecodable replies.
Value table_or_empty(const Value& value);

// Refers to a table without keeping it alive.
class WeakTable {
 public:
  WeakTable() = default;
  explicit WeakTable(const Value& table);
  WeakTable(WeakTable&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  WeakTable& operator=(WeakTable&& other) noexcept;
  ~WeakTable();

  // The table, or nil once nothing else holds it.
  Value lock() const;

 private:
  detail::Node* node_ = nullptr;
};

// One entry of a map, found by its key once: a read or a write through it goes straight to the entry's value
// while the entry is where it was found, and is the keyed lookup or `set` otherwise (a nil value, a list, a
// missing key, an entry that was erased or moved, another table). Either way the table counts the change.
class FieldSlot {
 public:
  explicit FieldSlot(std::string_view key) : key_(key) {}

  // The same as `table.set(key, value)`.
  void set(const Value& table, const Value& value);
  // The same as `table[key]`.
  Value get(const Value& table);

 private:
  // The key's text; once found, the very text that the table holds as the key.
  Value key_;
  size_t slot_ = SIZE_MAX;
};

// No recursion over outside data goes deeper than this.
inline constexpr int kMaxDepth = 200;

}  // namespace vuvodez
