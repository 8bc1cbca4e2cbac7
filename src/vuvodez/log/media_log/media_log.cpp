/*
 * Hands an event to the attribution log either at once or after the media-log service has
 * confirmed its sequence value. commit_event builds a Commit with a fresh seq, confirm packs it
 * into a binary record and posts it, and the reply leads to on_seqs or, through a timer, to retry
 * and back to confirm. The Commit is captured by value in these callbacks, so the object itself
 * keeps no state between events.
 */
#include "vuvodez/log/media_log/media_log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/log/media_log/media_log_protocol.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "media_log#media_log";

constexpr std::string_view MEDIAS = "medias";
constexpr std::string_view COMMIT_ONLY_ONCE = "only_once";
constexpr std::string_view INCLUDE_ALL_MEDIAS = "include_all_medias";

constexpr int MAX_RETRY_COUNT = 3;
constexpr Seconds kRetryDelay = 3s;

constexpr int LOG_PROTOCAL_VER = 1;
constexpr int LOG_EXT_TYPE = 0;
// Eight random bytes become 16 hex characters; that text is what the record carries and what
// on_seqs compares.
constexpr size_t kSeqBytes = 8;
constexpr size_t kLongestText = 255;
constexpr size_t kCheckLength = 2;

std::string new_seq(Sdk& sdk) {
  std::string bytes(kSeqBytes, '\0');
  for (char& byte : bytes) byte = static_cast<char>(sdk.secure_random(0, 255));
  return to_hex(bytes);
}

// The lowest byte goes first and bits above `bytes` are cut off: 258 in two bytes gives 02 01.
void put_little_endian(std::string& record, uint64_t number, int bytes) {
  for (int i = 0; i < bytes; ++i) record += static_cast<char>(number >> (8 * i));
}

void put_short_text(std::string& record, std::string_view text) {
  put_little_endian(record, text.size(), 1);
  record += text;
}

}  // namespace

MediaLog::MediaLog(Sdk& sdk) : Vendor(sdk, "MEDIA_LOG", operations_of<MediaLog>()) {}

void MediaLog::commit_event(const Value& event_name, const Value& params, const Value& options) {
  if (!event_name.is_text()) {
    use<Log>().warn(kTag, "commit_event skip, event name is no text");
  } else if (options[COMMIT_ONLY_ONCE].is_false()) {
    use<OverseaApplog>().commit_event(event_name, params, options);
  } else {
    // The copies keep the event as it was at this call, since the reply and the timer run later,
    // when the caller may have changed its maps.
    confirm({event_name.text(), deep_copy(params), deep_copy(options), new_seq(sdk())});
  }
}

void MediaLog::confirm(const Commit& commit) {
  const std::optional<std::string> record = pack(commit);
  if (!record) {
    use<Log>().warn(kTag, "commit_event skip, a field is too long, event: ", commit.event_name);
    return;
  }
  const Value data = map({{"event", use<Crypt>().base64encode(*record)}});
  use<MediaLogProtocol>().post(MediaLogProtocol::QUERY_EVENT_SEQ, data,
                               [this, commit](bool ok, const Value& result, const Value& msg) {
                                 // A successful reply with no usable data takes the failure path
                                 // too, and so is asked again.
                                 if (ok && result.truthy()) {
                                   on_seqs(commit, result);
                                   return;
                                 }
                                 use<Log>().debug(kTag, "media log request fail, code is ", result,
                                                  " msg is ", msg);
                                 use<Timer>().once(kRetryDelay, [this, commit] { retry(commit); });
                               });
}

void MediaLog::on_seqs(const Commit& commit, const Value& seqs) {
  // Both values must be this commit's own: if the device matches but the account has an earlier
  // seq, the event is dropped.
  if (seqs["pzdidSeq"] == commit.seq && seqs["accountIdSeq"] == commit.seq) {
    use<OverseaApplog>().commit_event(commit.event_name, commit.params, commit.options);
  } else {
    use<Log>().debug(kTag, "ignore commit event ", commit.event_name);
  }
}

// The seq is kept from one attempt to the next, so a seq that the service stored before its reply
// was lost still matches. The record is packed anew, with the current time and user.
void MediaLog::retry(Commit commit) {
  if (commit.retries >= MAX_RETRY_COUNT) {
    use<Log>().debug(kTag, "retry max count fail");
    return;
  }
  ++commit.retries;
  confirm(commit);
}

std::optional<std::string> MediaLog::pack(const Commit& commit) const {
  const std::vector<std::string> texts{use<Sysinfo>().package_name().text(),
                                       to_text(use<Session>().USER_INFO.get("uid", "")),
                                       use<Sysinfo>().pzdid().text(), commit.event_name};
  const int64_t timestamp = sdk().wall_time();
  // The checksum runs over the numbers in decimal and the whole timestamp, without length bytes,
  // whereas the record below holds binary numbers and the timestamp's low four bytes. Both must
  // follow the same field order.
  const std::string check_text =
      concat(LOG_PROTOCAL_VER, commit.seq, join(texts, ""), timestamp, LOG_EXT_TYPE);

  std::string record;
  put_little_endian(record, LOG_PROTOCAL_VER, 1);
  record += commit.seq;
  for (const std::string& text : texts) {
    if (text.size() > kLongestText) return std::nullopt;
    put_short_text(record, text);
  }
  put_little_endian(record, static_cast<uint64_t>(timestamp), 4);
  put_little_endian(record, LOG_EXT_TYPE, 1);
  put_short_text(record, "");  // The extension.
  return record + to_upper(use<Md5>().sumhexa(check_text).substr(0, kCheckLength));
}

void MediaLog::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.constant("OPT_KEY", map({VUVODEZ_NAMED(MEDIAS), VUVODEZ_NAMED(COMMIT_ONLY_ONCE),
                                   VUVODEZ_NAMED(INCLUDE_ALL_MEDIAS)}));
}

}  // namespace vuvodez
