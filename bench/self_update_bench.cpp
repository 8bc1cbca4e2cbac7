// The SDK's self-update: its code package is checked against the digest of its list entry and then unpacked.
// An archive that unpacks to many times its size shows whether either step holds the contents in memory.
#include <filesystem>
#include <string>

#include "bench/bench_game.h"
#include "bench/heap.h"
#include "bench/measure.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/crypto.h"
#include "sandbox/host/file_service.h"
#include "sandbox/host/zip_service.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/code_package_init.h"

namespace vuvodez::bench {
namespace {

// Measures the highest heap use of one self-update whose package holds a single 64 MiB file of one
// repeated letter. The archive is published to the sandbox's download service and its entry to the
// config service, then CodePackageInit runs against both. The peak comes from the counters in
// bench/heap.h, which see what this thread takes through operator new.
constexpr size_t kUnpackedSize = size_t(64) << 20;

void self_update_heap(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  sandbox::Backend& backend = game.world().backend();
  const std::string archive = sandbox::ZipService::archive_of(
      {{"vuvodez/code.bin", std::string(kUnpackedSize, 'x')}}, /*deflated=*/true);
  const std::string folder = "bz_custom_res/vuvodez_vesk/9.0";
  backend.service<sandbox::DownloadService>().publish(concat("res/", folder, "/vesk.zip"), archive);
  // Digest and size are computed from the archive itself, and folder and file match the path it
  // was published under, so the entry describes exactly what is downloaded.
  const Value entry = map({{"key", "vuvodez_vesk"},
                           {"version", "9.0"},
                           {"baseUrl", "https://cdn.example.com/files/res"},
                           {"basePath", "files/res"},
                           {"origin", map({{"folder", folder},
                                           {"file", "vesk.zip"},
                                           {"file_md5", to_hex(sandbox::md5_digest(archive))},
                                           {"size", int64_t(archive.size())}})},
                           {"size", int64_t(archive.size())}});
  sandbox::ConfigCenterService& config = backend.service<sandbox::ConfigCenterService>();
  config.publish("vuvodez_biz", map({{"mivo_vesk_update_enable", true}}));
  config.publish("bz_custom_res", map({{"vuvodez_vesk", entry}}));
  const std::filesystem::path unpacked = game.host().service<sandbox::FileService>().files_dir() +
                                         "/vuvodez_res/vuvodez_vesk/9.0/vuvodez/code.bin";
  for (auto _ : state) {
    Value reply;
    const int64_t before = bytes_in_use();
    // Lowers the peak to the present use. Otherwise the 64 MiB string from which the archive was
    // made would still stand as the peak.
    reset_peak_bytes();
    // The callback writes to reply by reference, so reply is read after settle and must outlive
    // it.
    game.sdk().use<CodePackageInit>().init(map(), [&](const Value& answer) { reply = answer; });
    game.world().settle();
    // Read before the checks, so that their own allocations do not count.
    state.counters["bytes"] = static_cast<double>(peak_bytes_in_use() - before);
    require(reply["data"]["res_updated"].is_true(), "the package was not applied");
    require(std::filesystem::file_size(unpacked) == kUnpackedSize, "the package was not unpacked");
    // Two steps up from code.bin is the folder 9.0, which goes with everything unpacked in it.
    std::filesystem::remove_all(unpacked.parent_path().parent_path());
  }
}
// The counter is assigned and not summed, so a single iteration makes it the figure of that one
// update.
BENCHMARK(self_update_heap)->Iterations(1);

}  // namespace
}  // namespace vuvodez::bench
