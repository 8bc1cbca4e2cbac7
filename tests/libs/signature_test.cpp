// The expected digests and the enciphered body were computed outside this project, with the openssl command
// and a plain RC4.
#include "vuvodez/libs/signature.h"

#include <set>

#include "tests/support/fixture.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/reply_decoder.h"
#include "vuvodez/libs/security_adapter.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kBody = R"({"a":1})";

class SignatureTest : public SdkTestOn<Os::kAndroid> {
 protected:
  SignatureTest() {
    settings().mivo_sign_secret = "account-key";
    settings().prevent_replay_ag_sign_secret = "replay-key";
  }

  void save_secret(const Value& versions,
                   std::string_view public_key = "CQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                   std::string_view token = "T") {
    std::string private_key;
    for (char byte = 1; byte <= 32; ++byte) private_key += byte;
    use<Signature>().save_secret(private_key, token, map({{"public_key", public_key}}), versions);
  }

  static Header headers() {
    return Header::over(parse(R"({"User-Agent":"x","tiklo-Token":"T","Mivo-Token":"M","AG-Nonce":42,
                                  "ag-sign-valid-time":1700000300,"ag-sign-time":"1700000000"})"));
  }

  Value signature(std::string_view header_name) {
    const Header signed_headers = headers();
    use<SecurityAdapter>().update_sign_headers_ifneeded("POST", "https://h/a%20b?x=1", signed_headers, kBody,
                                                        CT_JSON);
    return signed_headers.get(header_name);
  }
};

TEST_F(SignatureTest, PlayerTokensAreSignedInTheNegotiatedVersion) {
  constexpr auto v1 = "version:1 signature:9xJwTL9Zl9KWVXiZ6wrxmnCdtDo=";
  constexpr auto v2 = "version:2 signature:/KU1n70BNsXdMvM6ozYUHUu+2eg=";
  constexpr auto v3 = "version:3 signature:kj6hTM42u/8wPMZqwxC45ielhXE=";
  const std::pair<const char*, const char*> cases[] = {
      {R"(["2","1"])", v2}, {"null", v1}, {R"(["2","5"])", v2}, {R"(["5"])", v3},
      {R"("3")", v1},       {"[]", v3},   {R"(["1"])", v1},     {"[1,2]", v3}};
  for (const auto& [announced, expected] : cases) {
    save_secret(parse(announced));
    EXPECT_EQ(signature("tiklo-token-signature"), concat(expected, " caller:lua2.23.37.3")) << announced;
  }
}

TEST_F(SignatureTest, AMalformedExchangeSavesNothing) {
  for (const char* public_key : {"not base64!", "c2hvcnQ="}) save_secret(list(), public_key);
  EXPECT_FALSE(use<Signature>().get_secret("T"));
  EXPECT_TRUE(signature("tiklo-token-signature").is_nil());
}

TEST_F(SignatureTest, OnlyTheCurrentAndThePreviousPlayerTokensKeepTheirSecrets) {
  constexpr std::string_view kKey = "CQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  for (const char* token : {"T1", "T2", "T2", "T3"}) save_secret(list(), kKey, token);
  EXPECT_FALSE(use<Signature>().get_secret("T1"));
  EXPECT_TRUE(use<Signature>().get_secret("T2"));
  EXPECT_TRUE(use<Signature>().get_secret("T3"));
}

TEST_F(SignatureTest, AccountAntiReplayAndReplySignatures) {
  use<Signature>().set_debugable(true);
  EXPECT_EQ(signature("mivo-token-signature"),
            "version:2 signature:uabMuvj6uJyNZj6/qHuxNL72Oyc= caller:lua2.23.37.3 force_check:true");
  EXPECT_EQ(show(call("libs.signature", "general_prevent_replay_request",
                      {"post", "x=1", headers().to_value(), kBody})),
            R"(["kQ1QkLobTmC/KjSvYvUT6FSq+Vw=",42])");
  EXPECT_EQ(use<Signature>().general_prevent_modify_response(
                Header::over(map({{"ag-nonce", "42"}, {"date", "x"}})), kBody),
            "acgadvTlwDdcMYp9h3KstrRZoe4=");
}

TEST_F(SignatureTest, TimesFollowTheServerOnceItIsKnown) {
  const auto times = [this] {
    const Header fresh = Header::over({});
    use<Signature>().general_prevent_replay_request("post", "", fresh, "");
    return std::pair(fresh.get("ag-sign-time").integer_or(0), fresh.get("ag-sign-valid-time").integer_or(0));
  };
  EXPECT_EQ(times().first, sdk().wall_time());
  use<ServerTime>().set_server_ms(1'600'000'000'500);
  EXPECT_EQ(times(), (std::pair<int64_t, int64_t>(1'600'000'000, 1'600'000'300)));
}

TEST_F(SignatureTest, EachRequestOfOneSecondDrawsItsOwnNonce) {
  std::set<int64_t> nonces;
  for (int i = 0; i < 20; ++i) {
    const Header fresh = Header::over({});
    use<Signature>().general_prevent_replay_request("post", "", fresh, "");
    const int64_t nonce = fresh.get("ag-nonce").integer_or(0);
    EXPECT_GE(nonce, 1);
    EXPECT_LE(nonce, 100'000'000);
    nonces.insert(nonce);
  }
  EXPECT_EQ(nonces.size(), 20u);

  // Another device starting in the same second does not repeat the first one's nonces.
  Device& other = world().add_device({.os = os()});
  const Header fresh = Header::over({});
  other.sdk().use<Signature>().general_prevent_replay_request("post", "", fresh, "");
  EXPECT_FALSE(nonces.contains(fresh.get("ag-nonce").integer_or(0)));
}

TEST_F(SignatureTest, DeciphersBodiesOfAnyLength) {
  std::string body = *use<Crypt>().base64decode(
      "ATDiep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUaP2SJrtP4HUJnjLHW+yBFao+02f4jSG2St9wBJktw//7fd+RPDA==");
  const ReplyDecoder& decoder = use<ReplyDecoder>();
  EXPECT_EQ(decoder.decrypt_body(body, {}), kBody);
  EXPECT_EQ(decoder.decrypt_body(body.substr(0, 19), {}), "");
  EXPECT_EQ(decoder.decrypt_body(body.substr(0, 18), {}), std::nullopt);
  EXPECT_TRUE(call("vuvodez_http_adapter", "decrypt_body").first().is_nil());
  body[2] ^= 1;  // The player's key, which is not known.
  EXPECT_EQ(decoder.decrypt_body(body, "T"), std::nullopt);
}

}  // namespace
}  // namespace vuvodez::test
