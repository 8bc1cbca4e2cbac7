// What the app was packaged with: "sdkconfig.json", and the listing of its SDKs. Edit both before the start.
//
// The built-in sample is a home-market package of the product "demo" with no SDK. A host with a package
// folder takes the file from there instead.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class SamplePackage final : public HostService {
 public:
  static constexpr std::string_view kProductCode = "demo";
  static constexpr std::string_view kGameId = "100001";

  using HostService::HostService;
  void install() override;

  // The record in "sdkconfig.json", live: meta().set("overseas", true).
  const Value& meta() const { return meta_; }
  // Adds an entry to `sdks` and gives it, for further fields such as `lua_vendor` and `version`.
  Value add_sdk(std::string_view name, std::initializer_list<Value> abilities = {},
                const Value& parameters = {});
  // Plays a broken package: the file holds this text, and is missing for "".
  void set_file_text(std::string text) { file_text_ = std::move(text); }
  // Plays a host that is not ready: its listing is empty.
  void hide_listing(bool is_hidden) { is_listing_hidden_ = is_hidden; }

  // What a launcher passed to the process on Windows.
  void set_launch_args(Value arguments) { launch_args_ = std::move(arguments); }

  // SDK key to entry, as this OS lists them.
  Value listing() const;

 private:
  std::string_view meta_path() const;
  Value file_content() const;
  void serve_file();

  Value meta_;
  Value launch_args_;
  std::optional<std::string> file_text_;
  bool is_listing_hidden_ = false;
};

}  // namespace vuvodez::sandbox
