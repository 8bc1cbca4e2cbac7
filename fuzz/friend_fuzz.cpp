// Replies of the friend service to a game in a role: friends, applies, the black list, follows, groups,
// favours and channel friends, on its version 1 paths or its version 2 ones, and the player records that
// fill them in. The byte after the OS chooses a call; the rest is the body that the backend answers to it.
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {
namespace {

struct Call {
  std::string_view function, arguments;
  bool on_v1 = false;
  std::string_view module = "friend.vuvodez_friend";
};

constexpr Call kCalls[] = {
    {"get_friend_list_v2", R"(["friend",{"page":1,"page_size":20},"<cb>"])"},
    {"get_friend_list", R"(["<cb>"])", true},
    {"get_new_friend_list", R"([{"last_index_time":0},"<cb>"])"},
    {"get_friend_id_list_v2", R"(["friend",{},"<cb>"])"},
    {"get_friend_id_list", R"(["<cb>"])", true},
    {"get_friend_info_list_v2", R"([["7002","7003"],"<cb>"])"},
    {"get_my_friend_info_list_v2", R"(["friend",{},"<cb>"])"},
    {"get_friend_apply_list", R"([0,"<cb>"])"},
    {"get_friend_to_apply_list", R"([0,"<cb>"])"},
    {"get_new_friend_apply_list", R"([{"last_index_time":0},"<cb>"])"},
    {"add_friend_apply_v2", R"(["7002","hello","friend",{},"<cb>"])"},
    {"accept_friend_apply_v2", R"(["7002","friend",{},"<cb>"])"},
    {"accept_friend_apply_batch_v2", R"([["7002","7003"],"friend",{},"<cb>"])"},
    {"refuse_friend_apply_v2", R"(["7002","friend",{},"<cb>"])"},
    {"refuse_friend_apply_batch_v2", R"([["7002"],"friend",{},"<cb>"])"},
    {"del_friend_apply_v2", R"(["7002","friend",{},"<cb>"])"},
    {"del_friend_v2", R"(["7002","friend",{},"<cb>"])"},
    {"add_friend_black", R"(["7002","<cb>"])"},
    {"del_friend_black", R"(["7002","<cb>"])"},
    {"get_friend_black_list", R"(["<cb>"])"},
    {"add_follow_v2", R"(["7002",1,{},"<cb>"])"},
    {"del_follow_v2", R"(["7002",1,{},"<cb>"])"},
    {"get_follow_ext", R"(["<cb>"])"},
    {"get_follow_id_list_v2", R"(["7001",1,{},"<cb>"])"},
    {"get_follow_list_v2", R"(["7001",1,{},"<cb>"])"},
    {"get_followed_list_v2", R"([0,1,{},"<cb>"])"},
    {"get_new_followed_list_v2", R"([0,1,{},"<cb>"])"},
    {"add_friend_group_v2", R"(["close",["7002"],{},"friend",{},"<cb>"])"},
    {"del_friend_group", R"(["g1","<cb>"])"},
    {"get_friend_group_v2", R"(["friend",{},"<cb>"])"},
    {"add_friend_group_member_v2", R"([["7002"],"g1","friend",{},"<cb>"])"},
    {"del_friend_group_member", R"(["g1","7002","<cb>"])"},
    {"get_friend_group_member", R"(["g1","<cb>"])"},
    {"update_friend_group_info", R"([[{"group_id":"g1","group_name":"n"}],"<cb>"])"},
    {"get_channel_friends", R"(["facebook","<cb>"])"},
    {"refresh_channel_friends", R"(["facebook","<cb>"])"},
    {"get_favors_by_ids", R"(["friend",["7002"],"<cb>"])", false, "friend.vuvodez_favor"},
    {"get_topn_favors", R"(["friend",10,0,"<cb>"])", false, "friend.vuvodez_favor"},
};

// The friend service's routes, and the player records that its lists are filled in from.
constexpr std::string_view kFragments[] = {"/friend/", "/follow/", "/favor/", "/player_api/", "/client_api/"};

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::optional<fuzz::Case> choice = fuzz::pick(data, size, std::size(kCalls));
  if (!choice) return 0;
  const Call& chosen = kCalls[choice->index];
  sandbox::Device& device = fuzz::entered(choice->os);
  Sdk& sdk = device.sdk();
  sdk.use<Config>().set_config("friend_use_v1", chosen.on_v1);
  std::vector<fuzz::Route> routes;
  for (const std::string_view fragment : kFragments) {
    routes.push_back({std::string(fragment), std::string(choice->text)});
  }
  fuzz::serve(std::move(routes));
  fuzz::call(sdk, chosen.module, chosen.function, chosen.arguments);
  fuzz::settle(device, fuzz::kReplyTime);
  fuzz::stop_serving();
  sdk.use<Config>().set_config("friend_use_v1", false);
  return 0;
}
