// Texts that the game and the configuration centre hand to the monitoring package: log templates and
// printf-style formats with their values, file-name date flags, level ranges and size limits of a log file,
// dates for the time parser, and flamegraph task lists. The first byte of the rest chooses one.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/time.h"
#include "vuvodez/apm/config/flamegraph_config.h"
#include "vuvodez/apm/log/bucket/buckets.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/apm/log/text_form.h"
#include "vuvodez/apm/profile/flamegraph.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace {

using namespace vuvodez;

// The pieces between 0x01 bytes: the first is the pattern, the rest its values.
std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\x01') continue;
    out.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// A piece that reads as a number is one.
std::vector<Value> values_of(const std::vector<std::string>& parts) {
  std::vector<Value> values;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Value number = parse_number(parts[i]);
    values.push_back(number.is_nil() ? Value(parts[i]) : number);
  }
  return values;
}

// Some seconds within about 35,000 years of 1970, either way.
int64_t seconds_of(std::string_view text) {
  uint64_t bits = 0;
  for (size_t i = 0; i < text.size() && i < 8; ++i) bits = bits * 256 + static_cast<unsigned char>(text[i]);
  return static_cast<int64_t>(bits % (uint64_t{1} << 41)) - (int64_t{1} << 40);
}

void run_pure(char mode, std::string_view text) {
  const std::vector<std::string> parts = pieces(text);
  switch (mode % 6) {
    case 0: {
      const std::vector<std::string> values(parts.begin() + 1, parts.end());
      fill_template(parts[0], values);
      break;
    }
    case 1: {
      const std::vector<Value> values = values_of(std::vector<std::string>(parts.begin() + 1, parts.end()));
      format_strict(parts[0], Args(values.data(), values.size()));
      break;
    }
    case 2:
      replace_date_flags(parts[0], parts.size() > 1 ? seconds_of(parts[1]) : 0);
      break;
    case 3:
      parse_level_range(text);
      break;
    case 4:
      parse_size_limit(text);
      break;
    default: {
      const Value record = apm_time::parse(std::string(text));
      if (record.is_map()) apm_time::time(record);
      apm_time::format(seconds_of(text), text.size() % 2 == 0);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Input input = fuzz::split(data, size);
  if (input.rest.empty()) return 0;
  const char mode = input.rest[0];
  const std::string_view text = input.rest.substr(1);
  if (mode % 8 < 6) {
    fuzz::count_input();
    try {
      run_pure(mode, text);
    } catch (const Error&) {
      // Refused texts take their failure path.
    }
    return 0;
  }
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();
  sdk.use<Apm>().init();
  if (mode % 8 == 6) {
    sdk.use<Flamegraph>().register_flamegraph_fns(Callback([](Args) {}), Callback([](Args) {}));
    sdk.use<FlamegraphConfig>().handle_update(
        map({{"config", map({{"flamegraph_tasks", map({{"tasks", json::decode(text)}})}})}}));
  } else {
    const std::vector<Value> values = values_of(pieces(text));
    ApmLog& log = sdk.use<ApmLog>();
    log.logger().set_log_level(5);
    log.ErrorS(Args(values.data(), values.size()));
    log.Errorf(Args(values.data(), values.size()));
    log.Error(Args(values.data(), values.size()));
  }
  // The clock goes on from input to input, so the periodic reports still send what the inputs logged.
  fuzz::settle(device, fuzz::kReplyTime);
  return 0;
}
