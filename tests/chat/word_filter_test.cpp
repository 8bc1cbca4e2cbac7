/*
 * Tests the masking of sensitive words and the word list that feeds it. The first suite runs the
 * same checks on two matchers, the SDK's own and the host's trie, which must give equal results.
 * The second suite follows the list from a login: its id is asked for, the list is downloaded or
 * read from a cache file named after the id, and the id is asked for again at each refresh
 * interval. Its tests change the simulated backend or the disk between those steps and count
 * requests to tell a download from a cache read.
 */
#include "vuvodez/chat/block/word_filter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sandbox/backend/profile_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/sensitive_words_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

class WordFilterTest : public GameTestOn<Os::kAndroid>, public ::testing::WithParamInterface<bool> {
 protected:
  // The host's trie when the parameter says so, else the SDK's own.
  KeywordMatcher& matcher() {
    // The trie has to be installed before init(), which sets up the matcher; sensitive_keywords()
    // is usable only after it.
    if (GetParam()) host().service<SensitiveWordsService>().install_trie();
    use<WordFilter>().init();
    return *use<WordFilter>().sensitive_keywords();
  }
};

TEST_P(WordFilterTest, BothMatchersFindTheLongestWordAtEachPlace) {
  KeywordMatcher& words = matcher();
  EXPECT_EQ(words.replace_keyword("abce"), "abce");
  for (const std::string_view word : {"ab", "abcd", "aab", "bad", "坏蛋"}) words.insert(word);
  struct Case {
    std::string_view text, masked;
    bool contains;
  };
  // In "abce" the walk towards "abcd" breaks at "e" and falls back to "ab", giving "**ce". In
  // "aaab" nothing matches at the first letter, so the search moves on one letter and finds "aab".
  // A match is consumed whole: "abad" loses "ab", and the overlapping "bad" is not found. Blanks
  // inside a word are skipped and vanish with it, so "a b" becomes two stars; elsewhere they stay.
  // The mask counts letters, not bytes: "坏蛋" gives two stars.
  for (const Case& c :
       {Case{"abce", "**ce", true}, Case{"aaab", "a***", true}, Case{"abcd!", "****!", true},
        Case{"x a b y", "x ** y", true}, Case{"  hello\tthere ", "  hello\tthere ", false},
        Case{"你是坏蛋吗", "你是**吗", true}, Case{"abad", "**ad", true}, Case{"", "", false}}) {
    EXPECT_EQ(words.replace_keyword(c.text), c.masked) << c.text;
    EXPECT_EQ(words.is_contain_keyword(c.text), c.contains) << c.text;
  }
  // The mask is repeated for each letter and must be a single character; a longer one such as "##"
  // is replaced by the default star.
  EXPECT_EQ(words.replace_keyword("ab", "#"), "##");
  EXPECT_EQ(words.replace_keyword("ab", "##"), "**");
  // A lone surrogate, overlong forms and a point beyond the last are no UTF-8 either; the last point is.
  const std::string_view not_utf8[] = {"\xff", "a\xed\xb0\x80", "\xc0\xaf", "\xe0\x80\xaf",
                                       "\xf4\x90\x80\x80"};
  for (size_t i = 0; i < std::size(not_utf8); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(error_of([&] { words.replace_keyword(not_utf8[i]); }), "");
    EXPECT_NE(error_of([&] { words.is_contain_keyword(not_utf8[i]); }), "");
    EXPECT_NE(error_of([&] { words.insert(not_utf8[i]); }), "");
  }
  // A lead byte whose second byte is missing is refused as well.
  EXPECT_NE(error_of([&] { words.insert("\xc3"); }), "");
  const std::string last_point = "\xf4\x8f\xbf\xbf";
  EXPECT_EQ(words.replace_keyword(last_point + "ab"), last_point + "**");
  words.clean();
  EXPECT_TRUE(words.is_empty());
  EXPECT_FALSE(words.is_contain_keyword("abcd"));
}

// The game names the matcher's methods by a dotted path below the module, such as
// "sensitive_keywords.insert", and reaches the same matcher that the SDK uses.
TEST_P(WordFilterTest, TheGameReachesTheMatcherItself) {
  const auto keywords = [&](std::string_view method, Args args = {}) {
    return call("vuvodez_block", concat("sensitive_keywords.", method), args).first();
  };
  // This check has to come before matcher(), which runs init().
  EXPECT_NE(error_of([&] { keywords("insert", {"ab"}); }), "") << "no matcher before init";
  matcher();
  EXPECT_TRUE(keywords("is_empty").is_true());
  keywords("insert", {"ab"});
  EXPECT_FALSE(keywords("is_empty").is_true());
  EXPECT_TRUE(keywords("is_contain_keyword", {"xaby"}).is_true());
  EXPECT_EQ(keywords("replace_keyword", {"xaby", "#"}), "x##y");
  if (GetParam()) {
    EXPECT_TRUE(keywords("size").is_number()) << "the host's count";
  }
  EXPECT_NE(error_of([&] { keywords("is_contain_keyword", {"\xff"}); }), "");
  keywords("clean");
  EXPECT_TRUE(keywords("is_empty").is_true());
}

INSTANTIATE_TEST_SUITE_P(, WordFilterTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HostTrie" : "OwnTrie"; });

class WordListTest : public GameTest {
 protected:
  ProfileService& profiles() { return backend().service<ProfileService>(); }
  KeywordMatcher& words() { return *use<WordFilter>().sensitive_keywords(); }
  // Counts requests for a list only. The id has its own route, get_s_word_list_id, so a refresh
  // that finds the id unchanged leaves this count as it is.
  size_t downloads() { return backend().requests("sensitive_words/get_s_word_list").size(); }
};
VUVODEZ_ON_EVERY_OS(WordListTest);

TEST_P(WordListTest, ALoginDownloadsTheListAndARestartReadsItsCacheFile) {
  game().configure();
  use<WordFilter>().init();
  const Spy inited = listen(topic::block::INITED);
  game().login();
  settle();
  EXPECT_EQ(downloads(), 1u);
  EXPECT_EQ(inited.count(), 1u);
  EXPECT_EQ(words().replace_keyword("you fool"), "you ****");

  restart();
  game().restart();
  game().configure();
  use<WordFilter>().init();
  game().login();
  settle();
  // The backend's count goes on across the restart, so a count still at 1 means that the words
  // came from the cache file.
  EXPECT_EQ(downloads(), 1u);
  EXPECT_TRUE(words().is_contain_keyword("idiot"));

  profiles().word_list_id = "swl-2";
  profiles().word_lists.set("swl-2", "clown\n");
  // The next refresh sees an id other than the loaded one and downloads its list, which replaces
  // the old words: "idiot" is no longer found.
  wait(WordFilter::kRefreshInterval);
  EXPECT_EQ(downloads(), 2u);
  EXPECT_FALSE(words().is_contain_keyword("idiot"));
  EXPECT_TRUE(words().is_contain_keyword("clown"));
}

TEST_P(WordListTest, AnUnreadableCacheFileIsLoggedAsCorruptAndDownloadedAgain) {
  game().configure();
  use<WordFilter>().init();
  game().login();
  settle();
  // The name must match the one the filter gives its cache file, the list's id followed by "_swc";
  // otherwise the good file would stay and nothing would be downloaded.
  const std::string file = concat(profiles().word_list_id.text(), "_swc");
  ASSERT_TRUE(disk::write(concat(host().service<FileService>().files_dir(), "/", file), "%%not base64%%"));

  restart();
  game().restart();
  game().configure();
  use<Log>().open_log(true);
  use<WordFilter>().init();
  game().login();
  settle();
  EXPECT_EQ(logged(concat("record file is corrupt: ", file)), 1);
  // One download from the first login and one in place of the unreadable file.
  EXPECT_EQ(downloads(), 2u);
  EXPECT_TRUE(words().is_contain_keyword("idiot"));
}

// A word longer than the limit would make every check walk that deep at each letter: it is skipped, with a
// warning, and the rest of the list is loaded.
TEST_P(WordListTest, AListedWordBeyondTheLimitIsSkipped) {
  const auto repeat = [](std::string_view letter, int64_t count) {
    std::string out;
    for (int64_t i = 0; i < count; ++i) out += letter;
    return out;
  };
  // The limit counts letters. "坏" takes three bytes in UTF-8, so the longest allowed word here has
  // three times as many bytes as the limit has letters, and it must still load.
  const std::string too_long = repeat("x", WordFilter::kLongestWord + 1),
                    longest = repeat("坏", WordFilter::kLongestWord);
  profiles().word_list_id = "swl-long";
  profiles().word_lists.set("swl-long", concat("fool\n", too_long, "\n", longest, "\n"));
  game().configure();
  use<WordFilter>().init();
  use<Log>().open_log(true);
  game().login();
  settle();
  EXPECT_FALSE(words().is_contain_keyword(too_long));
  EXPECT_TRUE(words().is_contain_keyword(longest));
  EXPECT_TRUE(words().is_contain_keyword("fool"));
  EXPECT_EQ(logged("is skipped"), 1);
}

TEST_P(WordListTest, EachLoginRefreshesTheListOnOneTimerChainOnly) {
  game().configure();
  use<WordFilter>().init();
  for (int login = 0; login < 3; ++login) {
    game().login();
    settle();
    use<Gateway>().logout();
    settle();
  }
  game().login();
  settle();
  // Taken after the fourth login, so that the requests made by the logins themselves are left out
  // of the comparison.
  const size_t asked = backend().requests("sensitive_words/get_s_word_list_id").size();
  // Two intervals bring two requests from the one live chain, and the extra second puts the second
  // of them inside the wait. Any chain left from the three earlier logins would add requests of
  // its own.
  wait(WordFilter::kRefreshInterval * 2 + Seconds(1));
  EXPECT_EQ(backend().requests("sensitive_words/get_s_word_list_id").size(), asked + 2)
      << "the timers of earlier logins stopped at their logout; asked " << asked;
}

// An id becomes part of a file name, so one with a slash could lead out of the files directory:
// "../evil" would be written as "evil_swc" one level up. Its words are still used, only not
// stored.
TEST_P(WordListTest, AnIdWithASlashIsNotCachedAndAnAnswerWithoutAnIdKeepsTheList) {
  profiles().word_list_id = "../evil";
  profiles().word_lists.set("../evil", "fool\n");
  game().configure();
  use<WordFilter>().init();
  game().login();
  settle();
  EXPECT_EQ(downloads(), 1u);
  EXPECT_TRUE(words().is_contain_keyword("fool"));
  // The search starts at the parent directory, because that is where the "../" would lead.
  const std::filesystem::path data =
      std::filesystem::path(host().service<FileService>().files_dir()).parent_path();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    EXPECT_NE(entry.path().filename(), "evil_swc");
  }

  backend().script("sensitive_words/get_s_word_list_id",
                   Response::json(map({{"code", 500}, {"message", "no"}})));
  wait(WordFilter::kRefreshInterval);
  // An answer without an id must not be taken for a changed list: no download follows, and the
  // words already loaded stay in force.
  EXPECT_EQ(downloads(), 1u);
  EXPECT_TRUE(words().is_contain_keyword("fool"));

  // An id of another kind names no list: it becomes no file name and no query, and the list stays.
  for (const Value& id : {parse(R"({"id":"swl-1"})"), parse(R"(["swl-1"])"), Value(true)}) {
    SCOPED_TRACE(show(id));
    profiles().word_list_id = id;
    // Each pass waits one interval, so that a refresh meets the malformed id just set.
    wait(WordFilter::kRefreshInterval);
    EXPECT_EQ(downloads(), 1u);
    EXPECT_TRUE(words().is_contain_keyword("fool"));
  }
  // No id in this test may be cached, so by now a file with this ending must not exist under any
  // name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with("_swc")) << entry.path();
  }
}

}  // namespace
}  // namespace vuvodez::test
