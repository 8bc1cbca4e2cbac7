#include "vuvodez/core/value_builder.h"

#include <utility>

#include "vuvodez/core/table.h"

namespace vuvodez::detail {

ValueBuilder::ValueBuilder(Keys keys) {
  constexpr size_t kUsualWidth = 32, kUsualDepth = 8;
  stack_.reserve(kUsualWidth);
  starts_.reserve(kUsualDepth);
  if (keys == Keys::kShared) recent_keys_.emplace();
}

void ValueBuilder::reset() {
  // A very wide document leaves no room that the next ones would keep.
  constexpr size_t kKeptWidth = 1024;
  stack_.clear();
  texts_.clear();
  starts_.clear();
  if (stack_.capacity() > kKeptWidth) std::vector<Value>().swap(stack_);
}

namespace {

// The text in `places` that equals `text`, made there when none does. Each text has two places, so that two
// texts that meet in a place still both stay: the one used last sits in the first. The place comes from a
// few bytes, which tell the usual texts apart.
template <size_t N>
const Value& recent_text(std::array<Value, N>& places, std::string_view text) {
  size_t hash = text.size();
  if (!text.empty()) {
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    hash = ((hash * 31 + byte(0)) * 31 + byte(text.size() / 2)) * 31 + byte(text.size() - 1);
  }
  Value* const pair = &places[2 * (hash % (N / 2))];
  if (!is_text_of(pair[0], text)) {
    std::swap(pair[0], pair[1]);
    if (!is_text_of(pair[0], text)) pair[0] = text;
  }
  return pair[0];
}

}  // namespace

void ValueBuilder::add_key(std::string_view key) {
  if (!recent_keys_) return add(key);
  stack_.push_back(recent_text(recent_keys_->keys, key));
}

bool ValueBuilder::open() {
  starts_.push_back(stack_.size());
  return starts_.size() <= kMaxDepth;
}

Value ValueBuilder::result() const {
  if (stack_.size() != 1) return {};
  return texts_.empty() ? stack_.front() : Value(texts_.front().bytes);
}

Value ValueBuilder::new_table(size_t first, bool list) {
  size_t waiting = 0, room = 0;
  for (auto text = texts_.rbegin(); text != texts_.rend() && text->place >= first; ++text) {
    ++waiting;
    room += NodeBlock::room_for(text->bytes);
  }
  const size_t slots = stack_.size() - first;
  if (waiting == 0) return Access::adopt_table(Table::make(list, slots));
  NodeBlock block(room, slots);
  for (auto text = texts_.end() - static_cast<ptrdiff_t>(waiting); text != texts_.end(); ++text) {
    stack_[text->place] =
        NodeBlock::room_for(text->bytes) != 0 ? block.text(text->bytes) : Value(text->bytes);
  }
  texts_.resize(texts_.size() - waiting);
  return block.table(list);
}

void ValueBuilder::close_list() {
  const size_t first = starts_.back();
  starts_.pop_back();
  Value items = new_table(first, true);
  Slots& slots = Access::table(items)->slots;
  for (size_t at = first; at < stack_.size(); ++at) slots.push_back(std::move(stack_[at]));
  stack_.resize(first);
  stack_.push_back(std::move(items));
}

bool ValueBuilder::close_map() {
  const size_t first = starts_.back();
  starts_.pop_back();
  Value record = new_table(first, false);
  Table& table = *Access::table(record);
  for (size_t i = first; i + 1 < stack_.size(); i += 2) {
    Value& key = stack_[i];
    if (!key.is_text()) key = key.integer();
    if (key.is_nil()) return false;
    if (const size_t slot = table.find(key); slot != Table::kMissing) {
      table.assign(slot, std::move(stack_[i + 1]));
    } else {
      table.insert(std::move(key), std::move(stack_[i + 1]));
    }
  }
  stack_.resize(first);
  stack_.push_back(std::move(record));
  return true;
}

// The fields that one reader decodes again and again, such as a message's name or kind, often hold the same
// short texts: those share the texts of the recent ones.
Value ValueBuilder::field_text(std::string_view text) {
  constexpr size_t kLongestShared = 32;
  if (!recent_keys_ || text.size() > kLongestShared) return Value(text);
  return recent_text(recent_keys_->fields, text);
}

void ValueBuilder::close_fields(std::span<Value> fields) {
  const size_t first = starts_.back();
  starts_.pop_back();
  for (const WaitingText& text : texts_) {
    if (text.place >= first && stack_[text.place - 1].integer_or(-1) >= 0)
      stack_[text.place] = field_text(text.bytes);
  }
  std::erase_if(texts_, [first](const WaitingText& text) { return text.place >= first; });
  for (size_t i = first; i + 1 < stack_.size(); i += 2) {
    const int64_t field = stack_[i].integer_or(-1);
    if (field >= 0) fields[static_cast<size_t>(field)] = std::move(stack_[i + 1]);
  }
  stack_.resize(first);
}

}  // namespace vuvodez::detail
