#include "sandbox/backend/analytics_services.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "sandbox/backend/multipart.h"
#include "sandbox/base64.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kStateSuccess = 2000000;
constexpr int kStateBadRecord = 4000000;

// Nothing unless the bytes are one whole gzip stream.
std::optional<std::string> gunzip(std::string bytes) {
  constexpr int kGzipOnly = MAX_WBITS + 16;
  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string text;
  int status = inflateInit2(&stream, kGzipOnly);
  for (std::array<char, 4096> block; status == Z_OK;) {
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = block.size();
    status = inflate(&stream, Z_NO_FLUSH);
    text.append(block.data(), block.size() - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return text;
}

// Takes fields from the front of a packed record. Past its end they come out short.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

  std::string bytes(size_t count) {
    std::string field(rest_.substr(0, count));
    rest_.remove_prefix(field.size());
    return field;
  }
  int64_t number(size_t size) {
    std::string field = bytes(size);
    std::reverse(field.begin(), field.end());
    int64_t number = 0;
    for (const unsigned char byte : field) number = number * 256 + byte;
    return number;
  }
  std::string text() { return bytes(static_cast<size_t>(number(1))); }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

std::optional<MediaLogService::Event> unpack(std::string_view record) {
  FieldReader read(record);
  const int64_t version = read.number(1);
  MediaLogService::Event event{read.bytes(16), read.text(), read.text(),
                               read.text(),    read.text(), read.number(4)};
  const int64_t extension_type = read.number(1);
  const std::string digest =
      md5_digest(concat(version, event.seq, event.package_name, event.account_id, event.device_id, event.name,
                        event.timestamp, extension_type, read.text()));
  if (version != 1 || read.rest() != to_upper(to_hex(digest.substr(0, 1)))) return std::nullopt;
  return event;
}

Response state_reply(int code, std::string_view msg, const Value& data = {}) {
  return Response::json(map({{"state", map({{"code", code}, {"msg", msg}})}, {"data", data}}));
}

}  // namespace

void AnalyticsCollector::install() {
  for (std::string_view path : {"/log/gbi_log", "/client/"}) {
    backend_.route(path, [this](const Request& request) { return collect(request); });
  }
}

Response AnalyticsCollector::collect(const Request& request) {
  const std::optional<std::string> lines = gunzip(MultipartForm(request).data("data"));
  if (!lines) return Response::failure(400);
  const Value batch = list();
  for (const std::string& line : split(*lines, '\n')) {
    const Value record = json::decode(line);
    if (!record["event"].is_text()) return Response::json(map({{"code", 1}}));
    batch.push(record);
  }
  batches_.push_back(batch);
  return Response::json(map({{"code", 0}}));
}

std::vector<Value> AnalyticsCollector::records() const {
  std::vector<Value> records;
  for (const Value& batch : batches_) {
    for (const Value& record : batch.items()) records.push_back(record);
  }
  return records;
}

void CrashCollector::install() {
  backend_.route("/dl/*", [this](const Request& request) {
    const Value record = json::decode(request.form()["data"].text());
    if (!request.path.ends_with("/create") || !record.has("crashid")) {
      return Response::json(map({{"message", "bad crash record"}}), 400);
    }
    records_.push_back(record);
    return Response::json(map(), 201);
  });
}

void MediaLogService::install() {
  backend_.route("/client/queryEventSeq", [this](const Request& request) { return query(request); });
}

Response MediaLogService::query(const Request& request) {
  const auto event = unpack(base64_decode(request.json()["data"]["event"].text()).value_or(""));
  if (!event) return state_reply(kStateBadRecord, "bad event record");
  events_.push_back(*event);
  const auto first_seq = [&event](FirstSeqs& seqs, const std::string& owner) {
    // Players who are not logged in have no account in common.
    return owner.empty() ? event->seq : seqs.try_emplace({owner, event->name}, event->seq).first->second;
  };
  return state_reply(kStateSuccess, "ok",
                     map({{"pzdidSeq", first_seq(by_device_, event->device_id)},
                          {"accountIdSeq", first_seq(by_account_, event->account_id)}}));
}

}  // namespace vuvodez::sandbox
