#include "vuvodez/apm/common/metrics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_metrics";
constexpr std::string_view kKeyMark = "____";
constexpr size_t kSortedOnStack = 8;

void append_text(std::string& out, const Value& value) {
  if (value.is_text()) {
    out += value.text();
  } else if (const auto whole = value.integer()) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), *whole).ptr;
    out.append(digits, end);
  } else if (value.is_bool()) {
    out += value.is_true() ? "true" : "false";
  } else {
    out += to_text(value);
  }
}

// Appends `text` with each `from` written as `to`.
void append_replacing(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
    out.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  out.append(text);
}

// Calls `each(key, value)` for every label in ascending key order; an integer key counts by its digits.
template <class Each>
void each_label(const Value& labels, Each each) {
  if (!labels.is_table()) return;
  const size_t count = labels.size();
  if (count > kSortedOnStack) {
    std::vector<std::pair<std::string, Value>> sorted;
    for (const auto& [key, value] : labels.entries()) {
      std::string text;
      append_text(text, key);
      sorted.emplace_back(std::move(text), value);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : sorted) each(std::string_view(key), value);
    return;
  }
  // On the stack, sorted by index: a label set of a few entries costs no allocation.
  std::array<Value, kSortedOnStack> values;
  std::string_view keys[kSortedOnStack];
  char digits[kSortedOnStack][24];  // The text of an integer key.
  size_t order[kSortedOnStack];
  size_t n = 0;
  for (const auto& [key, value] : labels.entries()) {
    values[n] = value;
    if (key.is_text()) {
      keys[n] = key.text();
    } else {
      const auto end = std::to_chars(std::begin(digits[n]), std::end(digits[n]), key.integer_or(0)).ptr;
      keys[n] = std::string_view(digits[n], static_cast<size_t>(end - digits[n]));
    }
    order[n] = n;
    for (size_t i = n; i > 0 && keys[order[i]] < keys[order[i - 1]]; --i) std::swap(order[i], order[i - 1]);
    ++n;
  }
  for (size_t i = 0; i < n; ++i) each(keys[order[i]], values[order[i]]);
}

// The key with "#$#" written "____".
void append_key(std::string& out, std::string_view key) {
  if (key.find(labels_kv_concate_str) == std::string_view::npos) return void(out += key);
  append_replacing(out, key, labels_kv_concate_str, kKeyMark);
}

// The value's text with "|" written "_".
void append_value(std::string& out, const Value& value) {
  if (!value.is_text()) return append_text(out, value);
  const std::string_view text = value.text();
  if (text.find(labels_kvpair_concate_str) == std::string_view::npos) return void(out += text);
  append_replacing(out, text, labels_kvpair_concate_str, "_");
}

// A label as the index reads it: two words of each text (see put_words), which up to 15 bytes stand for the
// text itself; a longer text is also compared byte by byte.
struct alignas(16) LabelWords {
  enum : size_t { kKeyHead, kKeyTail, kValueHead, kValueTail, kWords };
  uint64_t word[kWords];  // Side by side, so that a comparison takes them a vector at a time.
};
constexpr size_t kExactWords = 15;
constexpr size_t kWord = sizeof(uint64_t);

// The word of a text of at most eight bytes as put_words reads it: the bytes in its top bytes, in order.
constexpr uint64_t top_word(std::string_view text) {
  uint64_t word = 0;
  for (size_t at = 0; at < text.size(); ++at)
    word |= uint64_t{static_cast<uint8_t>(text[at])} << 8 * (kWord - text.size() + at);
  return word;
}

// The top `n` bytes of a word, for n up to eight.
constexpr std::array<uint64_t, kWord + 1> kTopBytes = [] {
  std::array<uint64_t, kWord + 1> masks{};
  for (size_t n = 1; n <= kWord; ++n) masks[n] = ~uint64_t{0} << 8 * (kWord - n);
  return masks;
}();
constexpr uint64_t kLongMark = 0xFF;

// A text's two words, read from its last eight bytes (which for a shorter text take the bytes before it,
// masked off; they can be read, see words_of in value.h) and, past eight bytes, its first eight. Up to eight
// bytes the head is the text in its top bytes, zeros below, and the tail its size; past that the head is its
// first eight bytes and the tail its further bytes in its top bytes, zeros below, over a low byte that holds
// the size up to 15 bytes and kLongMark beyond. So the tails of the three kinds differ, and each kind up to
// 15 bytes stands for its text.
[[gnu::always_inline]] inline void put_words(std::string_view text, uint64_t* word) {
  const char* bytes = text.data();
  const size_t size = text.size();
  uint64_t last;
  std::memcpy(&last, bytes + size - kWord, kWord);
  if (size <= kWord) {
    word[0] = last & kTopBytes[size];
    word[1] = size;
    return;
  }
  std::memcpy(&word[0], bytes, kWord);
  const size_t further = size - kWord;
  word[1] = (last & kTopBytes[further < kWord ? further : kWord]) | (size <= kExactWords ? size : kLongMark);
}

// Two words at a time, as a vector register compares them.
using WordPair = uint64_t __attribute__((vector_size(2 * sizeof(uint64_t))));

[[gnu::always_inline]] inline WordPair pair_at(const uint64_t* word) {
  WordPair pair;
  std::memcpy(&pair, __builtin_assume_aligned(word, sizeof pair), sizeof pair);
  return pair;
}

// Zero in both lanes when the words are the same.
[[gnu::always_inline]] inline WordPair lanes_apart(const LabelWords& a, const LabelWords& b) {
  static_assert(LabelWords::kWords == 4);
  return (pair_at(a.word) ^ pair_at(b.word)) | (pair_at(a.word + 2) ^ pair_at(b.word + 2));
}

[[gnu::always_inline]] inline uint64_t words_apart(const LabelWords& a, const LabelWords& b) {
  const WordPair apart = lanes_apart(a, b);
  return apart[0] | apart[1];
}

// The same for any order of the labels: they are summed, and the sum mixed once more (see set_hash). Each
// text's head is turned about, so that a short text's bytes reach the low bits of the product, and its tail
// turned by some bits. The key and the value are joined by a product of odd numbers, so that labels that
// trade values give another sum (by four times the product of the differences of their keys and of their
// values).
[[gnu::always_inline]] inline uint64_t pair_hash(const LabelWords& words) {
  constexpr int kTurn = 29;
  const uint64_t* word = words.word;
  using W = LabelWords;
  const uint64_t key = __builtin_bswap64(word[W::kKeyHead]) ^ std::rotl(word[W::kKeyTail], kTurn);
  const uint64_t value = __builtin_bswap64(word[W::kValueHead]) ^ std::rotl(word[W::kValueTail], kTurn);
  return (2 * key + 1) * (2 * value + 1);
}

// A set's hash from the sum of its pairs': multiplied, so that every bit of the sum reaches the top bits that
// pick a slot, and with the count in the bottom four bits, so that sets of one hash have one count.
constexpr uint64_t kCountBits = 0xF;
static_assert(kSortedOnStack < kCountBits, "a count below that of a free slot");
[[gnu::always_inline]] inline uint64_t set_hash(uint64_t sum, size_t count) {
  constexpr uint64_t kMixC = 0x9E3779B97F4A7C15ull;
  return ((sum * kMixC) & ~kCountBits) | count;
}

// The head of the text of each whole number below kDigitWords (see put_words), with the tail, its size, in
// the low byte, which the head leaves free.
constexpr size_t kDigitWords = 1000;
constexpr uint64_t kSizeByte = 0xFF;
constexpr std::array<uint64_t, kDigitWords> kDigits = [] {
  std::array<uint64_t, kDigitWords> words{};
  for (uint32_t number = 0; number < kDigitWords; ++number) {
    char digits[4] = {};
    size_t size = 0;
    for (uint32_t rest = number; size == 0 || rest > 0; rest /= 10) digits[size++] = '0' + rest % 10;
    std::reverse(digits, digits + size);
    words[number] = top_word(std::string_view(digits, size)) | size;
  }
  return words;
}();
constexpr std::string_view kTrue = "true", kFalse = "false";
constexpr uint64_t kTrueHead = top_word(kTrue), kFalseHead = top_word(kFalse);

// The words of a whole number below kDigitWords, from its entry in kDigits.
[[gnu::always_inline]] inline void put_digits(uint64_t digits, uint64_t* word) {
  word[LabelWords::kValueHead] = digits & ~kSizeByte;
  word[LabelWords::kValueTail] = digits & kSizeByte;
}

// The text that the name writes for a whole number or a boolean, in `digits` where it is none of the
// program's.
std::string_view scalar_text(const Value& value, char (&digits)[24]) {
  if (value.is_bool()) return value.is_true() ? kTrue : kFalse;
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value.integer_or(0)).ptr;
  return {digits, static_cast<size_t>(end - digits)};
}

// The words of a number's text that is not below kDigitWords, out of line; false for one that is not whole.
[[gnu::noinline]] bool read_other_number(const Value& value, uint64_t* word) {
  const std::optional<int64_t> whole = value.integer();
  if (!whole) return false;
  struct {
    uint64_t before = 0;  // The words of a short text read the word before its end.
    char digits[24];
  } room;
  const auto end = std::to_chars(std::begin(room.digits), std::end(room.digits), *whole).ptr;
  put_words(std::string_view(room.digits, static_cast<size_t>(end - room.digits)),
            word + LabelWords::kValueHead);
  return true;
}

// The words of a value that is not a text, as its text would read; false for a value that the name does not
// write as it stands.
[[gnu::always_inline]] inline bool read_scalar(const Value& value, uint64_t* word) {
  using W = LabelWords;
  if (!value.is_number()) {
    const bool flag = value.is_true();
    word[W::kValueHead] = flag ? kTrueHead : kFalseHead;
    word[W::kValueTail] = flag ? kTrue.size() : kFalse.size();
    return value.is_bool();
  }
  const int64_t whole = value.integer_or(-1);  // A whole number that is no code or flag goes further.
  if (static_cast<uint64_t>(whole) >= kDigitWords) return read_other_number(value, word);
  put_digits(kDigits[static_cast<size_t>(whole)], word);  // Codes and flags.
  return true;
}

// A table's labels as the index reads them, in the table's order. Left uninitialised until read: the table
// is built on every lookup.
struct ReadLabels {
  size_t n = 0;
  LabelWords labels[kSortedOnStack];
};

// The set's hash, or kFreeSlot unless every key is a text and every value a text, a whole number or a
// boolean, at most kSortedOnStack of them. Reads each text's words as the table holds them. A key with "#$#"
// or a value with "|" (which the name writes otherwise) is read too: it matches no indexed member, whose
// labels hold neither.
[[gnu::always_inline]] inline uint64_t read_plain(const Value& labels, ReadLabels& out) {
  LabelWords* label = out.labels;
  uint64_t sum = 0;
  const bool plain =
      labels.all_text_entries([&](const Value& key, const Value& value) __attribute__((always_inline)) {
        if (label == std::end(out.labels)) return false;
        uint64_t* word = label->word;
        put_words(key.view(), word + LabelWords::kKeyHead);
        if (value.is_text()) {
          put_words(value.view(), word + LabelWords::kValueHead);
        } else if (!read_scalar(value, word)) {
          return false;
        }
        sum += pair_hash(*label);
        ++label;
        return true;
      });
  out.n = static_cast<size_t>(label - out.labels);
  return plain ? set_hash(sum, out.n) : kFreeSlot;
}

}  // namespace

// Each pair's words and hash, and where it stands in `pairs`.
struct IndexedLabels::Pair {
  LabelWords words;
  uint64_t hash;
  size_t at;
};

IndexedLabels::IndexedLabels(LabelPairs labels, bool as_they_stand)
    : pairs(std::move(labels)), indexed(as_they_stand) {
  read.reserve(pairs.size());
  uint64_t sum = 0;
  for (const auto& [key, value] : pairs) {
    Pair& pair = read.emplace_back();
    // As a lookup reads them: the texts of Values.
    const Value key_text(std::string_view{key}), value_text(std::string_view{value});
    put_words(key_text.view(), pair.words.word + LabelWords::kKeyHead);
    put_words(value_text.view(), pair.words.word + LabelWords::kValueHead);
    pair.hash = pair_hash(pair.words);
    pair.at = read.size() - 1;
    sum += pair.hash;
    has_long_texts = has_long_texts || key.size() > kExactWords || value.size() > kExactWords;
  }
  hash = set_hash(sum, pairs.size());
}

IndexedLabels::~IndexedLabels() = default;

namespace {

// A table's entries in the order read, each the key with its value after it: found again for the rare
// comparisons that need the texts themselves.
struct ReadEntries {
  explicit ReadEntries(const Value& labels) {
    labels.all_text_entries([this](const Value& key, const Value&) {
      entry[n++] = &key;
      return n < kSortedOnStack;
    });
  }
  const Value* entry[kSortedOnStack];
  size_t n = 0;
};

// Whether the texts that the words stand for are the same, for texts longer than their words.
bool same_long_texts(const Value* entry, const IndexedLabels& stored, const IndexedLabels::Pair& pair) {
  const auto& [key, value] = stored.pairs[pair.at];
  if (key.size() > kExactWords && key != entry[0].view()) return false;
  if (value.size() <= kExactWords) return true;
  char digits[24];
  const Value& read = entry[1];
  return value == (read.is_text() ? read.view() : scalar_text(read, digits));
}

// Each label looked for among the stored ones of its pair hash (a rare second of the same hash sends the
// lookup to the name); the stored order then becomes the table's.
bool same_in_any_order(const ReadLabels& labels, const ReadEntries& entries, IndexedLabels& stored) {
  const size_t n = labels.n;
  std::array<IndexedLabels::Pair, kSortedOnStack> found;
  for (size_t i = 0; i < n; ++i) {
    const LabelWords& label = labels.labels[i];
    const uint64_t hash = pair_hash(label);
    size_t at = n;
    for (size_t j = 0; j < n; ++j) at = stored.read[j].hash == hash ? j : at;  // No branch to miss.
    if (at == n) return false;
    const IndexedLabels::Pair& pair = stored.read[at];
    if (words_apart(pair.words, label) != 0 || !same_long_texts(entries.entry[i], stored, pair)) return false;
    found[i] = pair;
  }
  std::copy_n(found.begin(), n, stored.read.begin());
  return true;
}

// Whether the labels are those of the slot, whose words differ from theirs unless `in_words` (read in the
// order of the table last found), when a text is longer than its words or the order is another.
[[gnu::noinline]] bool same_labels_further(const Value& table, const ReadLabels& labels,
                                           const IndexSlot& slot, bool in_words) {
  IndexedLabels& stored = *slot.labels;
  const ReadEntries entries(table);
  bool in_order = in_words;
  for (size_t i = 0; in_order && i < labels.n; ++i)
    in_order = same_long_texts(entries.entry[i], stored, stored.read[i]);
  return in_order || same_in_any_order(labels, entries, stored);
}

// The slot of this hash at or after `at` (which then points to it), or null where a free slot comes first.
[[gnu::always_inline]] inline const IndexSlot* slot_of_hash(const LabelIndex& index, uint64_t hash,
                                                            size_t& at) {
  for (;; at = (at + 1) & index.mask) {
    const IndexSlot& slot = index.slots[at];
    if (slot.hash == hash) return &slot;
    if (!slot.member) return nullptr;
  }
}

// Whether the slot's words, in the order of the table last found, are those read.
[[gnu::always_inline]] inline bool same_words(const IndexSlot& slot, const LabelWords* read, size_t n) {
  WordPair lanes{};
  for (size_t i = 0; i < n; ++i) lanes |= lanes_apart(slot.read[i].words, read[i]);
  return (lanes[0] | lanes[1]) == 0;
}

// The member whose labels are these, found by their hash without building the member's name; null when none
// is, or when the labels are not written as they stand (then only the name finds the member). Keys of plain
// labels are distinct, so equal counts (which equal hashes mean) and every label found make the same set.
// The stored labels are in the order of the table last found: a game builds its tables alike, and then each
// label is the stored one at its place.
[[gnu::noinline]] Metric* find_in_index(const Value& labels, const LabelIndex& index) {
  ReadLabels read;
  const uint64_t hash = read_plain(labels, read);
  if (hash == kFreeSlot) return nullptr;
  for (size_t at = hash >> index.shift;; at = (at + 1) & index.mask) {
    const IndexSlot* slot = slot_of_hash(index, hash, at);
    if (!slot) return nullptr;
    const bool in_words = same_words(*slot, read.labels, read.n);
    if (in_words && !slot->has_long_texts) return slot->member;
    if (same_labels_further(labels, read, *slot, in_words)) return slot->member;
  }
}

// A label as a path reads it, in place: each text's size and the eight bytes that end it, which for a
// shorter text hold bytes before it (see words_of in value.h) that an edge masks off. A value that is a whole
// number or a flag has a size that no text has, and its number in the place of the bytes. Past eight bytes
// the eight that begin a text are compared too, read only then.
struct PathRead {
  uint64_t key_size;
  uint64_t key_last;
  uint64_t value_size;
  uint64_t value_last;
};
constexpr uint64_t kWholeSize = ~uint64_t{0}, kFlagSize = kWholeSize - 1;
// Marks the key size of an edge that compares more than the words that end its texts (see is_edge_of); no key
// is as long.
constexpr uint64_t kBeyondWords = uint64_t{1} << 63;
constexpr uint64_t kNoEdgeSize = kBeyondWords - 1;  // The key size of an edge that no label is.

[[gnu::always_inline]] inline void read_text_in_place(std::string_view text, uint64_t& size, uint64_t& last) {
  size = text.size();
  std::memcpy(&last, text.data() + text.size() - kWord, kWord);
}

// The eight bytes that begin a text longer than eight bytes; 0 for any other value.
[[gnu::always_inline]] inline uint64_t first_word(const Value& value) {
  const std::string_view text = value.view();
  uint64_t first = 0;
  if (text.size() > kWord) std::memcpy(&first, text.data(), kWord);
  return first;
}

// False for a value that no path holds: a number that is not whole, a table, a function. Quick, it reads
// only texts and numbers held as integers, without a call, and false for the rest too.
template <bool kQuick>
[[gnu::always_inline]] inline bool read_path_label(const Value& key, const Value& value, PathRead& read) {
  read_text_in_place(key.view(), read.key_size, read.key_last);
  if (value.is_text()) {
    read_text_in_place(value.view(), read.value_size, read.value_last);
    return true;
  }
  int64_t whole = 0;
  if (!value.holds_integer(whole)) {
    if (kQuick) return false;
    if (value.is_bool()) {
      read.value_size = kFlagSize;
      read.value_last = value.is_true() ? 1 : 0;
      return true;
    }
    const std::optional<int64_t> number = value.integer();  // A whole double.
    if (!number) return false;
    whole = *number;
  }
  read.value_size = kWholeSize;
  read.value_last = static_cast<uint64_t>(whole);
  return true;
}

// The texts that words stand for wholly: up to sixteen bytes, the first and the last eight.
constexpr size_t kWordTexts = 2 * kWord;

// The bytes of the word that ends a text that belong to it: the top ones below eight bytes.
constexpr uint64_t last_mask(uint64_t size) { return size >= kWord ? ~uint64_t{0} : kTopBytes[size]; }

}  // namespace

// A label of a path and the node of the labels met after it: the read of its key and value with the bytes
// that do not belong to them masked off, past eight bytes the words that begin them, and for a text longer
// than its words, both texts.
struct LabelPaths::Edge {
  PathRead read;
  uint64_t key_mask = 0;
  uint64_t value_mask = 0;
  uint64_t key_first = 0;
  uint64_t value_first = 0;
  enum More : uint8_t { kFirsts = 1, kLongTexts = 2 };
  uint8_t more = 0;  // What must be compared beyond `read`.
  Node* next = nullptr;
  std::unique_ptr<std::pair<std::string, std::string>> long_texts;
};

// The labels met after the same ones: the first one met, and the further ones, compared one by one while they
// are few, else found by their hash; and the member of a table whose labels end here. The first edge is the
// node's own, so that a walk goes from an edge to the next one that it compares with one load.
struct LabelPaths::Node {
  // Until the node has one, an edge that no label is: no key has its size.
  Edge first{{kNoEdgeSize, 0, 0, 0}};
  std::vector<Edge> further;
  // Once there are more than kScannedEdges further ones, the places of the first (0) and of further ones (1
  // on) by the top bits of their hashes, in open addressing over a power of two of slots, each a place plus
  // one, 0 for a free one.
  std::vector<uint32_t> hashed;
  int shift = 0;
  Metric* member = nullptr;
};

namespace {

using PathNode = LabelPaths::Node;
using PathEdge = LabelPaths::Edge;

// Edges compared one by one before a node finds them by their hash.
constexpr size_t kScannedEdges = 8;

// The paths of a group that has none. Nothing is ever added to it.
const PathNode kNoPaths;

// The read as its edge holds it, the bytes that do not belong to the texts masked off.
PathRead masked(const PathRead& read) {
  PathRead out = read;
  out.key_last &= last_mask(read.key_size);
  if (read.value_size < kFlagSize) out.value_last &= last_mask(read.value_size);
  return out;
}

size_t hashed_slot(const PathNode& node, const PathRead& read, uint64_t key_first, uint64_t value_first) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  PathRead words = masked(read);
  words.key_size &= ~kBeyondWords;
  uint64_t hash = 0;
  for (const uint64_t word :
       {words.key_size, words.key_last, key_first, words.value_size, words.value_last, value_first}) {
    hash = (std::rotl(hash, 23) ^ word) * kMix;
  }
  return hash >> node.shift;
}

[[gnu::noinline]] bool same_long_texts(const PathEdge& edge, const Value& key, const Value& value) {
  return edge.long_texts->first == key.view() && edge.long_texts->second == value.view();
}

// The same as is_edge_of for an edge whose key size holds kBeyondWords.
template <bool kQuick>
[[gnu::always_inline]] inline bool is_edge_beyond_words(const PathEdge& edge, const PathRead& read,
                                                        const Value& key, const Value& value) {
  const PathRead& held = edge.read;
  if ((read.key_size | kBeyondWords) != held.key_size || read.value_size != held.value_size) return false;
  if ((((read.key_last ^ held.key_last) & edge.key_mask) |
       ((read.value_last ^ held.value_last) & edge.value_mask)) != 0)
    return false;
  if (first_word(key) != edge.key_first || first_word(value) != edge.value_first) return false;
  if ((edge.more & PathEdge::kLongTexts) == 0) return true;
  return !kQuick && same_long_texts(edge, key, value);
}

// Whether the edge is the label read from this key and value: size by size and word by word, then past eight
// bytes the words that begin the texts, and the texts themselves where words do not stand for them. An edge
// that needs more than the words that end its texts holds kBeyondWords in its key size, so that no label
// matches it without the further comparisons. Quick, false for texts longer than their words too, and
// without a call.
template <bool kQuick>
[[gnu::always_inline]] inline bool is_edge_of(const PathEdge& edge, const PathRead& read, const Value& key,
                                              const Value& value) {
  const PathRead& held = edge.read;
  if (read.key_size == held.key_size && read.value_size == held.value_size &&
      (((read.key_last ^ held.key_last) & edge.key_mask) |
       ((read.value_last ^ held.value_last) & edge.value_mask)) == 0) [[likely]]
    return true;
  return (held.key_size & kBeyondWords) != 0 && is_edge_beyond_words<kQuick>(edge, read, key, value);
}

// The edge of a node with `hashed` that expects the label of this key and value, or null.
[[gnu::noinline]] const PathEdge* find_hashed(const PathNode& node, const Value& key, const Value& value);

// The edge of the node that expects the label, read from this key and value, or null. Quick, it leaves the
// texts longer than their words to the walk that is not, and gives null for them too.
template <bool kQuick>
[[gnu::always_inline]] inline const PathEdge* edge_of(const PathNode& node, const PathRead& read,
                                                      const Value& key, const Value& value) {
  if (is_edge_of<kQuick>(node.first, read, key, value)) return &node.first;
  if (!node.hashed.empty()) return find_hashed(node, key, value);
  for (const PathEdge& edge : node.further) {
    if (is_edge_of<kQuick>(edge, read, key, value)) return &edge;
  }
  return nullptr;
}

const PathEdge* find_hashed(const PathNode& node, const Value& key, const Value& value) {
  PathRead read;
  if (!read_path_label<false>(key, value, read)) return nullptr;
  const size_t mask = node.hashed.size() - 1;
  for (size_t at = hashed_slot(node, read, first_word(key), first_word(value)); node.hashed[at] != 0;
       at = (at + 1) & mask) {
    const size_t place = node.hashed[at] - 1;
    const PathEdge& edge = place == 0 ? node.first : node.further[place - 1];
    if (is_edge_of<false>(edge, read, key, value)) return &edge;
  }
  return nullptr;
}

// The member at the end of the path of the labels, confirmed label by label as they are read; null where the
// paths lead to none. Quick, it reads and compares without a call but at a node that hashes its edges, and
// gives null also for what only the walk that is not quick reads: a value that is not held as a text or an
// integer, a text longer than its words.
template <bool kQuick>
[[gnu::always_inline]] inline Metric* follow_path(const Value& labels, const PathNode* node) {
  const bool followed =
      labels.all_text_entries([&](const Value& key, const Value& value) __attribute__((always_inline)) {
        PathRead read;
        if (!read_path_label<kQuick>(key, value, read)) return false;
        const PathEdge* edge = edge_of<kQuick>(*node, read, key, value);
        if (!edge) return false;
        node = edge->next;
        return true;
      });
  return followed ? node->member : nullptr;
}

// Whether the name writes every key as it stands, so that it sorts the labels by the keys that it writes.
bool keys_stand(const Value& labels) {
  return labels.all_entries([](const Value& key, const Value&) {
    return key.view().find(labels_kv_concate_str) == std::string_view::npos;
  });
}

}  // namespace

bool plain_labels(const Value& labels) {
  const auto is_plain = [](const Value& value) {
    return value.is_text() || value.is_number() || value.is_bool();
  };
  return labels.all_entries(
      [&](const Value& key, const Value& value) { return is_plain(key) && is_plain(value); });
}

bool append_label_hash(std::string& out, const Value& labels) {
  if (!plain_labels(labels)) return false;
  bool is_first = true;
  each_label(labels, [&](std::string_view key, const Value& value) {
    if (!is_first) out += labels_kvpair_concate_str;
    is_first = false;
    append_key(out, key);
    out += labels_kv_concate_str;
    append_value(out, value);
  });
  return true;
}

LabelPairs label_pairs_of(const Value& labels) {
  LabelPairs pairs;
  each_label(labels, [&](std::string_view key, const Value& value) {
    auto& [key_text, value_text] = pairs.emplace_back();
    append_key(key_text, key);
    append_value(value_text, value);
  });
  return pairs;
}

std::optional<std::string> hash_labels(const Value& labels) {
  if (!labels.is_table()) return std::nullopt;
  std::string out;
  if (!append_label_hash(out, labels)) return std::nullopt;
  return out;
}

// --- Paths ---

LabelPaths::LabelPaths() : root_(&kNoPaths) {}

LabelPaths::~LabelPaths() = default;

void LabelPaths::clear() {
  nodes_.clear();
  root_ = &kNoPaths;
  edges_ = 0;
}

void LabelPaths::add(const Value& labels, Metric* member, size_t members) {
  // Read whole first, so that labels that no path holds leave nothing behind.
  constexpr size_t kLabelsPerMember = 2 * kSortedOnStack;
  std::array<PathRead, kSortedOnStack> read;
  size_t n = 0;
  const bool plain = labels.all_text_entries([&](const Value& key, const Value& value) {
    return n < read.size() && read_path_label<false>(key, value, read[n++]);
  });
  if (!plain || edges_ + n > kLabelsPerMember * (members + 1)) return;
  if (nodes_.empty()) root_ = nodes_.emplace_back(std::make_unique<Node>()).get();
  Node* node = nodes_.front().get();
  size_t at = 0;
  labels.all_text_entries([&](const Value& key, const Value& value) {
    const PathRead& label = read[at++];
    if (const Edge* found = edge_of<false>(*node, label, key, value)) {
      node = found->next;
      return true;
    }
    const bool is_first = node->first.read.key_size == kNoEdgeSize;
    Edge& edge = is_first ? node->first : node->further.emplace_back();
    edge.read = masked(label);
    edge.key_mask = last_mask(label.key_size);
    edge.value_mask = last_mask(label.value_size);
    edge.key_first = first_word(key);
    edge.value_first = first_word(value);
    const uint64_t value_size = label.value_size < kFlagSize ? label.value_size : 0;
    if (label.key_size > kWord || value_size > kWord) edge.more |= Edge::kFirsts;
    if (label.key_size > kWordTexts || value_size > kWordTexts) {
      edge.more |= Edge::kLongTexts;
      edge.long_texts = std::make_unique<std::pair<std::string, std::string>>(key.view(), value.view());
    }
    if (edge.more != 0) edge.read.key_size |= kBeyondWords;
    edge.next = nodes_.emplace_back(std::make_unique<Node>()).get();
    ++edges_;
    const size_t further = node->further.size();
    if (further > kScannedEdges) {
      // At most half full: all of them into a larger table, or the new one alone.
      const size_t edges = further + 1;
      const bool grows = 2 * edges > node->hashed.size();
      if (grows) {
        const int bits = std::bit_width(2 * edges - 1);
        node->shift = 64 - bits;
        node->hashed.assign(size_t{1} << bits, 0);
      }
      const size_t mask = node->hashed.size() - 1;
      for (size_t place = grows ? 0 : further; place <= further; ++place) {
        const Edge& held = place == 0 ? node->first : node->further[place - 1];
        size_t slot = hashed_slot(*node, held.read, held.key_first, held.value_first);
        while (node->hashed[slot] != 0) slot = (slot + 1) & mask;
        node->hashed[slot] = static_cast<uint32_t>(place + 1);
      }
    }
    node = edge.next;
    return true;
  });
  node->member = member;
}

// --- Metric ---

void Metric::delete_metric() { owner_.release(name_); }

bool Metric::is_verbose_on() const { return owner_.is_verbose_on(); }

std::optional<double> Counter::get() const {
  if (should_purge() || !should_collect()) return std::nullopt;
  return count_;
}

void Counter::clear() {
  if (!clearable_) {
    count_ = 0;
  } else if (count_ == 0) {
    ++nil_count_;
  } else {
    nil_count_ = 0;
    count_ = 0;
  }
}

bool Counter::should_purge() const {
  return count_ == 0 && clearable_ && nil_count_ >= MAX_NIL_COUNT_BEFORE_CLEAR;
}

void Gauge::set_calc_func(Callback function, Value args) {
  calc_func_ = std::move(function);
  calc_args_ = std::move(args);
}

std::optional<double> Gauge::get() const {
  if (!should_collect()) return std::nullopt;
  if (!calc_func_) return value_;
  const Value result = owner_.sdk().use<ApmUtils>().exec(calc_func_, calc_args_)[0];
  if (!result.is_number()) return std::nullopt;
  return result.number_or(0);
}

std::optional<double> Aggregate::get_min() const {
  if (!should_collect()) return std::nullopt;
  return min_;
}

std::optional<double> Aggregate::get_max() const {
  if (!should_collect()) return std::nullopt;
  return max_;
}

std::optional<double> Aggregate::get_avg() const {
  if (!should_collect()) return std::nullopt;
  return count_ == 0 ? 0 : sum_ / count_;
}

std::optional<double> Aggregate::get_count() {
  if (!should_collect()) return std::nullopt;
  if (count_ > 0) nil_count_ = 0;
  return count_;
}

std::optional<AggregateReading> Aggregate::get() {
  if (!should_collect()) return std::nullopt;
  if (count_ == 0) return AggregateReading{};
  nil_count_ = 0;
  return AggregateReading{count_, sum_, min_, max_};
}

void Aggregate::clear() {
  if (count_ == 0) ++nil_count_;
  count_ = sum_ = min_ = max_ = 0;
}

bool Aggregate::should_purge() const {
  return count_ == 0 && clearable_ && nil_count_ >= MAX_NIL_COUNT_BEFORE_CLEAR;
}

// --- Groups ---

template <class M>
bool MetricGroup<M>::refuse_labels(std::string_view operation) {
  owner_.sdk().template use<Log>().error(kTag, operation, "| recv nil labels");
  return false;
}

template <class M>
M* MetricGroup<M>::refuse_label_kinds(std::string_view operation) {
  owner_.sdk().template use<Log>().error(kTag, operation,
                                         "| labels hold a value that is not a text, number or boolean");
  return nullptr;
}

template <class M>
M* MetricGroup<M>::find(const Value& labels) {
  if (!has_labels(labels, "get")) return nullptr;
  scratch_.clear();
  if (!append_label_hash(scratch_, labels)) return refuse_label_kinds("get");
  const auto found = vector_.find(scratch_);
  return found == vector_.end() ? nullptr : found->second.get();
}

template <class M>
void MetricGroup<M>::index(M* member, IndexedLabels& labels) {
  if (!labels.indexed || labels.read.size() > kSortedOnStack) return;  // More are found by the name alone.
  if ((indexed_ + 1) * 2 > index_.size()) return reindex();
  const uint64_t hash = labels.hash;
  size_t at = hash >> view_.shift;
  while (index_[at].member) at = (at + 1) & view_.mask;
  index_[at] = {hash, member, &labels, labels.read.data(), labels.has_long_texts};
  ++indexed_;
}

template <class M>
void MetricGroup<M>::reindex() {
  constexpr size_t kFirstCapacity = 16;
  size_t capacity = kFirstCapacity;
  while (capacity < 2 * (vector_.size() + 1)) capacity *= 2;
  index_.assign(capacity, IndexSlot{});
  view_ = {index_.data(), capacity - 1, 64 - std::countr_zero(capacity)};
  indexed_ = 0;
  for (Known& known : known_) known.member = nullptr;  // A member may be gone.
  for (const auto& [name, member] : vector_) {
    if (const auto pairs = labels_.find(name); pairs != labels_.end()) index(member.get(), pairs->second);
  }
}

template <class M>
size_t MetricGroup<M>::known_slot(const void* identity) const {
  size_t slot = 0;
  while (slot < kKnownTables && known_identities_[slot] != identity) ++slot;
  return slot;
}

template <class M>
[[gnu::noinline]] void MetricGroup<M>::remember(const Value& labels, size_t slot, M* member) {
  if (slot == kKnownTables) {
    slot = next_known_;
    next_known_ = (next_known_ + 1) % kKnownTables;
    known_[slot].table = WeakTable(labels);
    known_identities_[slot] = labels.identity();
  }
  known_[slot].changes = changes_of(labels);
  known_[slot].member = member;
}

template <class M>
M* MetricGroup<M>::get_or_create_metric(const Value& labels) {
  if (!has_labels(labels, "get_or_create_metric")) return nullptr;
  if (skips_ == 0) return find_known(labels);
  Metric* const member = follow_path<true>(labels, paths_.root());
  --skips_;  // After the walk, which reads the labels again without a store between.
  return member ? static_cast<M*>(member) : find_further_or_create(labels);
}

template <class M>
[[gnu::noinline]] M* MetricGroup<M>::find_known(const Value& labels) {
  const size_t slot = known_slot(labels.identity());
  if (slot < kKnownTables) {
    const Known& known = known_[slot];
    if (known.member && known.changes == changes_of(labels)) {
      count_look(true);
      return known.member;
    }
  }
  count_look(false);
  return find_and_remember(labels, slot);
}

template <class M>
void MetricGroup<M>::count_look(bool found) {
  const uint64_t misses = found ? 0 : misses_ + 1;
  const uint64_t next = misses < kMissesBeforeSkipping ? misses
                                                       : (misses + kLookupsBetweenLooks - 1) /
                                                             kLookupsBetweenLooks * kLookupsBetweenLooks;
  skips_ = next - misses;
  misses_ = next;
}

template <class M>
[[gnu::noinline]] M* MetricGroup<M>::find_further_or_create(const Value& labels) {
  M* member = static_cast<M*>(follow_path<false>(labels, paths_.root()));
  if (member) return member;
  member = static_cast<M*>(find_in_index(labels, view_));
  if (!member) member = find_or_create(labels);
  if (member) paths_.add(labels, member, vector_.size());
  return member;
}

template <class M>
[[gnu::noinline]] M* MetricGroup<M>::find_and_remember(const Value& labels, size_t slot) {
  M* member = find_further_or_create(labels);
  if (member) remember(labels, slot, member);
  return member;
}

template <class M>
[[gnu::noinline]] M* MetricGroup<M>::find_or_create(const Value& labels) {
  scratch_.clear();
  if (!append_label_hash(scratch_, labels)) return refuse_label_kinds("get_or_create_metric");
  if (const auto found = vector_.find(scratch_); found != vector_.end()) return found->second.get();
  constexpr MetricType kType = std::is_same_v<M, Counter> ? MetricType::kCounter
                               : std::is_same_v<M, Gauge> ? MetricType::kGauge
                                                          : MetricType::kAggregate;
  std::shared_ptr<Metric> made = owner_.create_metric(scratch_, kType, true);
  if (!made) return nullptr;
  auto member = std::static_pointer_cast<M>(std::move(made));
  M* raw = member.get();
  IndexedLabels& indexed =
      labels_.emplace(scratch_, IndexedLabels(label_pairs_of(labels), keys_stand(labels))).first->second;
  vector_.emplace(scratch_, std::move(member));
  index(raw, indexed);
  return raw;
}

template <class M>
void MetricGroup<M>::delete_member(const Value& labels) {
  if (!has_labels(labels, "delete")) return;
  scratch_.clear();
  if (!append_label_hash(scratch_, labels)) return void(refuse_label_kinds("delete"));
  const auto found = vector_.find(scratch_);
  if (found == vector_.end()) return;
  forget(found);
  reindex();
}

template <class M>
void MetricGroup<M>::forget(typename Members::iterator member) {
  paths_.clear();
  member->second->delete_metric();
  if (const auto pairs = labels_.find(member->first); pairs != labels_.end()) labels_.erase(pairs);
  vector_.erase(member);
}

template <class M>
const LabelPairs& MetricGroup<M>::label_pairs(std::string_view name) const {
  static const LabelPairs kNone;
  const auto found = labels_.find(name);
  return found == labels_.end() ? kNone : found->second.pairs;
}

template <class M>
Value MetricGroup<M>::get_group() {
  const Value out = map();
  for (const auto& [name, member] : vector_) {
    const auto reading = member->get();
    if (!reading) continue;
    if constexpr (std::is_same_v<M, Aggregate>) {
      const Value fields = map({{"count", reading->count}, {"sum", reading->sum}});
      if (reading->min) fields.set("min", *reading->min);
      if (reading->max) fields.set("max", *reading->max);
      out.set(name, fields);
    } else {
      out.set(name, *reading);
    }
  }
  return out;
}

template <class M>
void MetricGroup<M>::clear_members() {
  bool purged = false;
  for (auto it = vector_.begin(); it != vector_.end();) {
    if constexpr (!std::is_same_v<M, Gauge>) it->second->clear();
    const auto next = std::next(it);
    if (it->second->should_purge()) {
      forget(it);
      purged = true;
    }
    it = next;
  }
  if (purged) reindex();
}

template class MetricGroup<Counter>;
template class MetricGroup<Gauge>;
template class MetricGroup<Aggregate>;

std::optional<double> GaugeGroup::set(double value, const Value& labels) {
  Gauge* member = get_or_create_metric(labels);
  if (!member) return std::nullopt;
  return member->set(value);
}

void AggregateGroup::warn_missed_update(double value, const Value& labels) {
  if (owner_.has_warned_missed_update_ || !labels.is_table()) return;
  owner_.has_warned_missed_update_ = true;
  Log& log = owner_.sdk().use<Log>();
  log.warn(kTag, "get_or_create_metric return a nil aggr,update opr is ignored,value:", value);
  log.warn(kTag, labels);
}

// --- The name set ---

bool Metrics::claim(std::string_view name) {
  if (names_.contains(name)) {
    use<Log>().error(kTag, "metric already exists: ", name);
    return false;
  }
  const double cap =
      use<Configurator>().get(CATEGORY_STATS, "max_series_num").number_or(DEFAULT_MAX_SERIES_LIMIT);
  if (static_cast<double>(names_.size()) >= cap) {
    if (exceed_) exceed_->inc();
    return false;
  }
  names_.emplace(name);
  return true;
}

void Metrics::release(std::string_view name) {
  if (const auto found = names_.find(name); found != names_.end()) names_.erase(found);
}

bool Metrics::is_verbose_on() const { return use<Configurator>().get(CATEGORY_STATS, "verbose").is_true(); }

std::shared_ptr<Counter> Metrics::new_counter(std::string_view name, bool clearable, bool verbose) {
  if (!claim(name)) return nullptr;
  return std::make_shared<Counter>(*this, std::string(name), clearable, verbose);
}

std::shared_ptr<Gauge> Metrics::new_gauge(std::string_view name, bool verbose) {
  if (!claim(name)) return nullptr;
  return std::make_shared<Gauge>(*this, std::string(name), verbose);
}

std::shared_ptr<Gauge> Metrics::new_gauge_with_func(std::string_view name, bool verbose, Callback function,
                                                    Value args) {
  std::shared_ptr<Gauge> gauge = new_gauge(name, verbose);
  if (gauge) gauge->set_calc_func(std::move(function), std::move(args));
  return gauge;
}

std::shared_ptr<Aggregate> Metrics::new_aggregate(std::string_view name, bool verbose) {
  if (!claim(name)) return nullptr;
  return std::make_shared<Aggregate>(*this, std::string(name), false, verbose);
}

std::shared_ptr<CounterGroup> Metrics::new_counter_group(std::string_view name) {
  return std::make_shared<CounterGroup>(*this, std::string(name));
}

std::shared_ptr<GaugeGroup> Metrics::new_gauge_group(std::string_view name) {
  return std::make_shared<GaugeGroup>(*this, std::string(name));
}

std::shared_ptr<AggregateGroup> Metrics::new_aggregate_group(std::string_view name) {
  return std::make_shared<AggregateGroup>(*this, std::string(name));
}

std::shared_ptr<Metric> Metrics::create_metric(std::string_view name, MetricType type, bool clearable) {
  if (type == MetricType::kNone || !claim(name)) return nullptr;
  std::string owned(name);
  switch (type) {
    case MetricType::kCounter:
      return std::make_shared<Counter>(*this, std::move(owned), clearable, false);
    case MetricType::kGauge:
      return std::make_shared<Gauge>(*this, std::move(owned), false);
    default:
      return std::make_shared<Aggregate>(*this, std::move(owned), clearable, false);
  }
}

void Metrics::describe(Exports& exports) {
  exports.constant("MAX_NIL_COUNT_BEFORE_CLEAR", MAX_NIL_COUNT_BEFORE_CLEAR);
  exports.constant("DEFAULT_MAX_SERIES_LIMIT", DEFAULT_MAX_SERIES_LIMIT);
  exports.function("get_series_count", [this] { return static_cast<int64_t>(get_series_count()); });
  exports.function("hash_labels", [](const Value& labels) { return Value(hash_labels(labels)); });
}

}  // namespace vuvodez
