// The contract between the attribution fan-out (oversea_applog.h) and an adapter that takes its events.
#pragma once

namespace vuvodez {

class Exports;
class Sdk;

// A second base for a Vendor that overrides `commit_event`. Its `init` begins with `restore_ldu` and ends
// with `OverseaApplog::register_applog_events`.
class AttributionMedia {
 public:
  // The player's limited-data-use choice, which the fan-out writes. While it is true the adapter's
  // `commit_event` sends nothing.
  bool enable_ldu = false;

 protected:
  AttributionMedia() = default;
  ~AttributionMedia() = default;

  // Takes over the stored choice, so that it holds from the first event after a restart.
  void restore_ldu(Sdk& sdk);
  // Exports `enable_ldu`.
  void describe_ldu(Exports& exports);
};

}  // namespace vuvodez
