#include "vuvodez/libs/public_suffix.h"

#include <gtest/gtest.h>

namespace vuvodez::test {
namespace {

TEST(PublicSuffix, TheListsRulesDecideWhereAnOwnersDomainBegins) {
  const struct {
    const char* host;
    std::optional<std::string> domain;
  } cases[] = {
      {"www.example.com", "example.com"},
      {"WWW.Example.Co.UK", "example.co.uk"},
      {"example.co.uk.", "example.co.uk"},
      {"co.uk", std::nullopt},
      {"com", std::nullopt},
      {"fans.github.io", "fans.github.io"},
      {"a.b.fans.github.io", "fans.github.io"},
      {"x.kawasaki.jp", std::nullopt},  // A wildcard rule.
      {"y.x.kawasaki.jp", "y.x.kawasaki.jp"},
      {"city.kawasaki.jp", "city.kawasaki.jp"},  // Its exception.
      {"a.city.kawasaki.jp", "city.kawasaki.jp"},
      {"pages.cdn.test", "cdn.test"},  // No rule: the last label is the suffix.
      {"localhost", std::nullopt},
      {"", std::nullopt},
      {"a..example.com", std::nullopt},
      {".example.com", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registrable_domain(c.host), c.domain) << c.host;
  }
  for (const char* suffix : {"com", "CO.UK", "github.io", "x.kawasaki.jp", "test", "localhost"}) {
    EXPECT_TRUE(is_public_suffix(suffix)) << suffix;
  }
  for (const char* name : {"example.com", "city.kawasaki.jp", "", ".com", "a..uk"}) {
    EXPECT_FALSE(is_public_suffix(name)) << name;
  }
}

// Host names arrive in their ASCII spelling, while the list spells most of its rules in Unicode: both
// spellings of one rule are the same suffix.
TEST(PublicSuffix, ARuleHoldsInBothSpellings) {
  const struct {
    const char* host;
    std::optional<std::string> domain;
  } cases[] = {
      {"shop.xn--55qx5d.cn", "shop.xn--55qx5d.cn"},  // 公司.cn
      {"a.shop.XN--55QX5D.cn.", "shop.xn--55qx5d.cn"},
      {"shop.公司.cn", "shop.公司.cn"},
      {"a.shop.公司.cn", "shop.公司.cn"},
      {"xn--55qx5d.cn", std::nullopt},
      {"公司.cn", std::nullopt},
      {"shop.xn--gmqw5a.xn--j6w193g", "shop.xn--gmqw5a.xn--j6w193g"},  // 個人.香港, every label Unicode
      {"xn--gmqw5a.xn--j6w193g", std::nullopt},
      {"shop.xn--j6w193g", "shop.xn--j6w193g"},
      {"xn--j6w193g", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registrable_domain(c.host), c.domain) << c.host;
  }
  for (const char* suffix :
       {"xn--55qx5d.cn", "XN--55QX5D.CN", "公司.cn", "xn--gmqw5a.xn--j6w193g", "個人.香港"}) {
    EXPECT_TRUE(is_public_suffix(suffix)) << suffix;
  }
}

}  // namespace
}  // namespace vuvodez::test
