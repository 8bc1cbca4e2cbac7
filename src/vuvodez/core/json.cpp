#include "vuvodez/core/json.h"

// The reader and the writer scan texts with the vector unit where the target has one.
#if defined(__SSE4_2__)
#define RAPIDJSON_SSE42
#elif defined(__SSE2__)
#define RAPIDJSON_SSE2
#elif defined(__ARM_NEON)
#define RAPIDJSON_NEON
#endif

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "vuvodez/core/table.h"
#include "vuvodez/core/text.h"
#include "vuvodez/core/value_builder.h"

namespace vuvodez::json {
namespace {

// A text parsed where it stands and followed by at least a block of zero bytes, so that a block can be read
// wherever a string in it starts.
struct PaddedText : rapidjson::InsituStringStream {
  using GenericInsituStringStream::GenericInsituStringStream;
};

#if defined(__SSE2__)
constexpr size_t kBlock = 16;

// The bytes of a block that stand out in a JSON text, a bit each: those below the space, the quote and the
// backslash. The writer escapes them, and the reader stops at them.
unsigned escape_marks(__m128i bytes) {
  const __m128i last_control = _mm_set1_epi8(0x1F);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_cmpeq_epi8(_mm_max_epu8(bytes, last_control), last_control),
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))))));
}
#endif

}  // namespace
}  // namespace vuvodez::json

namespace rapidjson {

// The reader works on a copy of the stream, as it does for the stream this one extends, which its numbers
// read in place depend on.
template <>
struct StreamTraits<vuvodez::json::PaddedText> {
  enum { copyOptimization = 1 };
};

// A \u escape of a low surrogate is half of a pair: the reader takes one after a high surrogate, and refuses
// it alone here as it refuses a high one alone, since neither stands for a character that UTF-8 can carry.
template <>
template <>
inline unsigned GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseHex4(vuvodez::json::PaddedText& text,
                                                                       size_t escape_offset) {
  constexpr unsigned kFirstLow = 0xDC00, kLastLow = 0xDFFF;
  constexpr size_t kEscapeSize = 6;  // \uXXXX
  const unsigned code = ParseHex4(static_cast<InsituStringStream&>(text), escape_offset);
  // The second escape of a pair reports the offset of the first, an escape before it.
  const bool stands_alone = text.Tell() == escape_offset + kEscapeSize;
  if (stands_alone && code >= kFirstLow && code <= kLastLow) [[unlikely]] {
    RAPIDJSON_PARSE_ERROR_NORETURN(kParseErrorStringUnicodeSurrogateInvalid, escape_offset);
    return 0;
  }
  return code;
}

#if defined(__SSE2__)

// A compact text, as most are, has no white space between its tokens: a byte above the space is none.
template <>
inline void SkipWhitespace(vuvodez::json::PaddedText& text) {
  if (static_cast<unsigned char>(*text.src_) > ' ') return;
  text.src_ = const_cast<char*>(SkipWhitespace_SIMD(text.src_));
}

// The reader's own scan of a string goes byte by byte up to an aligned block, and again after each escape, of
// which a text that holds quoted texts has one every few bytes. This one reads a block from wherever it
// stands and takes the two-byte escapes itself, as the reader does; at the closing quote, a \u escape, a
// control byte or a fault it stops, and the reader goes on as it would.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(
    vuvodez::json::PaddedText& text, vuvodez::json::PaddedText&) {
  using vuvodez::json::escape_marks, vuvodez::json::kBlock;
  // What each two-byte escape stands for, and 0 for the others.
  static constexpr std::array<char, 256> kUnescaped = [] {
    std::array<char, 256> unescaped{};
    for (const auto& [escape, byte] : std::initializer_list<std::pair<char, char>>{{'"', '"'},
                                                                                   {'\\', '\\'},
                                                                                   {'/', '/'},
                                                                                   {'b', '\b'},
                                                                                   {'f', '\f'},
                                                                                   {'n', '\n'},
                                                                                   {'r', '\r'},
                                                                                   {'t', '\t'}}) {
      unescaped[static_cast<unsigned char>(escape)] = byte;
    }
    return unescaped;
  }();
  // A block's first n bytes are selected by the mask that starts at kLeading + kBlock - n.
  static constexpr std::array<unsigned char, 2 * kBlock> kLeading = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  char* from = text.src_;
  char* to = text.dst_;
  for (;;) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned marks = escape_marks(bytes);
    if (marks == 0) {
      // What this overwrites past `from` has been read.
      if (to != from) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
      from += kBlock;
      to += kBlock;
      continue;
    }
    const auto plain = static_cast<size_t>(__builtin_ctz(marks));
    if (to != from) {
      // Only the plain bytes move, as the rest of the block at `to` may be text still unread.
      const __m128i moved =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLeading.data() + kBlock - plain));
      const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                       _mm_or_si128(_mm_and_si128(moved, bytes), _mm_andnot_si128(moved, kept)));
    }
    from += plain;
    to += plain;
    const char unescaped = kUnescaped[static_cast<unsigned char>(from[1])];
    if (*from != '\\' || unescaped == 0) break;
    *to++ = unescaped;
    from += 2;
  }
  text.src_ = from;
  text.dst_ = to;
}

#endif

}  // namespace rapidjson

namespace vuvodez::json {
namespace {

using rapidjson::SizeType;

// Whether JSON can carry the number: an integer, or a finite double.
bool is_finite(const Value& number) {
  int64_t whole = 0;
  return number.holds_integer(whole) || std::isfinite(number.number_or(0));
}

// Whether a number text that the reader let through may lie beyond the largest double: it has an exponent,
// or at least as many digits as that double has before its point.
bool may_overflow(std::string_view number) {
  constexpr size_t kDigitsOfLargest = 309;
  return number.size() >= kDigitsOfLargest || number.find_first_of("eE") != std::string_view::npos;
}

// The reader's own scan of a number refuses digits and exponents past its bounds for a double, even where the
// value is finite, as in 0e999 or a 1 and 309 zeros before e-10; and it lets some through that are not, as
// 1.8e308 is. So the reader only finds where a number ends (read_number), and its handler judges the value:
// one beyond the largest double is reported as the reader reports its own refusals.
template <class Handler>
class NumberHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
 public:
  bool refused_number() const { return refused_number_; }

 protected:
  bool refuse_number() {
    refused_number_ = true;
    return false;
  }
  bool add_number(detail::ValueBuilder& builder, std::string_view digits) {
    Value number = parse_number(digits);
    if (!is_finite(number)) return refuse_number();
    builder.add(std::move(number));
    return true;
  }

 private:
  bool refused_number_ = false;
};

// The options that every parse takes: texts read where they stand, and numbers handed over as their text.
constexpr unsigned kParseFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;

// How far a number as JSON writes it runs: its size, or how far it gets before it goes wrong, and how.
struct NumberShape {
  size_t size = 0;
  rapidjson::ParseErrorCode fault = rapidjson::kParseErrorNone;
};

// The shape of the number at `start`, in a text that ends in a zero byte.
NumberShape shape_of_number(const char* start) {
  const char* at = start;
  const auto skip_digits = [&at] {
    while (is_digit(*at)) ++at;
  };
  const auto ends = [&](rapidjson::ParseErrorCode fault) {
    return NumberShape{static_cast<size_t>(at - start), fault};
  };
  if (*at == '-') ++at;
  if (*at == '0') {
    ++at;
  } else if (is_digit(*at)) {
    skip_digits();
  } else {
    return ends(rapidjson::kParseErrorValueInvalid);
  }
  if (*at == '.') {
    ++at;
    if (!is_digit(*at)) return ends(rapidjson::kParseErrorNumberMissFraction);
    skip_digits();
  }
  if (*at == 'e' || *at == 'E') {
    ++at;
    if (*at == '+' || *at == '-') ++at;
    if (!is_digit(*at)) return ends(rapidjson::kParseErrorNumberMissExponent);
    skip_digits();
  }
  return ends(rapidjson::kParseErrorNone);
}

struct ParseFault {
  rapidjson::ParseErrorCode code;
  size_t offset;
};

// Hands the number where the reader stands to `handler` as its text and moves past it: a fault where the text
// is no number or the handler refuses it, at the offsets where the reader's own scan reports them.
template <class Handler>
std::optional<ParseFault> read_number(PaddedText& text, Handler& handler) {
  const size_t start = text.Tell();
  const NumberShape number = shape_of_number(text.src_);
  if (number.fault != rapidjson::kParseErrorNone) return ParseFault{number.fault, start + number.size};
  const char* digits = text.src_;
  text.src_ += number.size;
  if (!handler.RawNumber(digits, static_cast<SizeType>(number.size), false)) {
    return ParseFault{rapidjson::kParseErrorTermination, start};
  }
  return std::nullopt;
}

class Decoder : public NumberHandler<Decoder> {
 public:
  explicit Decoder(detail::ValueBuilder& builder) : builder_(builder) {}

  bool Null() { return add({}); }
  bool Bool(bool flag) { return add(flag); }
  bool RawNumber(const char* text, SizeType size, bool) { return add_number(builder_, {text, size}); }
  // The text stays where the reader left it until the end of the parse.
  bool String(const char* text, SizeType size, bool) {
    builder_.add_text({text, size});
    return true;
  }
  bool Key(const char* text, SizeType size, bool) {
    builder_.add_key({text, size});
    return true;
  }
  bool StartObject() { return builder_.open(); }
  bool EndObject(SizeType) { return builder_.close_map(); }
  bool StartArray() { return builder_.open(); }
  bool EndArray(SizeType) {
    builder_.close_list();
    return true;
  }

  Value result() const { return builder_.result(); }

 private:
  bool add(Value value) {
    builder_.add(std::move(value));
    return true;
  }

  detail::ValueBuilder& builder_;
};

// Reads only the named fields of the outermost record into `values`, which are nil: the other fields are
// parsed, but nothing is made of them.
class FieldDecoder : public NumberHandler<FieldDecoder> {
 public:
  FieldDecoder(detail::ValueBuilder& builder, std::span<const std::string_view> names,
               std::span<Value> values)
      : builder_(builder), names_(names), fields_(values) {}

  bool Null() { return skips() || add({}); }
  bool Bool(bool flag) { return skips() || add(flag); }
  bool RawNumber(const char* text, SizeType size, bool) {
    const std::string_view digits(text, size);
    // A number that is dropped is read only when it may not fit, so that the record is refused as a whole.
    if (skips()) return !may_overflow(digits) || is_finite(parse_number(digits)) || refuse_number();
    return add_number(builder_, digits);
  }
  bool String(const char* text, SizeType size, bool) {
    if (!skips()) builder_.add_text({text, size});
    return true;
  }
  bool Key(const char* text, SizeType size, bool) {
    if (depth_ == 1) {
      const auto named = std::find(names_.begin(), names_.end(), std::string_view(text, size));
      skipping_ = named == names_.end();
      if (!skipping_) builder_.add(named - names_.begin());
    } else if (!skipping_) {
      builder_.add_key({text, size});
    }
    return true;
  }
  bool StartObject() { return open(); }
  bool EndObject(SizeType) {
    if (ends_skipped()) return true;
    if (--depth_ > 0) return builder_.close_map();
    builder_.close_fields(fields_);
    has_fields_ = true;
    return true;
  }
  bool StartArray() { return open(); }
  bool EndArray(SizeType) {
    if (ends_skipped()) return true;
    --depth_;
    builder_.close_list();
    return true;
  }

  // Whether the document was a record whose fields were read.
  bool has_fields() const { return has_fields_; }

 private:
  bool add(Value value) {
    builder_.add(std::move(value));
    return true;
  }
  // Whether a scalar is dropped: it is, or lies inside, the value of a field that is not read.
  bool skips() {
    if (!skipping_) return false;
    if (depth_ == 1) skipping_ = false;  // It was the whole value.
    return true;
  }
  // A table that is not read only counts towards the depth.
  bool open() {
    ++depth_;
    return skipping_ ? depth_ <= kMaxDepth : builder_.open();
  }
  // The end of a table inside the value of a field that is not read.
  bool ends_skipped() {
    if (!skipping_) return false;
    if (--depth_ == 1) skipping_ = false;
    return true;
  }

  detail::ValueBuilder& builder_;
  std::span<const std::string_view> names_;
  std::span<Value> fields_;
  int depth_ = 0;
  bool has_fields_ = false;
  bool skipping_ = false;  // Inside the value of a field that is not read.
};

// How far a writer has come through the tables it is in, outermost first, for a guess at its whole length.
class Progress {
 public:
  static constexpr int kLevels = 4;

  void enter(int depth, size_t entries) {
    depth_ = depth;
    if (depth <= kLevels) levels_[depth - 1] = {0, entries};
  }
  void step(int depth, size_t done) {
    if (depth <= kLevels) levels_[depth - 1].done = done;
  }
  void leave(int depth) { depth_ = depth - 1; }

  // The share of the value written, from 0 to 1.
  double share_done() const {
    double share = 0;
    for (int level = std::min(depth_, kLevels) - 1; level >= 0; --level) {
      share =
          (static_cast<double>(levels_[level].done) + share) / static_cast<double>(levels_[level].entries);
    }
    return share;
  }

 private:
  struct Level {
    size_t done = 0;
    size_t entries = 1;
  };
  std::array<Level, kLevels> levels_{};
  int depth_ = 0;
};

// Where the writer puts its text: straight onto the end of a string. It doubles while the text is short; a
// long one grows to what the progress through the value foretells, so that it is copied about once.
class Output {
 public:
  // Whatever `progress` refers to outlives the output.
  Output(std::string& text, size_t first_room, const Progress* progress = nullptr)
      : text_(text), start_(text.size()), used_(start_), progress_(progress) {
    text_.resize(used_ + first_room);
  }

  // Room for `count` more bytes after those written.
  char* reserve(size_t count) {
    if (used_ + count > text_.size()) [[unlikely]]
      grow(count);
    return text_.data() + used_;
  }
  void advance(size_t count) { used_ += count; }
  void put(char c) {
    *reserve(1) = c;
    ++used_;
  }
  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(reserve(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // The last byte written, which a closing bracket replaces when it is a separator.
  char& last() { return text_[used_ - 1]; }
  // Cuts the string to what was written.
  void finish() { text_.resize(used_); }
  // For a text that may be kept: gives back what the growth left over, much as an exact copy would.
  void finish_to_keep() {
    constexpr size_t kSmallWaste = 64;
    finish();
    const size_t waste = text_.capacity() - used_;
    if (waste > kSmallWaste && waste > used_ / 8) text_.shrink_to_fit();
  }

 private:
  [[gnu::noinline]] void grow(size_t count) {
    constexpr size_t kGuessFrom = 64 * 1024;  // Below this, copies cost little and progress says little.
    constexpr double kLeastGrowth = 1.5, kMostGrowth = 64, kSpare = 1.0 / 16;
    const auto now = static_cast<double>(text_.size());
    double size = 2 * now;
    const size_t written = used_ - start_;
    if (const double done = progress_ ? progress_->share_done() : 0; written >= kGuessFrom && done > 0) {
      const double guess = static_cast<double>(start_) + static_cast<double>(written) / done * (1 + kSpare);
      size = std::clamp(guess, kLeastGrowth * now, kMostGrowth * now);
    }
    text_.resize(std::max(static_cast<size_t>(size), used_ + count));
  }

  std::string& text_;
  size_t start_;
  size_t used_;
  const Progress* progress_;
};

// The escape of each byte, 'u' for the \u00XX form and 0 for none: control bytes, the quote and the
// backslash; everything else, invalid UTF-8 included, passes as it stands.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> escapes{};
  for (int byte = 0; byte < 0x20; ++byte) escapes[byte] = 'u';
  escapes['\b'] = 'b';
  escapes['\t'] = 't';
  escapes['\n'] = 'n';
  escapes['\f'] = 'f';
  escapes['\r'] = 'r';
  escapes['"'] = '"';
  escapes['\\'] = '\\';
  return escapes;
}();

constexpr size_t kLongestEscape = 6;
constexpr size_t kLongestNumber = 32;

// Writes the escape of a byte that needs one at `at`, which has room for kLongestEscape; gives its length.
size_t put_escape(unsigned char byte, char* at) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  const char escape = kEscapes[byte];
  at[0] = '\\';
  at[1] = escape;
  if (escape != 'u') return 2;
  at[2] = '0';
  at[3] = '0';
  at[4] = kHexDigits[byte >> 4];
  at[5] = kHexDigits[byte & 0xF];
  return kLongestEscape;
}

#if defined(__SSE2__)
// What a run may write past the bytes that it holds: the rest of its block, or an escape.
constexpr size_t kRunRoom = kBlock + kLongestEscape;

// Copies the `count` bytes at `from`, fewer than kBlock, to `at` when none of them needs an escape; false,
// with nothing written, when one does. Two words that overlap cover the bytes, checked together in a block.
[[gnu::always_inline]] inline bool put_short_plain(char* at, const char* from, size_t count) {
  if (count >= sizeof(uint64_t)) {
    uint64_t first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + count - sizeof last, sizeof last);
    if (escape_marks(_mm_set_epi64x(static_cast<int64_t>(last), static_cast<int64_t>(first))) != 0)
      return false;
    std::memcpy(at, &first, sizeof first);
    std::memcpy(at + count - sizeof last, &last, sizeof last);
  } else if (count >= sizeof(uint32_t)) {
    uint32_t first, last;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + count - sizeof last, sizeof last);
    if (escape_marks(_mm_set_epi32(static_cast<int>(last), static_cast<int>(first), static_cast<int>(last),
                                   static_cast<int>(first))) != 0)
      return false;
    std::memcpy(at, &first, sizeof first);
    std::memcpy(at + count - sizeof last, &last, sizeof last);
  } else if (count != 0) {
    // The first, middle and last bytes are all of them.
    const auto byte = [from](size_t index) { return static_cast<unsigned char>(from[index]); };
    if ((kEscapes[byte(0)] | kEscapes[byte(count / 2)] | kEscapes[byte(count - 1)]) != 0) return false;
    at[0] = from[0];
    at[count / 2] = from[count / 2];
    at[count - 1] = from[count - 1];
  }
  return true;
}

// Writes the first `count` of the kBlock bytes at `from` up to the first that needs an escape, and that one
// with its escape; gives how many of them it wrote.
[[gnu::always_inline]] inline size_t put_run(Output& out, const char* from, size_t count) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.reserve(kBlock)), bytes);
  const auto plain = static_cast<size_t>(__builtin_ctz(escape_marks(bytes) | (~0U << count)));
  if (plain == count) [[likely]] {
    out.advance(count);
    return count;
  }
  out.advance(plain);
  out.advance(put_escape(static_cast<unsigned char>(from[plain]), out.reserve(kLongestEscape)));
  return plain + 1;
}

// The text in quotes with its escapes, but for a short plain one.
[[gnu::noinline]] void put_long_text(Output& out, std::string_view text) {
  out.put('"');
  const char* next = text.data();
  const char* const end = next + text.size();
  while (static_cast<size_t>(end - next) >= kBlock) next += put_run(out, next, kBlock);
  const auto rest = static_cast<size_t>(end - next);
  if (put_short_plain(out.reserve(rest), next, rest)) {
    out.advance(rest);
  } else {
    // The end is read from a copy, as the block past it may not be there.
    std::array<char, 2 * kBlock> tail{};
    std::memcpy(tail.data(), next, rest);
    for (size_t done = 0; done < rest;) done += put_run(out, tail.data() + done, rest - done);
  }
  out.put('"');
}

// Writes a text in quotes with its escapes. Each run of plain bytes is copied as a block, so that a text that
// holds quoted texts costs about a block for each escape. A short plain text, as most keys are, takes the
// few steps written here, where it is called.
[[gnu::always_inline]] inline void put_text(Output& out, std::string_view text) {
  if (text.size() < kBlock) {
    char* const at = out.reserve(text.size() + 2);
    if (put_short_plain(at + 1, text.data(), text.size())) {
      at[0] = '"';
      at[text.size() + 1] = '"';
      out.advance(text.size() + 2);
      return;
    }
  }
  put_long_text(out, text);
}
#else
constexpr size_t kRunRoom = 0;

// How many bytes each byte adds when it is escaped: 1 for the two-byte escapes, 5 for the \u00XX form.
constexpr std::array<unsigned char, 256> kEscapeGrowth = [] {
  std::array<unsigned char, 256> growth{};
  for (size_t byte = 0; byte < growth.size(); ++byte) {
    if (kEscapes[byte] != 0) growth[byte] = kEscapes[byte] == 'u' ? kLongestEscape - 1 : 1;
  }
  return growth;
}();

// Writes `count` bytes from `from` at `at`, each with its escape; gives the end of what was written.
char* put_escaped(const char* from, size_t count, char* at) {
  for (const char* const end = from + count; from != end; ++from) {
    const auto byte = static_cast<unsigned char>(*from);
    if (kEscapes[byte] == 0) {
      *at++ = *from;
    } else {
      at += put_escape(byte, at);
    }
  }
  return at;
}

// Whether no byte of the word needs an escape: none is below 0x20, a quote or a backslash.
template <class Word>
bool is_plain_word(Word word) {
  constexpr Word kOnes = ~Word(0) / 0xFF, kHighs = kOnes * 0x80;
  const auto has_below = [&](Word bytes, unsigned char limit) {
    return (bytes - kOnes * limit) & ~bytes & kHighs;
  };
  return (has_below(word, ' ') | has_below(word ^ (kOnes * '"'), 1) | has_below(word ^ (kOnes * '\\'), 1)) ==
         0;
}

// Copies the `count` bytes at `from` when none needs an escape, through their first and last words, which
// cover them when `count` is at most twice a word; false, with nothing written, when one needs an escape.
template <class Word>
bool put_plain_ends(Output& out, const char* from, size_t count) {
  Word first, last;
  std::memcpy(&first, from, sizeof(Word));
  std::memcpy(&last, from + count - sizeof(Word), sizeof(Word));
  if (!is_plain_word(first) || !is_plain_word(last)) return false;
  char* const at = out.reserve(count);
  std::memcpy(at, &first, sizeof(Word));
  std::memcpy(at + count - sizeof(Word), &last, sizeof(Word));
  out.advance(count);
  return true;
}

// The same for 4 to 15 bytes, which is what a short text, or the end of a long one, has left.
bool put_short_plain(Output& out, const char* from, size_t count) {
  return count >= sizeof(uint64_t) ? put_plain_ends<uint64_t>(out, from, count)
                                   : put_plain_ends<uint32_t>(out, from, count);
}

// Writes a text in quotes with its escapes, a byte at a time where the target has no vector unit.
void put_text(Output& out, std::string_view text) {
  out.put('"');
  const char* next = text.data();
  const char* const end = next + text.size();
  const auto rest = static_cast<size_t>(end - next);
  constexpr size_t kShortest = sizeof(uint32_t), kLongest = 2 * sizeof(uint64_t) - 1;
  if (rest >= kShortest && rest <= kLongest && put_short_plain(out, next, rest)) {
    out.put('"');
    return;
  }
  size_t growth = 0;
  for (const char* byte = next; byte != end; ++byte)
    growth += kEscapeGrowth[static_cast<unsigned char>(*byte)];
  char* const start = out.reserve(rest + growth);
  if (growth == 0) {
    if (rest != 0) std::memcpy(start, next, rest);
    out.advance(rest);
  } else {
    out.advance(static_cast<size_t>(put_escaped(next, rest, start) - start));
  }
  out.put('"');
}
#endif

// Writes a number at `at`, which has room for kLongestNumber; gives its length, or nothing for NaN or an
// infinity, which JSON cannot carry.
std::optional<size_t> put_number(const Value& number, char* at) {
  constexpr int kSignificantDigits = 14;
  std::to_chars_result written{};
  if (const auto whole = number.integer()) {
    written = std::to_chars(at, at + kLongestNumber, *whole);
  } else {
    const double real = number.number_or(0);
    if (!std::isfinite(real)) return std::nullopt;
    written = std::to_chars(at, at + kLongestNumber, real, std::chars_format::general, kSignificantDigits);
  }
  return static_cast<size_t>(written.ptr - at);
}

class Encoder {
 public:
  static constexpr size_t kFirstSize = 256;

  Encoder(std::string& text, EmptyTables empty_tables, size_t first_size = kFirstSize)
      : empty_tables_(empty_tables), out_(text, first_size, &progress_) {}

  // About the size of the fields' text, so that a message is written without growing.
  static size_t size_of(std::initializer_list<Field> fields) {
    constexpr size_t kPunctuation = 6, kOtherValue = 24;
    size_t size = 2;
    for (const Field& field : fields) {
      size += field.key.size() + kPunctuation;
      if (field.value.is_text()) {
        size += field.value.view().size();
      } else if (field.value.is_table()) {
        // A record of short keys and values, as an event's parameters are, with a key or a value a slot;
        // past a few pages the text grows as it is written.
        constexpr size_t kSlot = 16, kMostGuessed = 4096;
        size += std::min(kSlot * detail::Access::table(field.value)->slots.size(), kMostGuessed);
      } else {
        size += kOtherValue;
      }
    }
    return size;
  }

  bool write(const Value& value, int depth = 0) {
    if (value.is_text()) return write_text(value.view());
    if (value.is_number()) return write_number(value);
    if (value.is_table()) return depth < kMaxDepth && write_table(*detail::Access::table(value), depth + 1);
    if (value.is_bool()) return write_raw(value.truthy() ? "true" : "false");
    return value.is_nil() && write_raw("null");
  }

  // The entries of a map in this order, nils left out, without the map, which stands `depth` tables deep.
  bool write_fields(std::initializer_list<Field> fields, int depth = 0) {
    if (depth >= kMaxDepth) return false;
    out_.put('{');
    bool empty = true;
    for (const Field& field : fields) {
      if (field.value.is_nil()) continue;
      empty = false;
      write_text(field.key);
      out_.put(':');
      if (!write(field.value, depth + 1)) return false;
      out_.put(',');
    }
    if (!empty || empty_tables_ != EmptyTables::kAsArrays) return close(empty, '}');
    out_.last() = '[';
    return close(empty, ']');
  }

  Output& output() { return out_; }

 private:
  bool write_raw(std::string_view text) {
    out_.append(text);
    return true;
  }

  [[gnu::always_inline]] bool write_text(std::string_view text) {
    put_text(out_, text);
    return true;
  }

  bool write_number(const Value& number) {
    const std::optional<size_t> written = put_number(number, out_.reserve(kLongestNumber));
    if (written) out_.advance(*written);
    return written.has_value();
  }

  [[gnu::noinline]] bool write_table(const detail::Table& table, int depth) {
    const bool empty = table.size() == 0;
    const bool as_array = empty ? (empty_tables_ == EmptyTables::kAsArrays ||
                                   (table.is_list && empty_tables_ == EmptyTables::kByKind))
                                : table.is_list;
    if (empty) return write_raw(as_array ? "[]" : "{}");
    const size_t width = table.is_list ? 1 : 2;
    progress_.enter(depth, table.slots.size() / width);
    const bool written = as_array ? write_items(table, depth) : write_entries(table, depth);
    progress_.leave(depth);
    return written;
  }

  bool write_items(const detail::Table& table, int depth) {
    out_.put('[');
    for (size_t slot = 0; slot < table.size(); ++slot) {
      progress_.step(depth, slot);
      if (!write(table.slots[slot], depth)) return false;
      out_.put(',');
    }
    return close(false, ']');
  }

  bool write_entries(const detail::Table& table, int depth) {
    out_.put('{');
    for (size_t slot = 0; slot < table.slots.size(); slot += 2) {
      progress_.step(depth, slot / 2);
      const Value& key = table.slots[slot];
      if (key.is_nil()) continue;
      key.is_text() ? write_text(key.view()) : write_text(to_text(key));
      out_.put(':');
      if (!write(table.slots[slot + 1], depth)) return false;
      out_.put(',');
    }
    return close(false, '}');
  }

  // Ends a table: the bracket takes the place of the last separator, or follows the opening one.
  bool close(bool empty, char bracket) {
    if (empty) {
      out_.put(bracket);
    } else {
      out_.last() = bracket;
    }
    return true;
  }

  EmptyTables empty_tables_;
  Progress progress_;
  Output out_;
};

}  // namespace

std::optional<std::string> encode(const Value& value, EmptyTables empty_tables) {
  std::string text;
  Encoder encoder(text, empty_tables);
  if (!encoder.write(value)) return std::nullopt;
  encoder.output().finish_to_keep();
  return text;
}

bool encode_to(std::string& text, const Value& value, EmptyTables empty_tables, int depth) {
  const size_t before = text.size();
  Encoder encoder(text, empty_tables);
  if (!encoder.write(value, depth)) {
    text.resize(before);
    return false;
  }
  encoder.output().finish();
  return true;
}

void append_text(std::string& text, std::string_view bytes) {
  constexpr size_t kQuotes = 2;
  Output out(text, bytes.size() + kQuotes + kRunRoom);
  put_text(out, bytes);
  out.finish();
}

bool append_number(std::string& text, const Value& number) {
  char digits[kLongestNumber];
  const std::optional<size_t> written = put_number(number, digits);
  if (written) text.append(digits, *written);
  return written.has_value();
}

std::optional<std::string> encode_fields(std::initializer_list<Field> fields, EmptyTables empty_tables) {
  std::string text;
  Encoder encoder(text, empty_tables, Encoder::size_of(fields));
  if (!encoder.write_fields(fields)) return std::nullopt;
  encoder.output().finish_to_keep();
  return text;
}

bool encode_fields_to(std::string& text, std::initializer_list<Field> fields, EmptyTables empty_tables,
                      int depth) {
  const size_t before = text.size();
  Encoder encoder(text, empty_tables, Encoder::size_of(fields));
  if (!encoder.write_fields(fields, depth)) {
    text.resize(before);
    return false;
  }
  encoder.output().finish();
  return true;
}

}  // namespace vuvodez::json

namespace rapidjson {

// The reader leaves the numbers of each handler's parse to read_number, so that the handler judges their
// value.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseNumber<vuvodez::json::kParseFlags>(
    vuvodez::json::PaddedText& text, vuvodez::json::Decoder& decoder) {
  if (const auto fault = vuvodez::json::read_number(text, decoder))
    RAPIDJSON_PARSE_ERROR_NORETURN(fault->code, fault->offset);
}

template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseNumber<vuvodez::json::kParseFlags>(
    vuvodez::json::PaddedText& text, vuvodez::json::FieldDecoder& decoder) {
  if (const auto fault = vuvodez::json::read_number(text, decoder))
    RAPIDJSON_PARSE_ERROR_NORETURN(fault->code, fault->offset);
}

}  // namespace rapidjson

namespace vuvodez::json {
namespace {

// The reader scans with the vector unit, so the text ends in this many zero bytes: the first for the reader's
// end and the others for the vector loads that reach past it.
constexpr size_t kVectorBytes = 16;

// The reader's own words, but for its handler's refusal: a number is reported as the reader reports its own,
// so a JSON text is stopped by the handler only where it nests too deep.
std::string reason_of(rapidjson::ParseErrorCode code) {
  if (code == rapidjson::kParseErrorTermination) return concat("Nested deeper than ", kMaxDepth, " tables.");
  return rapidjson::GetParseError_En(code);
}

// Parses the `size` bytes at `text`, which are followed by kVectorBytes zero bytes, where they stand, with
// `decoder`: true for a sound text.
template <class Handler>
bool parse_in_place(Handler& decoder, char* text, size_t size, std::string* error) {
  PaddedText stream(text);
  rapidjson::ParseResult result = rapidjson::Reader().Parse<kParseFlags>(stream, decoder);
  // The reader takes a zero byte for the end of the text.
  if (result && stream.Tell() != size)
    result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
  // The reader stops where the number starts, at the offset of its own refusal.
  if (result.Code() == rapidjson::kParseErrorTermination && decoder.refused_number())
    result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
  if (error) *error = result ? "" : concat(reason_of(result.Code()), " At byte ", result.Offset());
  return !result.IsError();
}

Value parse_in_place(detail::ValueBuilder& builder, char* text, size_t size, std::string* error) {
  Decoder decoder(builder);
  return parse_in_place(decoder, text, size, error) ? decoder.result() : Value();
}

}  // namespace

Value decode(std::string_view text, std::string* error) {
  std::string copy;
  copy.reserve(text.size() + kVectorBytes);
  copy.append(text).append(kVectorBytes, '\0');
  detail::ValueBuilder builder;
  return parse_in_place(builder, copy.data(), text.size(), error);
}

Value decode_in_place(std::string& text, std::string* error) {
  detail::ValueBuilder builder;
  const size_t size = text.size();
  text.append(kVectorBytes, '\0');
  return parse_in_place(builder, text.data(), size, error);
}

Reader::Reader() : builder_(std::make_unique<detail::ValueBuilder>()) {}
Reader::~Reader() = default;

Value Reader::decode_in_place(std::string& text, std::string* error) {
  const size_t size = text.size();
  text.append(kVectorBytes, '\0');
  Value result = parse_in_place(*builder_, text.data(), size, error);
  builder_->reset();
  return result;
}

void Reader::decode_fields_in_place(std::string& text, std::span<const std::string_view> names,
                                    std::span<Value> values, std::string* error) {
  std::fill(values.begin(), values.end(), Value());
  const size_t size = text.size();
  text.append(kVectorBytes, '\0');
  FieldDecoder decoder(*builder_, names, values);
  if (!parse_in_place(decoder, text.data(), size, error) || !decoder.has_fields()) {
    std::fill(values.begin(), values.end(), Value());
  }
  builder_->reset();
}

Value decode_if_text(const Value& value) { return value.is_text() ? decode(value.text()) : value; }

}  // namespace vuvodez::json
