#include "vuvodez/core/value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/map_with_room.h"
#include "vuvodez/core/table.h"

namespace vuvodez {
namespace {

using detail::Access;
using detail::Table;
using detail::TextNode;

// A text up to this size follows its node in the same allocation, and gets its std::string only when `text()`
// asks for one; a longer text, or one of eight bytes or more handed over as a std::string, is that string.
constexpr size_t kLongestInlineText = 256;

TextNode* make_text(std::string_view text);

// A text below eight bytes follows its node, as TextWords needs: a string's own room may begin at its bytes.
TextNode* make_text(std::string&& text) {
  if (text.size() < sizeof(uint64_t)) return make_text(std::string_view(text));
  auto* node = new TextNode();
  node->owned = std::move(text);
  node->bytes = node->owned;
  return node;
}

TextNode* make_text(std::string_view text) {
  if (text.size() > kLongestInlineText) return make_text(std::string(text));
  auto* node = new (::operator new(sizeof(TextNode) + text.size())) TextNode();
  char* bytes = reinterpret_cast<char*>(node + 1);
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  node->bytes = {bytes, text.size()};
  return node;
}

// Records name the same few keys again and again: each thread keeps the latest text made for a short key in
// one of a few slots chosen by its bytes, and a new entry with the same key shares it instead of allocating.
class KeyTexts {
 public:
  KeyTexts() = default;
  KeyTexts(const KeyTexts&) = delete;
  KeyTexts& operator=(const KeyTexts&) = delete;
  ~KeyTexts() { gone_ = true; }

  // False once this thread's texts are destroyed. At the end of the process that happens before static
  // objects are destroyed, and their destructors may still make maps.
  static bool usable() { return !gone_; }

  Value text(std::string_view key) {
    if (key.size() > kLongestKey) return Value(key);
    Value& slot = slots_[slot_of(key)];
    if (!slot.is_text() || !same_text(slot.view(), key)) slot = Value(key);
    return slot;
  }

 private:
  static constexpr size_t kSlots = 256;
  static constexpr size_t kLongestKey = 24;

  static size_t slot_of(std::string_view key) {
    constexpr uint64_t kMix = 0x9e3779b97f4a7c15;
    constexpr size_t kWord = sizeof(uint64_t);
    uint64_t hash = key.size() * kMix;
    size_t at = 0;
    for (; at + kWord <= key.size(); at += kWord) {
      uint64_t word;
      std::memcpy(&word, key.data() + at, kWord);
      hash = (hash ^ word) * kMix;
    }
    uint64_t tail = 0;
    if (at < key.size()) std::memcpy(&tail, key.data() + at, key.size() - at);
    hash = (hash ^ tail) * kMix;
    return static_cast<size_t>(hash >> 56) % kSlots;
  }

  static thread_local bool gone_;
  Value slots_[kSlots];
};

thread_local bool KeyTexts::gone_ = false;

Value key_text(std::string_view key) {
  if (!KeyTexts::usable()) return Value(key);
  thread_local KeyTexts texts;
  return texts.text(key);
}

// A NodeBlock starts with the number of its nodes not yet freed, and one for the block while it is built.
struct BlockStart {
  uint32_t shares = 1;
};
constexpr size_t kBlockStart = 8;  // Keeps the nodes aligned.
static_assert(sizeof(BlockStart) <= kBlockStart);

BlockStart& start_of(char* block) { return *std::launder(reinterpret_cast<BlockStart*>(block)); }

// A text in a block is its node, the node's distance from the block's start, one byte, and its bytes: these
// begin at an odd distance from the node, where the bytes of no other text begin (after the node, inside it,
// or in an allocation of their own).
constexpr size_t kBlockTextGap = sizeof(uint32_t) + 1;

size_t block_room(size_t size) {
  constexpr size_t kAlignment = 8;
  return (size + kAlignment - 1) & ~(kAlignment - 1);
}

void release_share(char* block) {
  if (--start_of(block).shares == 0) ::operator delete(block);
}

// Frees a node of its own allocation, or gives back its share of its block.
template <class NodeType>
void free_node(NodeType* node, uint32_t block_offset) {
  node->~NodeType();
  if (block_offset == 0) return ::operator delete(node);
  release_share(reinterpret_cast<char*>(node) - block_offset);
}

void free_text(TextNode* node) {
  const char* after = reinterpret_cast<const char*>(node + 1);
  uint32_t block_offset = 0;
  if (node->bytes.data() == after + kBlockTextGap) std::memcpy(&block_offset, after, sizeof block_offset);
  free_node(node, block_offset);
}

void free_table(Table* table) { free_node(table, table->block_offset); }

const std::string& string_of(TextNode& node) {
  if (node.owned.size() != node.bytes.size()) node.owned.assign(node.bytes);
  return node.owned;
}

const std::string& no_text() {
  static const std::string kEmpty;
  return kEmpty;
}

// The nested tables still to free, last in first out. The first few stand in place, since most records
// nest only a few tables and freeing one should not allocate.
class Orphans {
 public:
  void push(Value&& table) {
    if (in_place_count_ < kInPlace) {
      in_place_[in_place_count_++] = std::move(table);
    } else {
      spilled_.push_back(std::move(table));
    }
  }
  bool empty() const { return in_place_count_ == 0; }  // The place empties only after what spilled.
  // The table pushed last. Those pushed once the place was full come out before those in it.
  Value pop() {
    if (spilled_.empty()) return std::move(in_place_[--in_place_count_]);
    Value last = std::move(spilled_.back());
    spilled_.pop_back();
    return last;
  }

 private:
  static constexpr size_t kInPlace = 8;
  std::array<Value, kInPlace> in_place_;
  size_t in_place_count_ = 0;
  std::vector<Value> spilled_;
};

// Empties a table and frees it, unless a WeakTable that its values hold still names it.
void drop_slots(Table* table) {
  ++table->weak_references;  // Dropping the slots may drop the last WeakTable.
  table->clear();
  if (--table->weak_references == 0) free_table(table);
}

// Frees nested tables from a work list, so that no depth of nesting can overflow the stack.
void destroy(Table* table) {
  const auto is_table = [](const Value& slot) { return slot.is_table(); };
  // Most tables hold no table, and need no work list.
  if (std::none_of(table->slots.begin(), table->slots.end(), is_table)) return drop_slots(table);
  Orphans orphans;
  const auto take_children = [&orphans](Table& parent) {
    for (Value& slot : parent.slots) {
      if (slot.is_table()) orphans.push(std::move(slot));
    }
  };
  take_children(*table);
  drop_slots(table);
  while (!orphans.empty()) {
    const Value orphan = orphans.pop();
    if (Table& child = *Access::table(orphan); child.references == 1) take_children(child);
  }
}

[[noreturn, gnu::cold, gnu::noinline]] void fail_to_index(const Value& value) {
  fail("attempt to index a " + std::string(value.type_name()) + " value");
}

Table& table_to_change(const Value& value) {
  Table* table = Access::table(value);
  if (!table) fail_to_index(value);
  ++table->changes;  // Every change to a table's entries comes through here.
  return *table;
}

// The list index that an integer key from 1 to `last` names.
std::optional<size_t> index_of(const Value& key, size_t last) {
  const int64_t position = key.integer_or(0);
  if (position < 1 || static_cast<uint64_t>(position) > last) return std::nullopt;
  return static_cast<size_t>(position - 1);
}

bool key_precedes(const Value::Entry& a, const Value::Entry& b) {
  if (a.key.is_text() != b.key.is_text()) return b.key.is_text();
  return a.key.is_text() ? a.key.view() < b.key.view() : a.key.integer() < b.key.integer();
}

// Out of line, so that dropping a reference that is not the last costs a decrement and a test.
[[gnu::noinline]] void free_node(detail::Node* node, bool is_text, bool is_table) noexcept {
  if (is_text) {
    free_text(static_cast<TextNode*>(node));
  } else if (is_table) {
    destroy(static_cast<Table*>(node));
  } else {
    delete static_cast<detail::Function*>(node);
  }
}

}  // namespace

namespace detail {

size_t NodeBlock::room_for(std::string_view text) {
  return text.size() > kLongestInlineText ? 0 : block_room(sizeof(TextNode) + kBlockTextGap + text.size());
}

NodeBlock::NodeBlock(size_t text_room, size_t slot_room)
    : start_(static_cast<char*>(::operator new(kBlockStart + text_room + Table::allocation_size(slot_room)))),
      used_(kBlockStart),
      slot_room_(slot_room) {
  new (start_) BlockStart();
}

NodeBlock::~NodeBlock() { release_share(start_); }

Value NodeBlock::table(bool list) {
  auto* table = new (start_ + used_) Table(list, slot_room_);
  table->block_offset = static_cast<uint32_t>(used_);
  used_ += Table::allocation_size(slot_room_);
  ++start_of(start_).shares;
  return Access::adopt_table(table);
}

Value NodeBlock::text(std::string_view text) {
  auto* node = new (start_ + used_) TextNode();
  char* after = reinterpret_cast<char*>(node + 1);
  const auto block_offset = static_cast<uint32_t>(used_);
  std::memcpy(after, &block_offset, sizeof block_offset);
  after[sizeof block_offset] = 0;  // Read with the bytes of a short text (see TextWords).
  char* bytes = after + kBlockTextGap;
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  node->bytes = {bytes, text.size()};
  used_ += room_for(text);
  ++start_of(start_).shares;
  return Access::adopt_text(node);
}

}  // namespace detail

Value::Value(const char* text) : Value(text ? Value(std::string_view(text)) : Value()) {}
Value::Value(std::string_view text) : kind_(Kind::kText), as_{.node = make_text(text)} {}
Value::Value(std::string text) : kind_(Kind::kText), as_{.node = make_text(std::move(text))} {}
Value::Value(const Callback& callback) : Value(callback.self_) {}

Value::Value(std::vector<Value> items) : Value(Access::adopt_table(Table::make(true, items.size()))) {
  detail::Slots& slots = Access::table(*this)->slots;
  for (Value& item : items) slots.push_back(std::move(item));
}

Value::Value(const std::vector<std::string>& texts) : Value(std::vector<Value>(texts.begin(), texts.end())) {}

Value& Value::operator=(const Value& other) & noexcept { return *this = Value(other); }

Value& Value::operator=(Value&& other) & noexcept {
  Value taken(std::move(other));
  std::swap(kind_, taken.kind_);
  std::swap(as_, taken.as_);
  return *this;
}

void Value::release() noexcept {
  if (--as_.node->references == 0) free_node(as_.node, is_text(), is_table());
}

bool Value::is_list() const { return is_table() && Access::table(*this)->is_list; }
bool Value::is_map() const { return is_table() && !Access::table(*this)->is_list; }
bool Value::has_text() const { return !view().empty(); }

std::string_view Value::type_name() const {
  constexpr std::string_view kNames[] = {"nil", "boolean", "number", "number", "string", "table", "function"};
  return kNames[static_cast<size_t>(kind_)];
}

const std::string& Value::text() const {
  return is_text() ? string_of(*static_cast<TextNode*>(as_.node)) : no_text();
}

std::string Value::text_or(std::string_view fallback) const {
  return std::string(is_text() ? view() : fallback);
}

std::optional<double> Value::number() const {
  if (kind_ == Kind::kInteger) return static_cast<double>(as_.integer);
  if (kind_ == Kind::kDouble) return as_.real;
  return std::nullopt;
}

double Value::number_or(double fallback) const { return number().value_or(fallback); }

std::optional<int64_t> Value::whole_number() const {
  constexpr double kLimit = 0x1p63;
  if (kind_ == Kind::kDouble && as_.real >= -kLimit && as_.real < kLimit &&
      std::floor(as_.real) == as_.real) {
    return static_cast<int64_t>(as_.real);
  }
  return std::nullopt;
}

Callback Value::callback() const {
  Callback callback;
  if (is_callback()) callback.self_ = *this;
  return callback;
}

Value Value::or_else(Value fallback) const { return truthy() ? *this : fallback; }
Value Value::or_if_nil(Value fallback) const { return is_nil() ? fallback : *this; }

Value Value::operator[](std::string_view key) const {
  if (!is_map()) return {};
  const Table& table = *Access::table(*this);
  const size_t slot = table.find(key);
  return slot == Table::kMissing ? Value() : table.slots[slot + 1];
}

Value Value::get(const Value& key) const {
  const Table* table = Access::table(*this);
  if (!table) return {};
  if (table->is_list) return at(index_of(key, table->size()).value_or(Table::kMissing));
  const size_t slot = table->find(key);
  return slot == Table::kMissing ? Value() : table->slots[slot + 1];
}

Value Value::at(size_t index) const {
  return is_list() && index < size() ? Access::table(*this)->slots[index] : Value();
}

bool Value::has(std::string_view key) const { return !(*this)[key].is_nil(); }
size_t Value::size() const { return is_table() ? Access::table(*this)->size() : 0; }

Value::Range<Value> Value::items() const { return Range<Value>(*this); }
Value::Range<Value::Entry> Value::entries() const { return Range<Entry>(*this); }

std::vector<Value::Entry> Value::sorted_entries() const {
  std::vector<Entry> sorted;
  for (const Entry& entry : entries()) sorted.push_back(entry);
  std::sort(sorted.begin(), sorted.end(), key_precedes);
  return sorted;
}

bool Value::next(size_t& position, Value& item) const {
  if (is_list()) {
    item = at(position);
    return position++ < size();
  }
  Entry entry;
  const bool found = next(position, entry);
  item = std::move(entry.value);
  return found;
}

bool Value::next(size_t& position, Entry& entry) const {
  const Table* table = Access::table(*this);
  if (!table) return false;
  const size_t width = table->is_list ? 1 : 2;
  while (position < table->slots.size() / width) {
    const size_t slot = width * position++;
    if (table->slots[slot].is_nil()) continue;
    entry = {table->is_list ? Value(position) : table->slots[slot], table->slots[slot + width - 1]};
    return true;
  }
  return false;
}

bool Value::all_entries(void* visit, bool (*call)(void*, const Value&, const Value&)) const {
  const Table* table = Access::table(*this);
  if (!table) return true;
  const detail::Slots& slots = table->slots;
  if (table->is_list) {
    for (size_t at = 0; at < slots.size(); ++at) {
      if (!slots[at].is_nil() && !call(visit, Value(at + 1), slots[at])) return false;
    }
    return true;
  }
  for (size_t at = 0; at + 1 < slots.size(); at += 2) {
    if (!slots[at].is_nil() && !call(visit, slots[at], slots[at + 1])) return false;
  }
  return true;
}

void Value::set(std::string_view key, Value value) const {
  Table& table = table_to_change(*this);
  if (table.is_list) return put(key, std::move(value));
  if (const size_t slot = table.find(key); slot != Table::kMissing) {
    table.assign(slot, std::move(value));
  } else if (!value.is_nil()) {
    table.insert(key_text(key), std::move(value));
  }
}

void Value::put(const Value& key, Value value) const {
  Table& table = table_to_change(*this);
  require(key.is_text() || key.integer().has_value(), "a table key must be a text or an integer");
  if (table.is_list) {
    if (const auto index = index_of(key, table.size())) {
      table.slots[*index] = std::move(value);
      while (!table.slots.empty() && table.slots.back().is_nil()) table.slots.pop_back();
      return;
    }
    if (value.is_nil()) return;
    if (index_of(key, table.size() + 1)) {
      return table.slots.push_back(std::move(value));
    }
    table.turn_into_map();
  }
  if (const size_t slot = table.find(key); slot != Table::kMissing) {
    table.assign(slot, std::move(value));
  } else {
    table.insert(key.is_text() ? key : Value(key.integer()), std::move(value));
  }
}

void Value::put_all(std::initializer_list<Entry> entries) const {
  Table* const table = Access::table(*this);
  if (table && table->put_in_one_walk(entries)) return;
  for (const Entry& entry : entries) put(entry.key, entry.value);
}

void Value::erase(std::string_view key) const { set(key, {}); }

void Value::update(const Value& other) const {
  for (const auto& [key, value] : other.entries()) put(key, value);
}

void Value::push(Value item) const {
  Table& table = table_to_change(*this);
  if (!table.is_list && table.size() == 0) {
    table.clear();
    table.is_list = true;
  }
  if (table.is_list) {
    return table.slots.push_back(std::move(item));
  }
  int64_t position = 1;
  while (table.find(Value(position)) != Table::kMissing) ++position;
  table.insert(position, std::move(item));
}

void Value::clear() const { table_to_change(*this).clear(); }

uint64_t changes_of(const Value& value) {
  const Table* table = Access::table(value);
  return table ? table->changes : 0;
}

void TableStamp::take(const Value& table) {
  Table* taken = Access::table(table);
  table_ = taken ? table : Value();
  held_ = table_.identity();
  counter_ = taken ? &taken->changes : nullptr;
  changes_ = taken ? taken->changes : 0;
}

namespace {

// The keyed write of a field slot, and the slot found again. Out of line, so that the write straight to the
// entry takes no frame of its own.
[[gnu::noinline]] void set_by_key(const Value& table, const Value& value, Value& key, size_t& slot) {
  table.set(key.view(), value);
  const Table* const now = Access::table(table);
  slot = now->is_list ? Table::kMissing : now->find(key.view());
  if (slot != Table::kMissing) key = now->slots[slot];
}

}  // namespace

void FieldSlot::set(const Value& table, const Value& value) {
  Table* const found = Access::table(table);
  if (found && !found->is_list && !value.is_nil() && slot_ < found->slots.size()) {
    const Value& key = found->slots[slot_];
    // A map holds each key once, so the slot that still holds this very key text is the entry's.
    if (key.is_text() && Access::node(key) == Access::node(key_)) {
      ++found->changes;
      found->slots[slot_ + 1] = value;
      return;
    }
  }
  set_by_key(table, value, key_, slot_);
}

Value FieldSlot::get(const Value& table) {
  const Table* const found = Access::table(table);
  if (!found || found->is_list) return {};
  if (slot_ < found->slots.size()) {
    const Value& key = found->slots[slot_];
    if (key.is_text() && Access::node(key) == Access::node(key_)) return found->slots[slot_ + 1];
  }
  slot_ = found->find(key_.view());
  if (slot_ == Table::kMissing) return {};
  key_ = found->slots[slot_];
  return found->slots[slot_ + 1];
}

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return is_number() && other.is_number() && integer() == other.integer();
  switch (kind_) {
    case Kind::kNil:
      return true;
    case Kind::kBool:
    case Kind::kInteger:
      return as_.integer == other.as_.integer;
    case Kind::kDouble:
      return as_.real == other.as_.real;
    case Kind::kText:
      return as_.node == other.as_.node || view() == other.view();
    default:
      return as_.node == other.as_.node;
  }
}

Value map(std::initializer_list<Field> fields) {
  Value result = Access::adopt_table(Table::make(false, 2 * fields.size()));
  Table& table = *Access::table(result);
  // A bit for each key size met, modulo 64: a key of a size not met yet is named by no earlier field.
  constexpr size_t kSizeBits = 64;
  uint64_t sizes_met = 0;
  for (const Field* field = fields.begin(); field != fields.end(); ++field) {
    // A key that no earlier field names is new to the table: it is added without a search.
    const uint64_t size_bit = uint64_t{1} << (field->key.size() % kSizeBits);
    const bool named_before =
        (sizes_met & size_bit) != 0 && std::any_of(fields.begin(), field, [field](const Field& earlier) {
          return earlier.key.size() == field->key.size() && earlier.key == field->key;
        });
    sizes_met |= size_bit;
    if (named_before) {
      result.set(field->key, field->value);
    } else if (!field->value.is_nil()) {
      table.insert(key_text(field->key), field->value);
    }
  }
  return result;
}

Value map_with_room(size_t entries) { return Access::adopt_table(Table::make(false, 2 * entries)); }

Value list(std::initializer_list<Value> items) {
  Value result = Access::adopt_table(Table::make(true, items.size()));
  for (const Value& item : items) Access::table(result)->slots.push_back(item);
  return result;
}

Value table_or_empty(const Value& value) { return value.is_table() ? value : map(); }

WeakTable::WeakTable(const Value& table) : node_(Access::table(table)) {
  if (node_) ++static_cast<Table*>(node_)->weak_references;
}

WeakTable& WeakTable::operator=(WeakTable&& other) noexcept {
  std::swap(node_, other.node_);
  return *this;
}

WeakTable::~WeakTable() {
  auto* table = static_cast<Table*>(node_);
  if (table && --table->weak_references == 0 && table->references == 0) free_table(table);
}

Value WeakTable::lock() const {
  if (!node_ || node_->references == 0) return {};
  ++node_->references;
  return Access::adopt_table(static_cast<Table*>(node_));
}

}  // namespace vuvodez
