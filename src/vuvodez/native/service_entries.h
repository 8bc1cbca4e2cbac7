// The small entry modules of native games: each adapts one service of the SDK to the host bridge, and each
// answers in the form its callers know: the reply record, raw values, or a record of its own.
#pragma once

namespace vuvodez {

class Exports;
class Sdk;

namespace native_entries {

// `native.modules.age_mark`: the age mark, in reply records.
void describe_age_mark(Sdk& sdk, Exports& exports);
// `native.modules.vuvodez_config`: the configuration store, in raw values.
void describe_config(Sdk& sdk, Exports& exports);
// `native.modules.logbus`: media events, with the native defaults filled into the host's options.
void describe_logbus(Sdk& sdk, Exports& exports);
// `native.modules.share`: sharing, in reply records.
void describe_share(Sdk& sdk, Exports& exports);
// `native.modules.system_info`: the screen cut-out, raw.
void describe_system_info(Sdk& sdk, Exports& exports);
// `native.modules.webview`: web pages, in reply records.
void describe_webview(Sdk& sdk, Exports& exports);
// `native.utils.file`: file download, in download records {code, msg, data}.
void describe_file(Sdk& sdk, Exports& exports);

}  // namespace native_entries
}  // namespace vuvodez
