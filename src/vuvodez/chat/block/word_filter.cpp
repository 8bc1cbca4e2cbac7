/*
 * Finds and masks listed words in chat text and keeps the word list current while a player is
 * logged in. KeywordMatcher decodes UTF-8 to code points, ignores whitespace and walks a WordTrie,
 * which init picks once: the host's if it offers one, else the one built here. A login starts a
 * chain of timed refreshes that ask for the list's id, then take the list from a local file or the
 * server, and load_words rebuilds the trie from it. Logout and exit stop the chain. The matcher
 * does not exist before init.
 */
#include "vuvodez/chat/block/word_filter.h"

#include <algorithm>
#include <map>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "block#block";
constexpr std::string_view kCacheSuffix = "_swc";
constexpr char kDefaultMask = '*';
constexpr int kHttpOk = 200;

// ASCII whitespace only: a wide space such as U+3000 counts as a letter, so it interrupts a word.
bool is_blank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr char32_t kSurrogatesFirst = 0xD800, kSurrogatesLast = 0xDFFF, kLastCodePoint = 0x10FFFF;

// The least code point that needs a sequence of each length: a smaller one in it is an overlong form.
constexpr char32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

// Continuation bytes have the form 10xxxxxx. Counting the bytes that are not of this form gives
// the number of letters, which load_words uses.
bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Code points of a UTF-8 text; an Error for a malformed one, an overlong form, a surrogate or a point beyond
// the last.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // The high bits of the lead byte give the sequence length. A stray continuation byte (0x80 to
    // 0xBF) or a lead of 0xF8 and above matches no pattern and gives 0.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // Rejecting length 0 keeps the loop from standing still, and the bound keeps the reads below
    // inside the text.
    if (length == 0 || i + length > text.size()) throw Error("text is not UTF-8");
    // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC the point starts as 2, becomes 0x82 and ends as 0x20AC.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if (!is_continuation(next)) throw Error("text is not UTF-8");
      point = (point << 6) | (next & 0x3F);
    }
    // C0 AF would decode to 0x2F, which is below 0x80, the least point for two bytes, and is
    // refused; F4 90 80 80 gives 0x110000 and is beyond the last point.
    if (point < kLeastOfLength[length] || (point >= kSurrogatesFirst && point <= kSurrogatesLast) ||
        point > kLastCodePoint) {
      throw Error("text is not UTF-8");
    }
    out.push_back(point);
    i += length;
  }
  return out;
}

// The reverse of decode, without checks of its own: it relies on being given points that decode
// accepted or a one-byte mask.
void encode(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// The SDK's own trie: nodes in a vector, children by code point.
class ScriptTrie final : public WordTrie {
 public:
  // Creates the root at index 0, which the other methods take for granted.
  ScriptTrie() { clean(); }
  Value root() override { return 0; }
  // A node travels as its index in nodes_. Anything that is not an integer is read as index 0, the
  // root, so a walk has to stop at a nil child instead of passing it on.
  Value child(const Value& node, char32_t code_point) override {
    const auto& children = nodes_[static_cast<size_t>(node.integer_or(0))].children;
    const auto found = children.find(code_point);
    return found == children.end() ? Value() : Value(static_cast<int64_t>(found->second));
  }
  bool is_end(const Value& node) override { return nodes_[static_cast<size_t>(node.integer_or(0))].end; }
  void insert(const std::vector<char32_t>& word) override {
    size_t node = 0;
    for (const char32_t letter : word) {
      const auto found = nodes_[node].children.find(letter);
      if (found != nodes_[node].children.end()) {
        node = found->second;
        continue;
      }
      // Growing the vector may move its nodes, so the parent is looked up again by index
      // afterwards. Inserting "ab" and then "ac" adds three nodes to the root, as both words share
      // the one for "a".
      nodes_.push_back({});
      nodes_[node].children.emplace(letter, nodes_.size() - 1);
      node = nodes_.size() - 1;
    }
    // A word inserted twice is counted once.
    if (!nodes_[node].end) ++words_;
    nodes_[node].end = true;
  }
  void clean() override {
    // Leaves one fresh root, never an empty vector; node values from before the call must not be
    // used afterwards.
    nodes_.assign(1, {});
    words_ = 0;
  }
  bool is_empty() override { return words_ == 0; }
  Value size() override { return {}; }

 private:
  struct Node {
    std::map<char32_t, size_t> children;
    bool end = false;
  };
  std::vector<Node> nodes_;
  size_t words_ = 0;
};

// The host's trie, behind "sensitive_words.<name>".
class HostTrie final : public WordTrie {
 public:
  // The root is fetched once and kept, so walks after a clean still start from this value.
  explicit HostTrie(Host& host) : host_(host), root_(call("root_node").first()) {}
  Value root() override { return root_; }
  Value child(const Value& node, char32_t code_point) override {
    return call("get_node", {node, static_cast<int64_t>(code_point)}).first();
  }
  bool is_end(const Value& node) override { return call("is_end", {node}).first().truthy(); }
  void insert(const std::vector<char32_t>& word) override {
    // The host receives a word as one list of code point numbers, not as text.
    Value points = list();
    for (const char32_t letter : word) points.push(static_cast<int64_t>(letter));
    call("insert", {points});
  }
  void clean() override { call("clean"); }
  bool is_empty() override { return call("is_empty").first().truthy(); }
  Value size() override { return call("size").first(); }

 private:
  Values call(std::string_view name, Args args = {}) {
    return host_.function(concat("sensitive_words.", name)).apply(args);
  }
  // Must stay declared before root_: members are initialised in this order, and root_ is obtained
  // by a call through host_.
  Host& host_;
  Value root_;
};

}  // namespace

// --- The matcher ---

void KeywordMatcher::insert(std::string_view word) {
  const std::vector<char32_t> letters = decode(word);
  // An empty word would mark the trie's root as a word end: the trie would no longer count as
  // empty, yet nothing would match.
  if (letters.empty()) throw Error("word is empty");
  trie_->insert(letters);
}

// Returns the position after the longest word that begins at start, or start itself when none
// does. With "ab" and "abcd" listed, "abcx" from 0 gives 2: the end is noted at "b", "c" ends no
// word, and "x" has no child.
size_t KeywordMatcher::longest_from(const std::vector<char32_t>& letters, size_t start) {
  Value node = trie_->root();
  size_t end = start;
  for (size_t i = start; i < letters.size(); ++i) {
    node = trie_->child(node, letters[i]);
    if (node.is_nil()) break;
    if (trie_->is_end(node)) end = i + 1;
  }
  return end;
}

bool KeywordMatcher::is_contain_keyword(std::string_view text) {
  // An empty trie answers before the text is decoded, so malformed UTF-8 raises an Error only once
  // there are words.
  if (trie_->is_empty()) return false;
  std::vector<char32_t> letters = decode(text);
  // Whitespace is dropped first, so "b a d" contains the word "bad".
  std::erase_if(letters, is_blank);
  for (size_t start = 0; start < letters.size(); ++start) {
    if (longest_from(letters, start) > start) return true;
  }
  return false;
}

std::string KeywordMatcher::replace_keyword(std::string_view text, std::string_view block_char) {
  if (trie_->is_empty()) return std::string(text);
  // Only a one-byte block_char is used; an empty or longer one gives '*'. The byte is taken as a
  // code point, so 0xE9 is written as the two-byte form of U+00E9 and the output stays valid
  // UTF-8.
  const char32_t mask = block_char.size() == 1 ? static_cast<unsigned char>(block_char[0]) : kDefaultMask;
  const std::vector<char32_t> all = decode(text);
  // Letters are matched without whitespace; `where` maps each letter back to its place in the text.
  std::vector<char32_t> letters;
  std::vector<size_t> where;
  for (size_t i = 0; i < all.size(); ++i) {
    if (is_blank(all[i])) continue;
    letters.push_back(all[i]);
    where.push_back(i);
  }
  std::vector<char> masked(all.size(), 0);  // 1: a masked letter; 2: whitespace inside a masked word
  for (size_t start = 0; start < letters.size();) {
    const size_t end = longest_from(letters, start);
    if (end == start) {
      ++start;
      continue;
    }
    // With "bad" listed, "x b ad y" has letters at 0, 2, 4, 5 and 7. The match covers letters 1 to
    // 3, so places 2 to 5 are marked 1, 2, 1, 1 and the result is "x *** y": the inner space goes,
    // the outer ones stay.
    for (size_t i = where[start]; i <= where[end - 1]; ++i) masked[i] = is_blank(all[i]) ? 2 : 1;
    // The search resumes after the match, so masked words do not overlap: with "ab" and "bc"
    // listed, "abc" becomes "**c".
    start = end;
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (masked[i] == 2) continue;
    encode(out, masked[i] == 1 ? mask : all[i]);
  }
  return out;
}

// --- The module ---

WordFilter::WordFilter(Sdk& sdk) : Module(sdk) {}
WordFilter::~WordFilter() = default;

void WordFilter::init() {
  if (inited_) return use<Log>().debug(kTag, "already init and return");
  inited_ = true;
  std::unique_ptr<WordTrie> trie;
  // Tests for the very function that HostTrie calls in its constructor.
  if (host().has("sensitive_words.root_node")) {
    trie = std::make_unique<HostTrie>(host());
  } else {
    trie = std::make_unique<ScriptTrie>();
  }
  // Has to exist before the subscriptions below, because load_words uses it without a check.
  keyword_ = std::make_unique<KeywordMatcher>(std::move(trie));
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::LOGIN, Callback([this] { start_refresh(); }));
  // A logout ends the refreshes of that login, also the timer already set: a later login starts one anew.
  const Callback stop([this] {
    // Both steps are needed: the cleared flag lets the next login start a chain, and the advance
    // keeps the old timer from acting once that login has set the flag again.
    start_word_list_timer_ = false;
    refreshes_.advance();
  });
  topics.subscribe(topic::quarvel::LOGOUT, stop);
  topics.subscribe(topic::quarvel::EXIT, stop);
}

void WordFilter::start_refresh() {
  // One chain at a time: a second login event during a running chain changes nothing.
  if (start_word_list_timer_) return;
  start_word_list_timer_ = true;
  use<Log>().debug(kTag, "start_word_list_timer");
  refresh();
  // The timer is set whatever becomes of the request, so a failed refresh is tried again after the
  // interval, which counts from the request and not from its answer.
  use<Timer>().once(kRefreshInterval, refreshes_.guard(Callback([this] {
    if (!start_word_list_timer_) return;
    // Cleared first, since start_refresh returns at once while the flag is set.
    start_word_list_timer_ = false;
    start_refresh();
  })));
}

void WordFilter::refresh() {
  const auto url = use<Profile>().tesh_url("get_s_word_list_id");
  if (!url) return;
  // The token is read anew for each refresh, so a token changed since the last one is picked up.
  const Value params =
      map({{"headers", map({{"Mivo-Token", use<Gateway>().user_info()["token"]}})}, {"acceptable", CT_JSON}});
  use<HttpClient>().post(*url, params, CT_JSON, map({{"mod", "client"}}),
                         Callback([this](const Value& response) { on_list_id(response); }));
}

void WordFilter::on_list_id(const Value& response) {
  Log& log = use<Log>();
  if (response["status"] != kHttpOk) return log.warn(kTag, "get_s_word_list_id status ", response["status"]);
  const Value id = response["body"]["s_words_lists_id"];
  // An answer without an id is an error body: keep the list in use.
  if (id.is_nil()) return log.warn(kTag, "get_s_word_list_id without an id");
  // Nor does an id of another kind name a list: it would become a file name and a query.
  if (!id.is_text() && !id.is_number()) return log.warn(kTag, "get_s_word_list_id with a ", id.type_name());
  // The remembered id is set at the end of load_words, so a list whose download failed does not
  // count as present and is asked for again at the next refresh.
  if (id == sensitive_words_id_) return log.debug(kTag, "get_s_word_list memory cache");
  // The id becomes a file name only when it is a plain one.
  const std::string file = concat(id, kCacheSuffix);
  // An id of 17 gives the file "17_swc". If the name is not plain, the list is still downloaded
  // and used, but the disk is neither read nor written.
  const bool cacheable = Path::is_plain_name(file);
  FileSystem& files = use<FileSystem>();
  if (cacheable) {
    const auto cached = files.readfile(file);
    // A missing file, an empty one and one that does not decode all lead to the download below,
    // which then replaces the file.
    if (cached && !cached->empty()) {
      if (const auto text = use<Crypt>().base64decode(*cached)) {
        log.debug(kTag, "get_s_word_list file cache");
        return load_words(id, *text);
      }
      log.warn(kTag, "record file is corrupt: ", file);
    }
  }
  const auto url = use<Profile>().tesh_url("get_s_word_list");
  if (!url) return;
  use<HttpClient>().get(concat(*url, "?list_id=", url::escape(to_text(id))), map({{"raw_body", true}}),
                        Callback([this, id, file, cacheable](const Value& reply) {
                          // The answer comes after on_list_id may have returned, hence the copies
                          // of id and file in the capture.
                          Log& log = use<Log>();
                          if (reply["status"] != kHttpOk)
                            return log.error(kTag, "get_s_word_list status ", reply["status"]);
                          log.debug(kTag, "get_s_word_list remote");
                          const std::string text = reply["body"].is_text() ? reply["body"].text() : "";
                          load_words(id, text);
                          if (!cacheable) return;
                          // The list is already in use at this point, so a failed write costs no
                          // more than another download later.
                          const FileResult written =
                              use<File>().replace(file, use<Crypt>().base64encode(text));
                          if (!written) log.error(kTag, "failed to write local file: ", written.message);
                        }));
}

void WordFilter::load_words(const Value& id, std::string_view text) {
  // The trie is rebuilt from nothing, so words of the previous list, and those the game inserted
  // itself, are gone.
  keyword_->clean();
  for (const std::string& line : split(text, '\n')) {
    // Skipped here because the matcher throws on an empty word, which the catch below would report
    // as bad UTF-8.
    if (line.empty()) continue;
    // Each letter of a text may start a walk as deep as the longest word.
    const auto letters = std::count_if(
        line.begin(), line.end(), [](char byte) { return !is_continuation(static_cast<uint8_t>(byte)); });
    // Letters are counted without decoding: the two bytes C3 A9 count as one. A malformed line may
    // be miscounted, but the insert then rejects it.
    if (letters > kLongestWord) {
      use<Log>().warn(kTag, "a listed word is longer than ", kLongestWord, " letters and is skipped");
      continue;
    }
    // Caught per line, so one bad entry does not cost the rest of the list.
    try {
      keyword_->insert(line);
    } catch (const Error&) {
      use<Log>().warn(kTag, "a listed word is not UTF-8 and is skipped");
    }
  }
  if (!has_block_keywords_) {
    // Set before publishing, so a subscriber that asks has_block_keywords sees true. It means that
    // a list has been loaded, even one without words, and INITED is published for the first list
    // alone.
    has_block_keywords_ = true;
    use<Topics>().publish(topic::block::INITED, true);
  }
  sensitive_words_id_ = id;
}

void WordFilter::describe(Exports& exports) {
  exports.function("init", &WordFilter::init);
  exports.function("has_block_keywords", &WordFilter::has_block_keywords);
  // Before init this and replace_keyword act as if no words were listed: false, and the text
  // unchanged. The sensitive_keywords group below throws instead.
  exports.function("is_contain_keyword", [this](std::string text) {
    return keyword_ ? keyword_->is_contain_keyword(text) : false;
  });
  exports.function("replace_keyword", [this](std::string text, const Value& block_char) {
    return keyword_ ? keyword_->replace_keyword(text, block_char.text_or("")) : text;
  });
  // The matcher itself, as the game reaches it: `sensitive_keywords.<method>`.
  Exports matcher = exports.group("sensitive_keywords");
  // Looks the matcher up on each call, because the exports are described before init creates it.
  const auto chosen = [this]() -> KeywordMatcher& {
    if (!keyword_) throw Error("sensitive_keywords before init");
    return *keyword_;
  };
  // Unlike the loading of a list, this passes the Error for an empty or malformed word on to the
  // caller.
  matcher.function("insert", [chosen](std::string word) { chosen().insert(word); });
  matcher.function("clean", [chosen] { chosen().clean(); });
  matcher.function("is_empty", [chosen] { return chosen().is_empty(); });
  matcher.function("is_contain_keyword",
                   [chosen](std::string text) { return chosen().is_contain_keyword(text); });
  matcher.function("replace_keyword", [chosen](std::string text, const Value& block_char) {
    return chosen().replace_keyword(text, block_char.text_or(""));
  });
  matcher.function("size", [chosen] { return chosen().trie().size(); });
}

}  // namespace vuvodez
