/*
 * Uploads one file over HTTP as a form of two parts, with a doubling wait between attempts, and
 * tells the bridge what kind of host it runs on. An upload goes from the entry through the checks
 * to a single post, and the reply either answers the caller or sets a timer that enters again at
 * the top. The retry state lives in the `options` table rather than in the module, so two uploads
 * given the same table draw on the same budget.
 */
#include "vuvodez/apm/common/vuvodez_utils.h"

#include <cmath>
#include <limits>
#include <memory>

#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/common/file_utils.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_vuvodez_utils";
constexpr int kMaxRetryBudget = 10;
constexpr int kDefaultRetryCodes[] = {429, 500, 502, 503, 504};
constexpr std::string_view kMinimumNativeVersion = "2.2.4";

// A table from the caller replaces the default header as a whole, so `rawFile` is then sent only
// if the caller names it. Note that the default is the text "true", not a boolean.
Value headers_of(const Value& params) {
  return params["http_header"].is_table() ? params["http_header"] : map({{"rawFile", "true"}});
}

bool is_finite_number(const Value& value) { return value.is_number() && std::isfinite(value.number_or(0)); }

// Decides on a retry and also caps the budget in `options`. Without both figures in a map the
// first failure is final.
bool may_retry(const Value& options, int code) {
  // A figure that is no finite number would set a timer of no length and the upload would never answer.
  if (!options.is_map() || !is_finite_number(options["retry_budget"]) ||
      !is_finite_number(options["retried_count"])) {
    return false;
  }
  // The cap is written back because the timer later subtracts from the stored figure: a budget of
  // 50 becomes 10 here and 9 at the next attempt.
  if (options["retry_budget"].number_or(0) > kMaxRetryBudget) options.set("retry_budget", kMaxRetryBudget);
  // The bound on `retried_count` also bounds the wait: a count of 10 still passes and gives 2^10 =
  // 1024 seconds, 11 is refused.
  if (options["retry_budget"].number_or(0) < 1 || options["retried_count"].number_or(0) > kMaxRetryBudget) {
    return false;
  }
  const Value list = options["retry_code_list"];
  // A list with items replaces the default codes, so {408} retries 408 but no longer 503. An empty
  // list falls through to the defaults.
  if (list.is_list() && !list.empty()) {
    for (const Value& item : list.items()) {
      if (item.is_number() && item.number_or(0) == code) return true;
    }
    return false;
  }
  for (int retryable : kDefaultRetryCodes) {
    if (retryable == code) return true;
  }
  return false;
}

}  // namespace

bool ApmHostUtils::has_upgrade_log_file_native() const { return host().has(host_names::kJsonBinding); }

bool ApmHostUtils::is_windows_os() const { return sdk().os() == Os::kWindows; }

void ApmHostUtils::upload_file_to_dorix(const Value& url, const Value& params, const std::string& full_path,
                                        const Value& options, UploadDone given) {
  if (!given) return;
  // An error under the protection still answers, once: the caller's own answer may be what failed.
  const auto answered = std::make_shared<bool>(false);
  // The flag is raised before the caller's function runs, so an exception thrown inside it is not
  // reported to it a second time. It is shared because `done` is copied into the reply's closure
  // and outlives this call.
  const UploadDone done = [answered, given](bool ok, const Value& result, const std::string& message) {
    *answered = true;
    given(ok, result, message);
  };
  use<Apm>().guard([&] {
    try {
      upload_checked(url, params, full_path, options, done);
    } catch (const std::exception& error) {
      // Rethrown after the answer so that the guard sees the failure too.
      if (!*answered) done(false, CODE_ERROR_PARAMS, error.what());
      throw;
    }
  });
}

void ApmHostUtils::upload_checked(const Value& url, const Value& params, const std::string& full_path,
                                  const Value& options, const UploadDone& done) {
  // The count must be a number by the time `may_retry` reads it; left nil, it would rule out a
  // retry even with a budget.
  if (options.is_map() && options["retried_count"].is_nil()) options.set("retried_count", 0);
  if (!is_windows_os() && !has_upgrade_log_file_native()) {
    return done(false, CODE_NOT_SUPPORT, "sdk(native) version not support");
  }
  const Value name = get_file_name(full_path);
  if (!name.is_text()) return done(false, CODE_ERROR_PARAMS, "file_name should not be nil");
  if (!params["form_header"].is_map()) {
    return done(false, CODE_ERROR_PARAMS, "miss form_header or form_header is invalid,won't upload file.");
  }
  if (is_windows_os()) {
    const Value version = use<PackageMeta>().get_sdk_version_name("VUVODEZ");
    // A version that has no text does not stop the upload; one that is present must be at least
    // the minimum.
    if (version.has_text() && compare_versions(version.text(), kMinimumNativeVersion) < 0) {
      return done(false, CODE_NOT_SUPPORT, concat("expect vuvodez_ver above v2.2.4 but got", version.text()));
    }
  }
  upload_once(url, params, full_path, name.text(), options, done);
}

void ApmHostUtils::upload_once(const Value& url, const Value& params, const std::string& full_path,
                               const std::string& file_name, const Value& options, const UploadDone& done) {
  require(url.is_text(), "bad argument #1 to 'upload_file_to_dorix' (string expected)");
  const std::string resource = use<JsonUtils>().encode(params["form_header"]).value_or("{}");
  // Everything is captured by value, since the reply may come after this call's references are
  // gone.
  const auto answer = [this, url, params, full_path, file_name, options, done](const Value& reply) {
    on_answer(reply, url, params, full_path, file_name, options, done);
  };
  // Here the form gets the file's path and the post's own body is a placeholder; the Windows way
  // below reads the content into memory and builds the body itself.
  if (!is_windows_os()) {
    NativeBuildFormData form;
    form.add_file("file", full_path, "application/octet-stream", file_name);
    form.add_part("resource", resource);
    use<HttpClient>().post(url.text(),
                           map({{"safe_formdata", form.get_part()}, {"headers", headers_of(params)}}),
                           NativeBuildFormData::content_type(), NativeBuildFormData::empty_body(), answer);
    return;
  }
  const std::optional<std::string> content = use<FileSystem>().readfile_fullpath(full_path);
  // An empty file is refused like one that can't be read.
  if (!content || content->empty())
    return done(false, CODE_ERROR_PARAMS, "no file data to send,won't upload file.");
  FormData form(sdk());
  form.add_simple_part("resource", resource);
  form.add_part("file", *content, {}, {}, file_name);
  use<HttpClient>().post(url.text(),
                         map({{"acceptable", "application/json"}, {"headers", headers_of(params)}}),
                         form.content_type(), form.build(), answer);
}

void ApmHostUtils::on_answer(const Value& answer, const Value& url, const Value& params,
                             const std::string& full_path, const std::string& file_name, const Value& options,
                             const UploadDone& done) {
  // Only 200 counts as success. A 204 goes on as a failure with code 204, which the default codes
  // don't retry.
  if (answer["status"] == 200)
    return done(true, map({{"file_path", full_path}, {"file_name", file_name}}), "");
  // A status that is no whole number an int holds is none.
  const Value status = answer["status"];
  const int code = status.is_number()
                       ? static_cast<int>(read_count_or(status, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max(), -1))
                       : -1;
  const std::string message = to_text(answer["body"].or_if_nil(""));
  if (!may_retry(options, code)) return done(false, code, message);
  const double retried = options["retried_count"].number_or(0);
  // Taken from the count before it is raised, so the first retry waits 2^0 = 1 second.
  const double delay = std::pow(2.0, retried);
  use<Log>().debug(kTag, "retry upload, budget:", options["retry_budget"], " retried:", retried,
                   " delay:", delay, " file:", full_path);
  // The retry repeats the checks and, on Windows, the reading of the file. With a budget of 2 and
  // a count of 0, failures wait 1 s and then 2 s; the third finds a budget of 0 and answers, after
  // three posts in total.
  use<Timer>().once(Seconds(delay), [this, url, params, full_path, options, done] {
    options.set("retry_budget", options["retry_budget"].number_or(0) - 1);
    options.set("retried_count", options["retried_count"].number_or(0) + 1);
    upload_file_to_dorix(url, params, full_path, options, done);
  });
}

void ApmHostUtils::describe(Exports& exports) {
  exports.function("has_upgrade_log_file_native", &ApmHostUtils::has_upgrade_log_file_native);
  exports.function("is_windows_os", &ApmHostUtils::is_windows_os);
  exports.constant("ERROR", map({VUVODEZ_NAMED(CODE_NOT_SUPPORT), VUVODEZ_NAMED(CODE_ERROR_PARAMS)}));
  // Without a callback nothing happens. A path that is no text has no file name, and the upload answers so.
  exports.function("upload_file_to_dorix", [this](const Value& url, const Value& params, const Value& path,
                                                  const Value& options, const Value& cb) {
    if (!cb.is_callback()) return;
    upload_file_to_dorix(url, params, path.text(), options,
                         [cb = cb.callback()](bool ok, const Value& result, const std::string& message) {
                           // Success passes two arguments and failure three. The trailing `void()`
                           // drops the callback's results so that the lambda returns nothing.
                           if (ok) return cb(true, result), void();
                           cb(false, result, message);
                         });
  });
}

}  // namespace vuvodez
