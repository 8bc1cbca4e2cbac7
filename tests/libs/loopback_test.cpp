// The whole road by real HTTP and HTTPS.
#include "sandbox/backend/download_service.h"
#include "sandbox/backend/loopback_server.h"
#include "sandbox/backend/multipart.h"
#include "sandbox/backend/security_service.h"
#include "sandbox/host/http_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/libs/http_client.h"

namespace vuvodez::test {
namespace {

class LoopbackServerTest : public ::testing::TestWithParam<bool> {
 protected:
  LoopbackServerTest() {
    device_.host().on_poll([this] { server_.pump(1ms); });
    if (GetParam()) device_.host().service<HttpService>().install_root_certificate(server_.certificate());
  }

  Value response_to(const Spy& answer) {
    for (int round = 0; round < 2000 && answer.count() == 0; ++round) world_.wait(10ms);
    return answer.only()[0];
  }

  World world_{Clock::Kind::kReal};
  LoopbackServer server_{world_.backend(), {.tls = GetParam(), .host_names = {"*.example.com"}}};
  Device& device_ = world_.add_device({.os = Os::kAndroid, .backend_url = server_.url()});
};
INSTANTIATE_TEST_SUITE_P(PlainAndTls, LoopbackServerTest, ::testing::Bool());

TEST_P(LoopbackServerTest, CarriesASignedFormToAResolvedAddressAndAnEncipheredReplyBack) {
  world_.backend().service<SecurityService>().encipher_replies(SecurityService::KeyType::kAccountSecret);
  world_.backend().route("/form", [](const Request& request) {
    return Response::json(list({request.host, MultipartForm(request).data("part")}));
  });
  FormData form(device_.sdk());
  form.add_part("part", "a\r\nb");

  const Spy answer;
  const Value params = parse(R"({"headers":{"Mivo-Token":"t"},"httpdns":true,"use_gzip":true,
      "enable_sign_headers_for_request":true,"enable_sign_headers_for_response":true})");
  device_.sdk().use<HttpClient>().post("https://api.example.com/form?q=%20", params, form.content_type(),
                                       form.build(), answer);
  EXPECT_EQ(show(response_to(answer)["body"]), R"(["api.example.com","a\r\nb"])");
}

TEST_P(LoopbackServerTest, RangesAndCutsAreTheBackendsOwn) {
  DownloadService& files = world_.backend().service<DownloadService>();
  files.publish("f", "0123456789");
  const Spy ranged, cut;
  HttpClient& http = device_.sdk().use<HttpClient>();
  http.get("https://cdn.example.com/files/f", parse(R"({"headers":{"Range":"bytes=4-"}})"), ranged);
  EXPECT_TRUE(includes(response_to(ranged), R"({"status":206,"body":"456789"})"));

  files.cut("f", 3);
  http.get("https://cdn.example.com/files/f", {}, cut);
  EXPECT_EQ(response_to(cut)["status"], -1);
}

}  // namespace
}  // namespace vuvodez::test
