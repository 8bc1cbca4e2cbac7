/*
 * Keeps the package record in memory, serves it through `lread` as if it were a file, and derives
 * the SDK listing from the same content. Both are built anew on each call, so edits made between
 * calls show up. With a package folder the content comes from the file there, and the record in
 * memory is not consulted.
 */
#include "sandbox/host/sample_package.h"

#include "sandbox/host/file_service.h"
#include "sandbox/host/package_service.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"

namespace vuvodez::sandbox {

void SamplePackage::install() {
  // install() replaces the record, so edits through meta() have to come after it.
  meta_ = map({{"game_id", kGameId},
               {"product_code", kProductCode},
               {"package_name", "com.example.demo"},
               {"sdks", list()}});
  if (host_.options().package_dir.empty()) serve_file();

  if (host_.os() == Os::kAndroid) {
    host_.sync_command("GET_SDK_INFOS", [this](const Command&) { return listing(); });
    host_.sync_command("ZUVOZE_GET_ABILITY", [this](const Command& command) {
      Value keys = list();
      for (const Value::Entry& sdk : listing().entries()) {
        if (contains(sdk.value["ability"], command.text("ability"))) keys.push(sdk.key);
      }
      return map({{"sdks", keys}});
    });
    return;
  }
  host_.sync_function("get_sdk_infos", [this] { return json::encode(listing()); });
  if (host_.os() == Os::kWindows) {
    host_.sync_function("sdkinfo", [this] {
      return map({{"init_args", launch_args_.is_nil() ? std::nullopt : json::encode(launch_args_)},
                  {"program_private_dir", host_.service<FileService>().files_dir()}});
    });
  }
}

// The file is written when it is read, so that it shows every edit of the record.
void SamplePackage::serve_file() {
  host_.service<PackageService>();  // Its reader serves every other path.
  // The capture fetches the present `lread` before define() puts the new one in its place. Paths
  // other than the config file go on to that earlier reader.
  host_.define("lread", [this, read_other = host_.function("lread")](Args args) -> Values {
    if (args[0] != meta_path()) return read_other.apply(args);
    // Without a set text the record is encoded; an empty text yields no value, which reads as a
    // missing file.
    if (!file_text_) return {json::encode(file_content())};
    return {file_text_->empty() ? Value() : Value(*file_text_)};
  });
}

Value SamplePackage::add_sdk(std::string_view name, std::initializer_list<Value> abilities,
                             const Value& parameters) {
  Value entry = map({{"name", name}, {"ability", list(abilities)}, {"meta", parameters}});
  meta_["sdks"].push(entry);
  return entry;
}

std::string_view SamplePackage::meta_path() const {
  if (host_.os() == Os::kAndroid) return "zuvoze/sdkconfig.json";
  return host_.os() == Os::kIos ? "vuvodez/sdkconfig.json" : "sdkconfig.json";
}

Value SamplePackage::file_content() const {
  if (!host_.options().package_dir.empty())
    return json::decode(host_.call("lread", meta_path()).first().text());
  // A copy, because the renaming below and the `vendor` field that listing() adds must not reach
  // the live record. A text from set_file_text() plays no part here, so it changes what `lread`
  // gives but not the listing.
  Value content = deep_copy(meta_);
  if (host_.os() != Os::kIos) return content;
  // On iOS the parameters of an SDK are found under "meta_data" and no longer under "meta".
  for (const Value& entry : content["sdks"].items()) {
    if (!entry.has("meta")) continue;
    entry.set("meta_data", entry["meta"]);
    entry.erase("meta");
  }
  return content;
}

Value SamplePackage::listing() const {
  Value sdks = map();
  if (is_listing_hidden_) return sdks;
  for (const Value& entry : file_content()["sdks"].items()) {
    // The name becomes the key, so an entry without one cannot be listed.
    if (!entry["name"].has_text()) continue;
    if (host_.os() == Os::kIos) entry.set("vendor", entry["name"]);
    sdks.put(entry["name"], entry);
  }
  return sdks;
}

}  // namespace vuvodez::sandbox
