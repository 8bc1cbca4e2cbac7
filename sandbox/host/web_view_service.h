// The host's web view, with a test in the place of each page and of the player who looks at it.
//
// The host is the only guard of the page bridge: a page gets start-up data, and is heard, only while its
// address matches a key of the injection map that it was opened with.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class WebPage {
 public:
  enum class State { kShowing, kHidden, kClosed };
  struct Answer {
    Value cbid;
    Value message;  // Decoded where it is JSON.
    Value ext;
  };

  WebPage(SandboxHost& host, std::string url, Value injection, Value option);

  const std::string& url() const { return url_; }
  const Value& injection() const { return injection_; }
  const Value& option() const { return option_; }
  State state() const { return state_; }
  bool in_system_browser() const;

  // --- As the page ---

  // Nil for a page that is not listed.
  Value startup_data() const;
  // Sends {args, cbid, closeEventData}, the last naming this page. False, and nothing is sent, for a page
  // that is closed or not listed.
  bool post(const Value& args, const Value& cbid = {});
  // An id that no page of this host has used.
  std::string new_callback_id();
  void redirect(std::string url);
  void finish_loading();

  const std::vector<Answer>& answers() const { return answers_; }
  const std::vector<std::string>& scripts() const { return scripts_; }

  // --- As the player ---

  // The close event carries the page's `closeEventData`.
  void close();
  // Closes the page or, where its `backkey_action` says so, hides it.
  void press_back_key();

 private:
  friend class WebViewService;

  Value injection_entry() const;
  void hide(const Value& reason);
  void report(int code, const Value& payload);

  SandboxHost& host_;
  std::string url_;
  Value injection_;
  Value option_;
  State state_ = State::kShowing;
  std::vector<Value> posted_ids_;
  std::vector<Answer> answers_;
  std::vector<std::string> scripts_;
};

class WebViewService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // Every page so far, in the order of opening. References stay valid.
  std::deque<WebPage>& pages() { return pages_; }
  // The topmost page that shows inside the game, else the last one in the system's browser; null for none.
  WebPage* showing();
  // The same, but an Error for none.
  WebPage& page();

  // Runs for every page that opens from now on, once the call that opened it has returned.
  void on_open(std::function<void(WebPage&)> script) { on_open_ = std::move(script); }
  // Plays a host that loses its close events.
  void withhold_close_events(bool withhold = true) { withholds_close_events_ = withhold; }
  bool withholds_close_events() const { return withholds_close_events_; }

 private:
  friend class WebPage;

  void install_android();
  void install_named_functions();

  bool open(std::string url, Value injection, Value option);
  bool close();
  bool is_opened();
  bool operate(const Value& request);
  bool operate_on_cached(std::string_view type, const Value& id);
  bool run_script(const std::string& script);
  bool answer(const Value& cbid, const Value& message, const Value& ext);
  Value capture();
  WebPage* last_page(const std::function<bool(const WebPage&)>& wanted);

  std::deque<WebPage> pages_;
  std::function<void(WebPage&)> on_open_;
  bool withholds_close_events_ = false;
  int callback_ids_ = 0;
};

}  // namespace vuvodez::sandbox
