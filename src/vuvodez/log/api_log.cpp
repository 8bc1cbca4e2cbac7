/*
 * Each logging method picks a level and hands `write` a closure that builds the record's data;
 * `write` asks the log whether that level and tag pass, and only then runs the closure, masks the
 * result and passes the line on. No state is kept between calls here, so they need no order.
 * `list_by_section` and `encode_header` write nothing: they prepare values that a caller logs
 * afterwards.
 */
#include "vuvodez/log/api_log.h"

#include <map>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"

namespace vuvodez {
namespace {

// An omitted weight arrives as nil, which equals no text, so such a call is written at the debug
// level.
LogLevel level_of(const Value& weight) {
  return weight == LOG_LEVEL::HIGH ? LogLevel::kInfo : LogLevel::kDebug;
}

// The same rule for a weight held as plain text. The two must agree, or `is_written` would answer
// for another level than the one `write` gets.
LogLevel level_of(std::string_view weight) {
  return weight == LOG_LEVEL::HIGH ? LogLevel::kInfo : LogLevel::kDebug;
}

std::string_view level_name(LogLevel level) {
  if (level == LogLevel::kError) return "error";
  if (level == LogLevel::kWarn) return "warn";
  return level == LogLevel::kInfo ? "info" : "debug";
}

// A nil action or type becomes "", but params go in as they come; `warn` and `error` put an empty
// map in place of nil params.
Value event_data(LogTag tag, const Value& action, const Value& action_type, const Value& params) {
  return map({{"tag", tag},
              {"action", action.or_else("")},
              {"action_type", action_type.or_else("")},
              {"params", params}});
}

// `field` is the key that the content stands under, "req_data" or "resp_data", so one builder
// serves both directions.
Value traffic_data(LogTag tag, const Value& cmd, std::string_view field, const Value& content) {
  return map({{"tag", tag.value_or("")}, {"cmd", cmd}, {field, content}});
}

}  // namespace

// `make_data` runs at most once and before this returns, which is why the callers' closures may
// capture their arguments by reference. They must not be kept for later.
template <class MakeData>
void ApiLog::write(LogLevel level, const Value& header, LogTag tag, std::string_view type,
                   MakeData make_data) {
  Log& log = use<Log>();
  if (!log.passes(level, tag)) return;
  // Masking is applied to the finished data, so a field added to any builder is covered without
  // further work there.
  log.write(level, tag,
            map({{"type", type}, {"level", level_name(level)}, {"data", mask_secrets(make_data())}}),
            mask_secrets(header).text());
}

// Answers for the methods that take a weight. `debug`, `info`, `warn` and `error` have fixed
// levels, so this says nothing about them.
bool ApiLog::is_written(std::string_view weight, LogTag tag) const {
  return use<Log>().passes(level_of(weight), tag);
}

void ApiLog::call_api(const Value& header, LogTag tag, const Value& api_name, const Value& weight,
                      const Value& opt) {
  write(level_of(weight), header, tag, "call_api", [&] {
    return map({{"tag", tag}, {"api_name", api_name}, {"params", opt["params"]}});
  });
}

// Shares the type "api_cb" with the asynchronous callback below; `cb_type` tells the two apart.
void ApiLog::call_api_sync_return(const Value& header, LogTag tag, const Value& api_name, const Value& weight,
                                  const Value& opt) {
  write(level_of(weight), header, tag, "api_cb", [&] {
    return map({{"tag", tag}, {"cb_type", "sync"}, {"api_name", api_name}, {"params", opt["params"]}});
  });
}

void ApiLog::call_api_async_callback(const Value& header, LogTag tag, const Value& api_name,
                                     const Value& weight, const Value& opt, const Value& cb) {
  write(level_of(weight), header, tag, "api_cb", [&] {
    return map({{"tag", tag},
                {"cb_type", "async"},
                {"api_name", api_name},
                {"cb", cb.is_callback() ? Value(kCallbackText) : cb.or_else("_cb_miss")},
                {"params", opt["params"]}});
  });
}

void ApiLog::debug(const Value& header, LogTag tag, const Value& action, const Value& action_type,
                   const Value& params) {
  write(LogLevel::kDebug, header, tag, "user_event",
        [&] { return event_data(tag, action, action_type, params); });
}

void ApiLog::info(const Value& header, LogTag tag, const Value& action, const Value& action_type,
                  const Value& params) {
  write(LogLevel::kInfo, header, tag, "user_event",
        [&] { return event_data(tag, action, action_type, params); });
}

void ApiLog::warn(const Value& header, LogTag tag, const Value& warn_msg, const Value& params) {
  write(LogLevel::kWarn, header, tag, "user_event", [&] {
    return map({{"tag", tag}, {"warn_msg", warn_msg.or_else("")}, {"params", params.or_else(map())}});
  });
}

void ApiLog::error(const Value& header, LogTag tag, const Value& error_code, const Value& error_msg,
                   const Value& params) {
  write(LogLevel::kError, header, tag, "user_event", [&] {
    return map({{"tag", tag},
                {"err_code", to_text(error_code)},
                {"err_msg", error_msg.or_else("")},
                {"params", params.or_else(map())}});
  });
}

// The command is looked up inside the request at content_body.cmd, but inside a reply at msg.cmd;
// where it is absent both record "".
void ApiLog::rpc_send(const Value& header, LogTag tag, const Value& weight, const Value& request) {
  write(level_of(weight), header, tag, "rpc_req", [&] {
    return traffic_data(tag, request["content_body"]["cmd"].or_else(""), "req_data", request.or_else(map()));
  });
}

void ApiLog::rpc_receive(const Value& header, LogTag tag, const Value& weight, const Value& content) {
  write(level_of(weight), header, tag, "rpc_resp",
        [&] { return traffic_data(tag, content["msg"]["cmd"].or_else(""), "resp_data", content); });
}

// HTTP traffic is written under the RPC types, "rpc_req" here and "rpc_resp" below. It has no
// command, so nil is passed for it.
void ApiLog::http_send(const Value& header, LogTag tag, const Value& weight, const Value& content) {
  write(level_of(weight), header, tag, "rpc_req", [&] { return traffic_data(tag, {}, "req_data", content); });
}

void ApiLog::http_receive(const Value& header, LogTag tag, const Value& weight, const Value& content) {
  write(level_of(weight), header, tag, "rpc_resp",
        [&] { return traffic_data(tag, {}, "resp_data", content); });
}

// Seven items at size 3 give sections of 3, 3 and 1, since positions 0, 3 and 6 each open one. An
// empty list gives no sections at all.
Value ApiLog::list_by_section(const Value& items, int64_t section_size) {
  // A size of zero would be a division by zero in the remainder below.
  require(section_size > 0, "a section holds at least one item");
  Value sections = list();
  int64_t position = 0;
  for (const Value& item : items.items()) {
    // A section is opened just before an item goes into it, so none stays empty and the last one
    // exists when it is pushed to.
    if (position % section_size == 0) sections.push(list());
    // The increment moves on and stamps at once, so the test above has to come first, while the
    // position still counts from 0.
    item.set("log_orig_index", ++position);
    sections.at(sections.size() - 1).push(item);
  }
  return sections;
}

std::string ApiLog::encode_header(const Value& facts) {
  // The map orders the keys as text, so "a10" comes before "a2". Two keys with the same text
  // become one entry, with the value met last.
  std::map<std::string, Value> sorted;
  for (const auto& [key, value] : facts.entries()) sorted[to_text(key)] = value;
  std::vector<std::string> entries;
  for (const auto& [key, value] : sorted) entries.push_back(concat(key, '=', value));
  return join(entries, " ");
}

void ApiLog::describe(Exports& exports) {
  exports.constant("LOG_LEVEL", map({{"HIGH", LOG_LEVEL::HIGH}, {"LOW", LOG_LEVEL::LOW}}));
  exports.function("call_api", &ApiLog::call_api);
  exports.function("call_api_sync_return", &ApiLog::call_api_sync_return);
  exports.function("call_api_async_callback", &ApiLog::call_api_async_callback);
  exports.function("debug", &ApiLog::debug);
  exports.function("info", &ApiLog::info);
  exports.function("warn", &ApiLog::warn);
  exports.function("error", &ApiLog::error);
  exports.function("rpc_send", &ApiLog::rpc_send);
  exports.function("rpc_receive", &ApiLog::rpc_receive);
  exports.function("http_send", &ApiLog::http_send);
  exports.function("http_receive", &ApiLog::http_receive);
  // A default argument is not part of a function pointer, so the wrapper fills in the section size
  // when a caller leaves it out.
  exports.function("list_by_section", [](const Value& items, std::optional<int64_t> section_size) {
    return list_by_section(items, section_size.value_or(kDefaultSectionSize));
  });
  exports.function("encode_header", &ApiLog::encode_header);
}

}  // namespace vuvodez
