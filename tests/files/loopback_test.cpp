// The transport over real sockets: the sandbox host's libcurl against the backend's loopback server.
#include "sandbox/backend/download_service.h"
#include "sandbox/backend/loopback_server.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "tests/files/samples.h"
#include "tests/support/fixture.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"

namespace vuvodez::test {
namespace {

class LoopbackTest : public ::testing::TestWithParam<Os> {
 protected:
  void start(bool tls) {
    server = std::make_unique<LoopbackServer>(world.backend(),
                                              LoopbackOptions{.tls = tls, .host_names = {"*.example.com"}});
    device = &world.add_device({.os = GetParam(), .backend_url = server->url()});
    world.backend().route("/echo", [](const Request& request) {
      return Response::text(request.host + " " + request.query_text + " " + request.body);
    });
  }

  HttpTransport& http() { return device->sdk().use<HttpTransport>(); }

  // Libcurl ends every transfer, at the latest by its time-outs.
  Value await(const Spy& done) {
    while (done.count() == 0) {
      server->pump(1ms);
      device->sdk().use<HostCalls>().tick();
    }
    return done.only()[0];
  }

  Value get(std::string_view url, const Value& params) {
    params.set("dataRetrievalTimeout", 20000);
    Spy done;
    http().process_get(url, params, done);
    return await(done);
  }

  World world;
  std::unique_ptr<LoopbackServer> server;
  Device* device = nullptr;
};
VUVODEZ_ON_EVERY_OS(LoopbackTest);

TEST_P(LoopbackTest, KeepsTheHostNameAndResumesABrokenDownload) {
  start(false);
  Spy posted;
  http().process_post("https://api.example.com/echo?a=1", map({{"headers", map()}}), "text/plain",
                      std::string("b\0c", 3), posted);
  EXPECT_EQ(await(posted)["body"], std::string("api.example.com a=1 b\0c", 23));

  auto& downloads = world.backend().service<DownloadService>();
  const std::string url = downloads.publish("big", large_sample());
  const std::string file = device->host().service<FileService>().files_dir() + "/big";
  downloads.cut("big", 100000);
  EXPECT_EQ(get(url, map({{"headers", map()}, {"file", file}}))["status"], -1);
  ASSERT_EQ(disk::size(file), 100000);

  EXPECT_EQ(get(url, map({{"headers", map({{"range", "bytes=100000-"}})}, {"file", file}}))["status"], 206);
  EXPECT_EQ(disk::md5(file), kLargeSampleMd5);
}

TEST_P(LoopbackTest, ChecksTheCertificateAgainstTheHostHeader) {
  start(true);
  const auto status_for = [&](std::string_view name) {
    return get("https://203.0.113.7/echo", map({{"headers", map({{"host", name}})}}))["status"];
  };
  EXPECT_EQ(status_for("api.example.com"), -1);

  http().add_cert("sandbox", server->certificate());
  EXPECT_EQ(status_for("api.example.com"), 200);
  EXPECT_EQ(status_for("api.example.org"), -1);

  http().add_cert_pin("*.example.com", "other", "another key");
  EXPECT_EQ(status_for("api.example.com"), GetParam() == Os::kWindows ? -1 : 200);
}

}  // namespace
}  // namespace vuvodez::test
