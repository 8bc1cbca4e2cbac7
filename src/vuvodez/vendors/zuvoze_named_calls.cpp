// The multi-SDK bridge over host functions called by name: iOS, and the subset that Windows has.
#include "vuvodez/core/json.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/package_meta_file.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kSuccessStatus = "0";

std::string_view pay_failure_message(std::string_view status) {
  if (status == "1") return "PAY_FAILED";
  return status == "2" ? "PAY_CANEL" : "";
}

class NamedCallsZuvoze : public Zuvoze {
 public:
  using Zuvoze::Zuvoze;

 protected:
  HostCalls& calls() const { return use<HostCalls>(); }

  void send_cast(std::string_view channel, std::string_view code, const Value& params,
                 const Value& chunk) override {
    calls().sync_call("zuvoze_cast", channel, code, JsonRecord{params}, chunk.or_else(""));
  }

  Value send_sync(std::string_view channel, std::string_view code, const Value& params,
                  const Value& chunk) override {
    return json::decode_if_text(
        calls().sync_call("zuvoze_sync_call", channel, code, JsonRecord{params}, chunk.or_else("")));
  }

  Value ask_sdk_infos() override { return json::decode_if_text(calls().sync_call("get_sdk_infos")); }
};

class IosZuvoze final : public NamedCallsZuvoze {
 public:
  using NamedCallsZuvoze::NamedCallsZuvoze;

  void load() override {
    Zuvoze::load();
    sdk().register_cb(kEventName, [this](const Value& id, std::string_view channel, Args values) {
      if (const std::optional<Report> report = report_of(id)) on_report(*report, channel, values);
    });
  }

  void exit(std::string_view channel) override {
    if (!calls().has_function("exit")) return use<Log>().plain("_vuvodez.exit() is not implemented");
    calls().sync_call("exit", channel);
  }

  void set_player_info(std::string_view channel, const Value& role, const Value& type) override {
    calls().sync_call("zuvoze_set_player_info", channel, JsonRecord{role}, type);
  }

 private:
  void send_init(std::string_view channel, const Value& params) override {
    calls().sync_call("zuvoze_init", channel, JsonRecord{params});
  }

  void send_login(std::string_view channel, const Value& params) override {
    calls().sync_call("zuvoze_login", channel, JsonRecord{params});
  }

  void send_logout(std::string_view channel, const Value& params) override {
    calls().sync_call("zuvoze_logout", channel, JsonRecord{params});
  }

  void send_pay(std::string_view channel, const Value& order_id, const Value& params) override {
    calls().sync_call("zuvoze_pay", channel, order_id, JsonRecord{params});
  }

  int64_t send_async(std::string_view channel, std::string_view code, const Value& params, const Value& chunk,
                     Callback on_reply) override {
    return calls().async_call("zuvoze_async_call", decoding(std::move(on_reply)), channel, code,
                              JsonRecord{params}, chunk.or_else(""));
  }

  Value ask_sdk_infos() override {
    Value sdks = NamedCallsZuvoze::ask_sdk_infos();
    alias_meta_data(sdks);
    return sdks;
  }

  // `values` is (status, body); an event has its type for a status, and an exit has the body alone.
  void on_report(Report report, std::string_view channel, Args values) {
    const std::string status = to_text(values[0]);
    const Value body = json::decode_if_text(values[report == Report::kExit ? 0 : 1]);
    switch (report) {
      case Report::kLogin:
        return on_login_report(channel, status == kSuccessStatus, body);
      case Report::kLogout:
        return on_logout(channel, body["ext_params"]);
      case Report::kPay:
        return on_pay_report(channel, status, table_or_empty(body));
      case Report::kEvent:
        return dispatch(report, channel, {values[0], body});
      case Report::kInit:
        return on_init(channel, status == kSuccessStatus, body["msg"]);
      case Report::kExit:
        return dispatch(report, channel, {body["succ"]});
    }
  }

  // A success whose body cannot be read names no account, and so counts as a failure.
  void on_login_report(std::string_view channel, bool succ, const Value& body) {
    if (!succ || !body.is_table()) {
      return on_login(channel, false, map({{"code", body["code"]}, {"msg", body["msg"]}}),
                      body["ext_params"]);
    }
    const Value info = map({{"channel", body["channel"]},
                            {"channel_product_code", body["channel_product_code"]},
                            {"token", body["token"]},
                            {"pid", body["pid"]}});
    on_login(channel, true, info, body["ext_params"]);
  }

  void on_pay_report(std::string_view channel, const std::string& status, const Value& body) {
    const Value order_id = body["order_id"].or_else("");
    if (status == kSuccessStatus) return dispatch(Report::kPay, channel, {true, order_id, body});
    const Value failure = map({{"code", status}, {"msg", pay_failure_message(status)}, {"ext", body}});
    dispatch(Report::kPay, channel, {false, order_id, failure});
  }
};

class WindowsZuvoze final : public NamedCallsZuvoze {
 public:
  using NamedCallsZuvoze::NamedCallsZuvoze;

  void exit(std::string_view) override {}
  void set_player_info(std::string_view, const Value&, const Value&) override {}

 private:
  void send_init(std::string_view channel, const Value&) override {
    const Value launch_args = json::decode_if_text(calls().sync_call("sdkinfo"))["init_args"];
    if (launch_args.truthy())
      use<Config>().set_config(config_key::INIT_ARGS, json::decode_if_text(launch_args));
    on_init(channel, true, "");
  }

  void send_login(std::string_view, const Value&) override {}
  void send_logout(std::string_view, const Value&) override {}
  void send_pay(std::string_view, const Value&, const Value&) override {}
  int64_t send_async(std::string_view, std::string_view, const Value&, const Value&, Callback) override {
    return 0;
  }
};

}  // namespace

std::unique_ptr<Zuvoze> make_ios_zuvoze(Sdk& sdk) { return std::make_unique<IosZuvoze>(sdk); }

std::unique_ptr<Zuvoze> make_windows_zuvoze(Sdk& sdk) { return std::make_unique<WindowsZuvoze>(sdk); }

}  // namespace vuvodez
