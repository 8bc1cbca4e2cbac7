// A zipped client log that the game asks the SDK to upload: its bytes, its name and the size limit come from
// the input. The byte after the OS chooses the name, the next one the limit; the rest is the file. The first
// byte chooses, beside the OS, which of the three upload calls takes it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/core/error.h"
#include "vuvodez/log/log_collector.h"
#include "vuvodez/log/upload_log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kNames[] = {"/fuzz.zip",    "/fuzz.log", "/logs/../fuzz.zip",
                                       "/missing.zip", "/.zip",     "/fuzz.ZIP"};
// The file that each name finds, written with the input's bytes; none for the name that finds nothing.
constexpr std::string_view kWritten[] = {"/fuzz.zip", "/fuzz.log", "/fuzz.zip", "", "/.zip", "/fuzz.ZIP"};
static_assert(std::size(kWritten) == std::size(kNames));
constexpr double kLimits[] = {0, 1, 64, 1024 * 1024, -1};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  if (input.rest.size() < 2) return 0;
  const size_t chosen = static_cast<uint8_t>(input.rest[0]) % std::size(kNames);
  const std::string_view name = kNames[chosen];
  const double limit = kLimits[static_cast<uint8_t>(input.rest[1]) % std::size(kLimits)];
  const std::string_view bytes = input.rest.substr(2);
  sandbox::Device& device = fuzz::device(input.os);
  const std::string folder = device.host().options().data_dir;
  const std::string written = kWritten[chosen].empty() ? "" : folder + std::string(kWritten[chosen]);
  if (!written.empty()) {
    std::ofstream(written, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string path = folder + std::string(name);
  Sdk& sdk = device.sdk();
  try {
    UploadLog& upload = sdk.use<UploadLog>();
    upload.set_max_size(Value(limit));
    switch (input.variant % 3) {
      case 0:
        upload.upload_client_log(path);
        break;
      case 1:
        upload.upload_client_log_v2(path, map({{"ext", map()}}), [](Args) {});
        break;
      default:
        sdk.use<LogCollector>().upload_client_log(path, map({{"file_name", name.substr(1)}}), [](Args) {});
    }
  } catch (const Error&) {
    // A game's wrong argument is an Error at the call; the uploads themselves must not throw later.
  }
  fuzz::settle(device, fuzz::kReplyTime);
  if (!written.empty()) std::filesystem::remove(written);
  return 0;
}
