// A small game's road through the SDK, from start-up to a payment and out again, with the services of an
// online game between:
//
//   configure, initialise, log in, list servers, wait in the queue, enter the game, set the role, pay,
//   update at start-up, update a resource, a friend comes online, chat, friends, voice, mail,
//   announcements, cloud play, monitoring, log out
//
// The player is Ada. Her friend Bea plays on a second phone, whose SDK the game drives too, so that the
// social steps show both ends: what one player sends, the other receives. Ada chats through role chat's
// functions, Bea through the chat objects.
//
// The game's frame loop calls `frame` once a frame. Each step prints one line as it ends; the first step that
// fails or takes too long ends the run, and `failure` tells why.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/time.h"
#include "vuvodez/core/value.h"

namespace vuvodez {
class ChatModel;
class Stats;
}  // namespace vuvodez

namespace sample {

// A phone that runs the game: its native host and what that host tells about the device.
struct Phone {
  vuvodez::Host& host;
  vuvodez::Environment environment;
};

class FriendsChat;

class SampleGame {
 public:
  // The SDKs live as long as the game; the hosts must outlive them.
  SampleGame(Phone player, Phone friends_phone, const vuvodez::Settings& settings, std::ostream& out);
  ~SampleGame();

  // Runs the SDKs' share of the frame and moves the game on. False once the game has ended.
  bool frame();
  // Empty unless a step has failed.
  const std::string& failure() const { return failure_; }

  // What the studio's monitoring dashboard shows: how many reports of a kind ("stats" or "logs") that the
  // ingester took mention a name. The monitoring step waits until its metric, log line and frame times show.
  using Dashboard = std::function<int(std::string_view kind, std::string_view name)>;
  void watch_dashboard(Dashboard dashboard) { dashboard_ = std::move(dashboard); }

 private:
  struct Step {
    std::string name;
    std::function<void()> start;
  };
  // The friend's app: her SDK, and her chat client, made of the chat objects.
  struct Friend {
    Friend(Phone phone, const vuvodez::Settings& settings);
    ~Friend();
    vuvodez::Sdk sdk;
    std::shared_ptr<FriendsChat> heard;
    std::unique_ptr<vuvodez::ChatModel> chat;
  };

  void configure();
  void initialise();
  void log_in();
  void list_servers();
  void join_server();
  void left_queue();
  void set_role();
  void pay();
  void update_at_start_up();
  void update_resource();
  void confirm_resource(const std::string& version);
  void bring_friend_online();
  void open_friends_chat();
  void chat();
  void received(const vuvodez::Value& message);
  void befriend();
  void show_friend_lists();
  void talk();
  void join_voice(vuvodez::Sdk& sdk, std::string_view player, const vuvodez::Value& group_id);
  void joined_voice(std::string_view player, const vuvodez::Value& group_id);
  void read_mail();
  void show_announcements();
  void check_cloud_play();
  void record_monitoring();
  void look_at_dashboard();
  void log_out();

  // Ends the step with its line, if it is the current one, and lets the next start.
  void done(std::string_view step, const std::string& line);
  void fail(const std::string& reason);

  vuvodez::Sdk sdk_;
  Friend friend_;
  std::ostream& out_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  bool is_waiting_ = false;
  vuvodez::Seconds step_deadline_{0};
  std::string failure_;

  // What the game keeps between steps.
  std::string account_token_;
  std::string server_;
  int queued_at_ = 0;
  std::vector<int> percents_;
  bool has_new_mail_ = false;
  bool is_friend_online_ = false;
  bool is_message_sent_ = false;
  std::string chat_refusal_;  // Why role chat last refused the login, while it has not logged in since.
  std::set<std::string> in_voice_;
  vuvodez::Seconds last_frame_{0};
  std::shared_ptr<vuvodez::Stats> battle_stats_;
  Dashboard dashboard_;
  vuvodez::Seconds monitoring_deadline_{0};  // Zero until the monitoring step has recorded.
};

}  // namespace sample
