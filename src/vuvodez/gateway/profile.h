// `vuvodez_tesh`: the client of the profile service, and the owner of the player token, which opens
// everything that belongs to a role rather than to an account.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/answer_once.h"

namespace vuvodez {

class Profile final : public Module {
 public:
  static constexpr int GENDER_UNKNOWN = 0, GENDER_MALE = 1, GENDER_FAMALE = 2;
  // Carries the failure text of a page log-in.
  static constexpr std::string_view TESH_TOPIC = "tesh";

  using Module::Module;

  // From now on each new role has its token fetched, until that succeeds or the role goes: "get_player_token"
  // and then "player_online" on success, "get_player_token_fail" after each failed attempt.
  void init();
  // Whether a role may still come online: `init` has run, or the chain registers the service and will run
  // it. Without either no role ever gets its token, so what waits for one answers its failure instead. The
  // one rule of every module that waits for a role.
  bool is_initialised_or_chained();
  // What a call that waits for the role's token hears when `init` has not run.
  static constexpr std::string_view NOT_INITIALISED = "tesh not init";

  // The address of a service API ("info", "translate", ...); nothing for an unknown key.
  std::optional<std::string> tesh_url(std::string_view key);
  // In lower case.
  std::string product_code();

  // --- The player token ---

  // A text, or nil.
  Value get_player_token() const;
  // A deep copy of the reply that brought it, or nil.
  Value get_player_token_body() const;
  void clear_player_token();
  // Fetches it again for the current role. cb(true, reply) at the first success; cb(false, code, message)
  // when there is no role, or at a later tick when the role goes before the token comes.
  void re_get_player_token(Callback cb);

  // --- The account's profile: cb(true, the live record) or cb(false) ---

  void get_info(Callback cb);
  void set_info(const Value& name, const Value& gender, const Value& birthday, const Value& bio, Callback cb);
  void update_location(const Value& longitude, const Value& latitude, Callback cb);
  void set_avatar(const Value& source, const Value& id, Callback cb);
  // The record of the last successful call, or nil.
  Value info() const { return record_; }
  // The profiles of 1 to 30 other users: cb(true, infos) or cb(false).
  void user_infos(const Value& ids, Callback cb);

  // --- Pages that open logged in, in the web view or the browser ---

  void edit(bool is_webview, const std::optional<std::string>& package = {});
  void open_login_url(std::string_view url, bool is_webview);

  // --- Media ---

  // For a photo {source, id, type}; nothing for a source without addresses.
  std::optional<std::string> get_thumb_url(const Value& photo);
  std::optional<std::string> get_origin_url(const Value& photo);
  std::string get_audio_url(std::string_view id, const std::optional<std::string>& type = {});

  // Sends opt {format, sampling_rate, bytes, transform}, under the player token with ext.use_tiklo_token.
  // cb({succ, text, id, sign, type, duration}) or cb({succ = false, message, text = ""}).
  void speech_recognize(const Value& opt, Callback cb, const Value& ext = {});

  // cb(true, {cpu, gpu, ...}) or cb(false, code, message). A score is kept until the app's data are cleared.
  void get_device_score(Callback cb);

  void describe(Exports& exports) override;

 private:
  enum class ReplyCode { kOptional, kRequired };
  enum class PhotoSize { kThumbnail, kOriginal };

  void fetch_token(const Value& role, Callback cb);
  void end_fetches();
  void attempt_token(const Callback& cb);
  void on_token(const Value& reply, const Callback& cb);
  void on_token_failure(const Value& code, const Value& message, const Callback& cb);

  void describe_data(Exports& exports);
  void describe_media(Exports& exports);

  std::string service_root();
  static Value request_params(std::string_view token_header, const Value& token);
  Value account_params();
  void post(std::string_view key, const Value& body, Callback on_response);
  Callback record_keeper(ReplyCode code, Callback cb);
  void open_logged_in(std::string target, bool is_webview, std::string_view failure_text_name);
  std::optional<std::string> photo_url(const Value& photo, PhotoSize size);
  std::string media_url(std::string_view kind, std::string_view id);

  bool initialised_ = false;
  Value token_reply_;
  Value player_id_;
  Generation fetches_;
  // The callers of `re_get_player_token` still waiting; the role going answers them.
  std::vector<AnswerOnce> waiting_;
  int quick_retries_ = 0;
  Value record_;
};

}  // namespace vuvodez
