#include "quenwick/platform/URL.h"

#include <gtest/gtest.h>

#include <random>

#include "quenwick/platform/URLComponents.h"

namespace quenwick::platform {
namespace {

struct Parts {
  const char* text;
  const char* scheme;
  std::optional<std::string_view> host;
  const char* path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

TEST(URL, IsTakenApartWithoutARewrittenByte) {
  const Parts table[] = {
      {"HTTPS://User:p%2fw@Links.Shop.example:8443/a%2Fb/%7e?x=%zz#f", "HTTPS",
       "Links.Shop.example", "/a%2Fb/%7e", "x=%zz", "f"},
      {"https://h", "https", "h", "", {}, {}},
      {"https://h?#", "https", "h", "", "", ""},
      {"?#x", "", {}, "", "", "x"},
      {"https://[::1]:8443/x", "https", "::1", "/x", {}, {}},
      {"https://münchen.example/ü?q=ö", "https", "münchen.example", "/ü", "q=ö", {}},
      {"shopapp:product/42", "shopapp", {}, "product/42", {}, {}},
      {"//h/p", "", "h", "/p", {}, {}},
      {"links.shop.example/p/go/1f", "", {}, "links.shop.example/p/go/1f", {}, {}},
      {"https:///p", "https", {}, "/p", {}, {}},
      {"https://h/100%?50%", "https", "h", "/100%", "50%", {}},
      {"https://h/{a}|\\^`\"<>", "https", "h", "/{a}|\\^`\"<>", {}, {}},
  };
  for (const auto& row : table) {
    auto url = URL::parse(row.text);
    ASSERT_TRUE(url) << row.text;
    EXPECT_EQ(url->absoluteString(), row.text);
    EXPECT_EQ(url->scheme(), row.scheme) << row.text;
    EXPECT_EQ(url->host(), row.host) << row.text;
    EXPECT_EQ(url->path(), row.path) << row.text;
    EXPECT_EQ(url->query(), row.query) << row.text;
    EXPECT_EQ(url->fragment(), row.fragment) << row.text;
    EXPECT_EQ(URLComponents(*url).string(), row.text);
  }
}

TEST(URL, IsRefusedWithBlanksControlBytesOrBrokenGrammar) {
  using namespace std::string_literals;
  for (const auto& text : {""s, " "s, "https://h/a b"s, "https://h/\n"s, "https://h/\0x"s,
                           "https://h/\x7f"s, "https://h:port/"s, "https://h:99999999/"s,
                           "https://[::1/"s, "https://h/\xff"s, "ht%74ps://h/"s, "h`:x"s}) {
    EXPECT_FALSE(URL::parse(text)) << text;
  }
}

TEST(URL, OriginsAreEqualWhereTheServerIs) {
  auto origin = [](const char* text) { return URL::parse(text)->origin(); };
  EXPECT_EQ(origin("https://Shop.example/x"), origin("HTTPS://shop.example:443/y"));
  EXPECT_NE(origin("https://shop.example"), origin("http://shop.example"));
  EXPECT_NE(origin("https://shop.example"), origin("https://shop.example:8443"));
  EXPECT_NE(origin("https://shop.example"), origin("https://evil.example@other.example"));
}

TEST(URLComponents, QueryItemsAreSplitAndDecoded) {
  auto items = [](std::string query) {
    return URLComponents(URL::parse("https://h/?" + query).value()).queryItems();
  };
  using Items = std::vector<URLQueryItem>;
  EXPECT_EQ(items("a=1&b&c=&d=x=y"),
            (Items{{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"d", "x=y"}}));
  EXPECT_EQ(items("%71w_u=%C3%BC+%26"), (Items{{"qw_u", "ü+&"}}));
  EXPECT_EQ(items("a=50%&b=%ff"), (Items{{"a", "50%"}, {"b", "%ff"}}));
  EXPECT_EQ(items(""), Items{});
  EXPECT_EQ(items("&"), (Items{{"", std::nullopt}, {"", std::nullopt}}));
}

// Whatever parses can be given another scheme: the programming fault behind it is out of reach.
TEST(URLComponents, AnyParsedURLCanBeGivenAScheme) {
  std::mt19937 random(20261121);
  const std::string_view alphabet = "aZ0:/?#[]@%.-_~;=&!\\{}|^\"<>\xc3\xbc";
  int parsed = 0;
  for (int i = 0; i < 200'000; ++i) {
    std::string text;
    for (auto length = random() % 12; text.size() < length;) {
      text += alphabet[random() % alphabet.size()];
    }
    auto url = URL::parse(text);
    if (!url) continue;
    ++parsed;
    ASSERT_EQ(URLComponents(*url).string(), text);
    URLComponents components(*url);
    components.scheme = "https";
    ASSERT_TRUE(components.url()) << text;
  }
  EXPECT_GT(parsed, 10'000);
}

}  // namespace
}  // namespace quenwick::platform
