// `block.vuvodez_block`: the list of sensitive words, refreshed from the profile service while the account is
// logged in and kept in a cache file per list, and the matcher that finds and masks those words in texts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

// Where the words are kept: a trie of code points in the SDK, or the host's own.
class WordTrie {
 public:
  virtual ~WordTrie() = default;
  virtual Value root() = 0;
  // Nil when the node has no child for the code point.
  virtual Value child(const Value& node, char32_t code_point) = 0;
  virtual bool is_end(const Value& node) = 0;
  virtual void insert(const std::vector<char32_t>& word) = 0;
  virtual void clean() = 0;
  virtual bool is_empty() = 0;
  // The host's count for its trie; nil for the SDK's own, which offers none.
  virtual Value size() = 0;
};

// Finds listed words in a text. At each position the longest word that starts there is taken, and the walk
// goes on after it; whitespace does not separate the letters of a word.
class KeywordMatcher {
 public:
  explicit KeywordMatcher(std::unique_ptr<WordTrie> trie) : trie_(std::move(trie)) {}

  // An Error for a word that is not UTF-8, or empty.
  void insert(std::string_view word);
  void clean() { trie_->clean(); }
  bool is_empty() { return trie_->is_empty(); }
  // An Error for a text that is not UTF-8 while any word is stored.
  bool is_contain_keyword(std::string_view text);
  // Each letter of a listed word becomes the mask, and the whitespace inside it goes; the rest stays.
  std::string replace_keyword(std::string_view text, std::string_view block_char = {});
  WordTrie& trie() { return *trie_; }

 private:
  // The end (exclusive, among the letters) of the longest word that starts at `start`, or `start`.
  size_t longest_from(const std::vector<char32_t>& letters, size_t start);

  std::unique_ptr<WordTrie> trie_;
};

class WordFilter final : public Module {
 public:
  static constexpr Seconds kRefreshInterval{480};
  // In code points: a listed word beyond it is skipped, so that a check costs at most this much per letter.
  static constexpr int64_t kLongestWord = 256;

  explicit WordFilter(Sdk& sdk);
  ~WordFilter() override;

  void init();
  // Nil before `init`.
  KeywordMatcher* sensitive_keywords() { return keyword_.get(); }
  bool has_block_keywords() const { return has_block_keywords_; }

  void describe(Exports& exports) override;

 private:
  void start_refresh();
  void refresh();
  void on_list_id(const Value& response);
  void load_words(const Value& id, std::string_view text);

  std::unique_ptr<KeywordMatcher> keyword_;
  Value sensitive_words_id_ = "";
  bool start_word_list_timer_ = false;
  Generation refreshes_;
  bool has_block_keywords_ = false;
  bool inited_ = false;
};

}  // namespace vuvodez
