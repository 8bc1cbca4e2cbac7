#include "sandbox/host/http_service.h"

#include "sandbox/host/disk.h"
#include "sandbox/host/json_argument.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {
namespace {

namespace feature = NATIVE_SUPPORT_FUNCTION_NAMES;

constexpr std::string_view kBoundary = "sandbox-host-7d93c1f05be24a68";

std::string quoted(const Value& name) {
  const std::string on_one_line = replace_all(replace_all(to_text(name), "\r", "%0D"), "\n", "%0A");
  return concat('"', replace_all(on_one_line, "\"", "%22"), '"');
}

// Nothing when a file of the form cannot be read.
std::optional<std::string> multipart_body(const disk::Device& device, const Value& parts) {
  std::string body;
  for (const Value& part : parts.items()) {
    body += concat("--", kBoundary, "\r\nContent-Disposition: form-data; name=", quoted(part["name"]));
    if (part["type"] != "file") {
      body += concat("\r\n\r\n", part["data"].or_if_nil(""), "\r\n");
      continue;
    }
    const std::filesystem::path path = device.local(part["file_path"].text());
    const std::optional<std::string> bytes = disk::read(path);
    if (!bytes) return std::nullopt;
    body += concat("; filename=", quoted(part["file_name"].or_else(path.filename().string())),
                   "\r\nContent-Type: ", part["content_type"], "\r\n\r\n", *bytes, "\r\n");
  }
  return concat(body, "--", kBoundary, "--\r\n");
}

// Applies what the request record asks of a POST's body. False when it cannot be put together.
bool finish_body(const disk::Device& device, Request& request, const Value& params) {
  if (params["Content-Type"].has_text())
    request.headers.emplace("content-type", params["Content-Type"].text());
  if (params["safe_formdata"].is_table()) {
    std::optional<std::string> form = multipart_body(device, params["safe_formdata"]);
    if (!form) return false;
    request.body = std::move(*form);
    request.headers["content-type"] = concat("multipart/form-data; boundary=", kBoundary);
  }
  if (params["use_gzip"].truthy()) {
    request.body = gzip_data(request.body);
    request.headers["content-encoding"] = "gzip";
  }
  return true;
}

}  // namespace

void HttpService::install() {
  on_restart();
  host_.on_poll([this] { carrier_->pump(); });
  switch (host_.os()) {
    case Os::kAndroid:
      return install_android();
    case Os::kIos:
      return install_ios();
    case Os::kWindows:
      return install_windows();
  }
}

void HttpService::on_restart() {
  transfers_.clear();
  trust_ = {.certificates = root_certificates_};
  limits_ = {};
  carrier_ =
      host_.options().backend_url.empty() ? make_in_process_carrier(host_) : make_curl_carrier(host_, trust_);
}

void HttpService::install_root_certificate(const std::string& pem) {
  root_certificates_ += pem + "\n";
  trust_.certificates += pem + "\n";
}

void HttpService::start(std::string method, std::string_view url, const Value& headers, const Value& params,
                        std::string body, Reply reply) {
  require(headers.is_table() && params.is_table(), "the headers and the parameters must be records");
  Headers texts;
  for (const Value::Entry& header : headers.entries()) texts[to_text(header.key)] = to_text(header.value);
  Request request(std::move(method), std::string(url), texts, std::move(body));
  if (request.headers.contains("range") && params["param_if_range"].has_text()) {
    request.headers["if-range"] = params["param_if_range"].text();
  }

  std::erase_if(transfers_, [](const auto& transfer) { return transfer->has_ended(); });
  const auto transfer =
      std::make_shared<HttpTransfer>(host_, std::move(reply), shallow_copy(params), limits_);
  transfers_.push_back(transfer);
  if (request.method == "HEAD") transfer->want_headers_only();
  if (request.method == "POST" && !finish_body(host_.device(), request, params)) return transfer->abort();
  carrier_->send(request, transfer);
}

// A list of ids with nothing left to stop is stopped already; only an empty list fails.
Value HttpService::stop(const Value& task_ids) {
  bool named = false;
  for (const auto& transfer : transfers_) {
    const Value task_id = transfer->params()["taskId"];
    if (transfer->has_ended() || task_id.is_nil() || !contains(task_ids, task_id)) continue;
    transfer->abort(DOWNLOAD_ERROR_CODES::CANCELLED);
  }
  for (const Value& id : task_ids.items()) named = named || !id.is_nil();
  return map({{"succ", named}});
}

Value HttpService::add_certificate(const Value& description, std::string_view certificate) {
  require(description["name"].is_text(), "a certificate needs a name");
  if (certificate.starts_with("-----BEGIN CERTIFICATE")) trust_.certificates += concat(certificate, '\n');
  return map({{"succ", !certificate.empty()}});
}

void HttpService::update_limits(const Value& config) {
  require(config.is_table(), "the configuration must be a record");
  limits_.limit_speed = config["limit_speed"].number_or(limits_.limit_speed);
  if (const double s = config["limit_interval"].number_or(0); s > 0) limits_.limit_interval = Seconds(s);
  if (const int64_t size = config["read_buffer_size_bytes"].integer_or(0); size > 0) {
    limits_.read_buffer_size = static_cast<size_t>(size);
  }
  if (const auto ms = config["progress_notify_interval"].number()) {
    limits_.progress_interval = Seconds(*ms / 1000);
  }
}

void HttpService::install_android() {
  const auto request_command = [this](std::string_view code, std::string method) {
    host_.async_command(code, [this, method](const Command& command, Reply reply) {
      const Value params = command.table("params");
      const Value headers = method == "HEAD" ? table_or_empty(params["headers"]) : params["headers"];
      start(method, command.text("url"), headers, params, command.chunk.text(), reply);
    });
  };
  request_command("HTTP_GET", "GET");
  request_command("HTTP_POST", "POST");
  request_command("HTTP_HEADERS", "HEAD");

  host_.async_command("HTTP_STOP", [this](const Command& command, Reply reply) {
    reply.json(stop(command.table("taskIdArr")));
  });
  host_.async_command("HTTP_ADD_CERT", [this](const Command& command, Reply reply) {
    reply.json(add_certificate(command.params, command.chunk.text()));
  });
  host_.invoke_command("HTTP_UPDATE_CONFIG", [this](const Command& command) {
    update_limits(command.params);
    return Value();
  });
  for (const auto name : {feature::HTTP_DOWNLOAD, feature::HTTP_DOWNLOAD_RANGE, feature::HTTP_STOP,
                          feature::HTTP_BATCH_STOP, feature::DOWNLOAD_SINGLE_POOL}) {
    host_.set_feature(name, true);
  }
}

void HttpService::install_ios() {
  const auto get = [this](Reply reply, std::string_view url, const Value& headers, const Value& file,
                          std::string_view text) {
    const Value params = record_argument(text);
    params.set("file", file);
    start("GET", url, headers, params, "", reply);
  };
  for (const std::string_view name : {"http_get", "http_get_file", "http_get_file_limit_speed"}) {
    host_.async_function(name, get);
  }
  host_.async_function(feature::HTTP_DOWNLOAD_RANGE, get);

  host_.async_function("http_post",
                       [this](Reply reply, std::string_view url, const Value& headers, const Value& body,
                              const Value& content_type, std::string_view text) {
                         const Value params = record_argument(text);
                         params.set("Content-Type", content_type);
                         start("POST", url, headers, params, body.text(), reply);
                       });
  host_.async_function("http_get_headers", [this](Reply reply, std::string_view url, const Value& headers) {
    start("HEAD", url, headers, map(), "", reply);
  });
  host_.async_function("http_stop", [this](Reply reply, const Value& first, std::string_view text) {
    const Value result = stop(record_argument(text)["task_array"].or_else(list({first})));
    reply.values({result["succ"], result});
  });
  host_.async_function("http_add_cert", [this](Reply reply, std::string_view text, std::string_view bytes) {
    reply.json(add_certificate(record_argument(text), bytes));
  });
  host_.sync_function("http_update_config",
                      [this](std::string_view text) { update_limits(record_argument(text)); });

  // Nothing is cached here, and the last function only announces a feature.
  host_.sync_function("http_remove_cache", [] {});
  host_.sync_function("http_enable_cache", [](const Value&) {});
  host_.sync_function(feature::HTTP_BATCH_STOP, [] {});
}

void HttpService::install_windows() {
  for (const std::string_view name : {"http_get", "http_get_file"}) {
    host_.async_function(
        name, [this](Reply reply, std::string_view url, const Value& headers, const Value& params) {
          start("GET", url, headers, params, "", reply);
        });
  }
  host_.async_function("http_post",
                       [this](Reply reply, std::string_view url, const Value& headers, const Value& body) {
                         start("POST", url, headers, map(), body.text(), reply);
                       });
  host_.async_function("http_stop_file",
                       [this](Reply reply, const Value& task_id) { reply.json(stop(list({task_id}))); });
  host_.async_function("http_add_cert", [this](Reply reply, std::string_view text, std::string_view bytes) {
    reply.json(add_certificate(record_argument(text), bytes));
  });
  host_.async_function("http_add_cert_pin", [this](Reply reply, std::string_view text, std::string_view key) {
    const Value pattern = record_argument(text)["host_pattern"];
    const bool is_sound = pattern.has_text() && !key.empty();
    if (is_sound) trust_.pins.push_back({pattern.text(), std::string(key)});
    reply.json(map({{"succ", is_sound}}));
  });
  host_.sync_function("http_update_download_config", [this](const Value& config) { update_limits(config); });

  // Not HTTP_BATCH_STOP: a stop names one task to this host.
  for (const auto name : {feature::HTTP_DOWNLOAD, feature::HTTP_DOWNLOAD_RANGE_V1, feature::HTTP_STOP,
                          feature::DOWNLOAD_SINGLE_POOL}) {
    host_.set_feature(name, true);
  }
}

}  // namespace vuvodez::sandbox
