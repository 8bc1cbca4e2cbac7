// The multi-SDK bridge over Android's generic commands. Every report is one JSON record.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "vuvodez/core/json.h"
#include "vuvodez/core/kept_texts.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

class AndroidZuvoze final : public Zuvoze {
 public:
  using Zuvoze::Zuvoze;

  void load() override {
    Zuvoze::load();
    sdk().register_cb(kEventName, [this](const Value& id, std::string_view text) {
      const std::optional<Report> report = report_of(id);
      if (!report) return;
      received_.assign(text);
      if (*report == Report::kEvent) return on_event(received_);
      on_report(*report, reader_.decode_in_place(received_));
    });
  }

  void exit(std::string_view channel) override { calls().invoke("ZUVOZE_EXIT", map({{"channel", channel}})); }

  void set_player_info(std::string_view channel, const Value& role, const Value& type) override {
    calls().invoke("ZUVOZE_SET_PLAYER_INFO",
                   map({{"channel", channel}, {"params", table_or_empty(role)}, {"type", type}}));
  }

  Value get_sdk(std::string_view ability) override {
    return calls().sync_command("ZUVOZE_GET_ABILITY", map({{"ability", ability}}));
  }

 private:
  HostCalls& calls() const { return use<HostCalls>(); }

  // The keys are made once, and the texts of the last few channels and codes are kept, so that a call
  // adds no copies of them.
  Value addressed(const Value& params, std::string_view channel, std::string_view code) {
    params.put(channel_key_, kept_texts_.get(channel));
    params.put(type_key_, kept_texts_.get(code));
    return params;
  }

  const Value channel_key_ = "channel";
  const Value type_key_ = "type";
  KeptTexts<8> kept_texts_;

  // Where the text of a command's record is written.
  std::string command_text_;
  // The last report, and the reader that decodes it, kept from one report to the next.
  std::string received_;
  json::Reader reader_;

  void send_init(std::string_view channel, const Value& params) override {
    calls().invoke("ZUVOZE_INIT", map({{"channel", channel}, {"params", params}}));
  }

  void send_login(std::string_view channel, const Value& params) override {
    calls().invoke("ZUVOZE_LOGIN", map({{"channel", channel}, {"params", params}}));
  }

  void send_logout(std::string_view channel, const Value& params) override {
    calls().invoke("ZUVOZE_LOGOUT", map({{"channel", channel}, {"params", params}}));
  }

  void send_pay(std::string_view channel, const Value& order_id, const Value& params) override {
    calls().invoke("ZUVOZE_PAY", map({{"channel", channel}, {"orderId", order_id}, {"params", params}}));
  }

  void send_cast(std::string_view channel, std::string_view code, const Value& params,
                 const Value& chunk) override {
    calls().invoke("ZUVOZE_CAST", addressed(params, channel, code), chunk);
  }

  Value send_sync(std::string_view channel, std::string_view code, const Value& params,
                  const Value& chunk) override {
    return calls().sync_command("ZUVOZE_SYNC_CALL", addressed(params, channel, code), chunk);
  }

  int64_t send_async(std::string_view channel, std::string_view code, const Value& params, const Value& chunk,
                     Callback on_reply) override {
    return calls().async_command("ZUVOZE_ASYNC_CALL", addressed(params, channel, code), std::move(on_reply),
                                 chunk);
  }

  // The text that `send_async` would write for the record of the fields: they come first, then the channel
  // and the code.
  int64_t send_async_fields(std::string_view channel, std::string_view code,
                            std::initializer_list<Field> fields, const Value& chunk,
                            Callback on_reply) override {
    constexpr size_t kFrame = 64, kOtherValue = 24;
    size_t room = kFrame + channel.size() + code.size();
    for (const Field& field : fields) {
      // Room for a text's escapes too, so that the text is written without growing.
      room += field.key.size() + (field.value.is_text() ? 2 * field.value.view().size() : kOtherValue);
    }
    std::string& text = command_text_;
    text.clear();
    text.reserve(room);
    // A record that JSON cannot carry is refused as any other.
    if (!json::encode_fields_to(text, fields))
      return Zuvoze::send_async_fields(channel, code, fields, chunk, std::move(on_reply));
    text.pop_back();
    if (text.size() > 1) text += ',';
    text += R"("channel":)";
    json::append_text(text, channel);
    text += R"(,"type":)";
    json::append_text(text, code);
    text += '}';
    const Value record_text = std::string_view(text);
    keep_usual_room(text);
    return calls().async_command_unread(
        "ZUVOZE_ASYNC_CALL", record_text,
        [this, on_reply = std::move(on_reply)](const Value& reply, const Value& reply_chunk) {
          answer(on_reply, reply, reply_chunk);
        },
        chunk);
  }

  // Reads the reply's code, and its body only for a code other than 0.
  void answer(const Callback& on_reply, const Value& reply, const Value& reply_chunk) {
    // The usual reply, a success with an empty body, is known by its bytes and needs no reading.
    static constexpr std::array<std::string_view, 2> kPlainSuccess = {R"({"code":0,"body":{}})",
                                                                      R"({"code":0})"};
    if (std::find(kPlainSuccess.begin(), kPlainSuccess.end(), reply.view()) != kPlainSuccess.end()) {
      on_reply(0, Value(), reply_chunk);
      return;
    }
    static constexpr std::array<std::string_view, 2> kFields = {"code", "body"};
    std::array<Value, kFields.size()> fields;
    received_.assign(reply.view());
    reader_.decode_fields_in_place(received_, std::span(kFields).first(1), std::span(fields).first(1));
    if (fields[0] != 0) {
      received_.assign(reply.view());
      reader_.decode_fields_in_place(received_, kFields, fields);
    }
    on_reply(fields[0], fields[1], reply_chunk);
  }

  Value ask_sdk_infos() override { return calls().sync_command("GET_SDK_INFOS"); }

  void on_report(Report report, const Value& record) {
    const std::string channel = record["channel"].text();
    const auto succ = [&record] { return record["succ"].truthy(); };
    switch (report) {
      case Report::kLogin:
        return succ() ? on_signed_in(channel, record) : on_sign_in_failure(channel, record);
      case Report::kLogout:
        return on_logout(channel, record["ext_params"]);
      case Report::kPay: {
        const bool paid = succ();
        return dispatch(report, channel, {paid, record["order_id"], paid ? record["ext"] : record});
      }
      case Report::kEvent:  // Read by on_event, without the record.
        return;
      case Report::kInit:
        return on_init(channel, succ(), record["msg"]);
      case Report::kExit:
        return dispatch(report, channel, {record["succ"]});
    }
  }

  // An event's handler needs three of its record's fields, which are read without making the record.
  void on_event(std::string& text) {
    static constexpr std::array<std::string_view, 3> kFields = {"channel", "type", "body"};
    std::array<Value, kFields.size()> fields;
    reader_.decode_fields_in_place(text, kFields, fields);
    dispatch(Report::kEvent, fields[0].view(), {fields[1], fields[2]});
  }

  void on_signed_in(std::string_view channel, const Value& record) {
    const Value info = map({{"channel", channel},
                            {"channel_product_code", record["channel_product_code"]},
                            {"token", record["token"]},
                            {"pid", record["user_id"]}});
    on_login(channel, true, info, record["ext_params"]);
  }

  void on_sign_in_failure(std::string_view channel, const Value& record) {
    const Value ext = table_or_empty(record["ext_params"]);
    const Value info =
        map({{"code", ext["code"].or_else(record["code"])}, {"msg", ext["msg"].or_else(record["msg"])}});
    on_login(channel, false, info, ext);
  }
};

}  // namespace

std::unique_ptr<Zuvoze> make_android_zuvoze(Sdk& sdk) { return std::make_unique<AndroidZuvoze>(sdk); }

}  // namespace vuvodez
