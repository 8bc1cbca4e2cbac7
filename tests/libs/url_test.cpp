/*
 * Pins down URL escaping, query building, query parsing and URL splitting by comparing results
 * with literal text. Most inputs sit in tables that a loop walks, and parsed results go through
 * show, so one comparison covers a whole record, including fields that must be absent. The tests
 * share no state.
 */
#include "vuvodez/libs/url.h"

#include "tests/support/fixture.h"

namespace vuvodez::test {
namespace {

TEST(UrlTest, EncodesAndDecodesBytes) {
  // Each \n becomes %0D%0A even when a \r already precedes it, so \r\n gives %0D%0D%0A.
  EXPECT_EQ(url::escape("a b\n\r\n~._-/é"), "a%20b%0D%0A%0D%0D%0A~._-%2F%C3%A9");
  // Delimiters such as ? and & stay, but % itself turns into %25, so encoding twice changes the
  // text again.
  EXPECT_EQ(url::encode_uri("http://h/a b?x=é&y=%#[]"), "http://h/a%20b?x=%C3%A9&y=%25#%5B%5D");
  // A % without two hex digits after it stays as it is: %%41 gives %A.
  EXPECT_EQ(url::decode_uri("a+b%2B%c3%A9%zz%%41%4"), "a b+é%zz%A%4");
}

TEST(UrlTest, BuildsSortedQueries) {
  const struct {
    const char *query, *repeated, *joined;
  } cases[] = {
      {R"({"b":"2","a":[10,3,1.5]})", "a=1.5&a=3&a=10&b=2", "a=1.5%2C3%2C10&b=2"},
      {R"({"k k":["b","a"],"flag":true})", "flag=true&k%20k=a&k%20k=b", "flag=true&k%20k=a%2Cb"},
      {R"({"a":[],"b":{"x":1},"n":9007199254740993})", "n=9007199254740993", "a=&b=&n=9007199254740993"},
      {"{}", "", ""},
  };
  for (const auto& c : cases) {
    // Lists are sorted by number, so 3 precedes 10; an empty list vanishes here but leaves "a=" in
    // urlencode2.
    EXPECT_EQ(url::urlencode(parse(c.query)), c.repeated);
    EXPECT_EQ(url::urlencode2(parse(c.query)), c.joined);
  }
  for (const char* query : {R"({"a":[1,"x"]})", R"({"a":[[1]]})", R"({"a":[true,false]})"}) {
    EXPECT_THROW(url::urlencode(parse(query)), Error) << query;
    EXPECT_THROW(url::urlencode2(parse(query)), Error) << query;
  }
}

TEST(UrlTest, ParsesQueries) {
  const std::pair<const char*, const char*> cases[] = {
      {"a=1&a=2&&b", R"({"a":"1","b":""})"},        {"a%20b=c+d&e==f=g", R"({"a_b":"c d","e":"f","g":""})"},
      {"a[]=x&a%5B%5D=y", R"({"a":["x","y"]})"},    {"a=0&a[b]=1&a[b]=2&a[b][c]=3", R"({"a":{"b":"2"}})"},
      {"a[b]=1&a=2&c[=3", R"({"a":"2","c[":"3"})"},
  };
  for (const auto& [text, query] : cases) EXPECT_EQ(show(url::parse_query(text)), query) << text;
  EXPECT_EQ(show(url::parse_query("a=1;b=2&c", ";")), R"({"a":"1","b":"2&c"})");

  // The second a[] takes index 2, right after x, and not the one after 4000000000.
  const Value sparse = url::parse_query("a[]=x&a[4000000000]=y&a[-1]=z&a[]=w")["a"];
  EXPECT_EQ(sparse.size(), 4u);
  EXPECT_EQ(sparse.get(4000000000), "y");
  EXPECT_EQ(sparse.get(-1), "z");
  EXPECT_EQ(sparse.get(2), "w");

  std::string too_deep = "a";
  // A key nested 100000 deep is dropped whole.
  for (int i = 0; i < 100000; ++i) too_deep += "[]";
  EXPECT_TRUE(url::parse_query(too_deep).empty());
}

TEST(UrlTest, ParsesUrls) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://User:Pw@Host:443/a%20b/c+d?x=1#f?g",
       R"({"authority":"User:Pw@Host:443","fragment":"f?g","host":"host","password":"Pw","path":"/a b/c d",)"
       R"("port":443,"query":{"x":"1"},"query_ori_str":"x=1","scheme":"https","user":"User","userinfo":"User:Pw"})"},
      {"//[::A]:80",
       R"({"authority":"[::A]:80","host":"[::A]","path":"","port":80,"query":{},"query_ori_str":""})"},
      {"//h:0x1/", R"({"authority":"h:0x1","host":"h","path":"/","query":{},"query_ori_str":""})"},
      {"localhost:80/x",
       R"({"authority":"","path":"80/x","query":{},"query_ori_str":"","scheme":"localhost"})"},
      {"", R"({"authority":"","path":"","query":{},"query_ori_str":""})"},
  };
  for (const auto& [text, record] : cases) EXPECT_EQ(show(url::parse(text).to_value()), record);
}

}  // namespace
}  // namespace vuvodez::test
