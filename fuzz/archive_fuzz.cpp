// Compressed data from the network and archives on disk: gzip and zlib streams, whole and fed in pieces, and
// zip archives that a Windows app extracts itself.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/libs/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // However the input is cut, a stream reads what the whole reads, and fails where it fails.
  const std::optional<std::string> whole = un_gzip_data(bytes);
  ZlibStream stream = ZlibStream::inflate();
  std::string pieces;
  bool sound = true;
  for (size_t at = 0; sound && at < bytes.size(); at += 7) {
    sound = stream.feed(bytes.substr(at, 7), ZlibStream::Flush::kNone, pieces);
  }
  if ((sound && stream.has_ended()) != whole.has_value() || (whole && pieces != *whole)) std::abort();

  sandbox::Device& device = fuzz::device(Os::kWindows);
  const std::string folder = device.host().options().data_dir;
  const std::string archive = folder + "/fuzz.zip";
  std::ofstream(archive, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  device.sdk().use<Zip>().unzip(archive, folder + "/unzipped", [](Args) {});
  fuzz::settle(device);
  std::filesystem::remove_all(folder + "/unzipped");
  return 0;
}
