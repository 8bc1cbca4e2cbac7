#include <filesystem>
#include <fstream>
#include <sstream>

#include "sandbox/host/file_service.h"
#include "sandbox/host/udp_sockets.h"
#include "tests/cloud_game/cloud_fixture.h"
#include "vuvodez/cloud_game/cloud_message/channel_adapter.h"
#include "vuvodez/cloud_game/cloud_message/pack_utils.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez::test {
namespace {

class UdpChannelTest : public SdkTestOn<Os::kWindows> {
 protected:
  // The command line has to be in place before start(), since initialisation reads it. The quoted
  // path holds a space, so splitting at spaces alone would break it.
  UdpChannelTest() {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "cloud"}, {"use_udp_msg_channel", true}}));
    UdpSockets& sockets = host().service<UdpSockets>();
    sockets.command_line = concat("\"C:\\Program Files\\game.exe\" -cgip 127.0.0.1 -cgport ",
                                  sockets.streaming().port(), " -cg_safecode secret-code-1");
  }
  StreamingStandIn& streaming() { return host().service<UdpSockets>().streaming(); }
  // Built on first use and joined to the channel both ways: CloudMessages gets it as its sender,
  // and text that the channel receives goes to receive_data. The handle captures the fixture, so
  // it must not be called once the fixture is gone.
  CloudMsg& msg() {
    if (!msg_) {
      msg_ = std::make_unique<CloudMsg>(sdk());
      use<CloudMessages>().set_sender(msg_.get());
      use<ChannelAdapter>().set_message_handle([this](const Value& text) { msg_->receive_data(text); });
    }
    return *msg_;
  }
  // A failed ASSERT in here returns from start() alone; the test that called it goes on.
  void start() {
    const Spy inited;
    use<CloudApis>().get().init(inited);
    wait(Seconds(1));
    ASSERT_EQ(show(inited.only()), R"([true,{"debuggable":"true"}])");
  }
  size_t user_datagrams() {
    size_t count = 0;
    // The byte at index 5 is the packet's type, where 1 is USER_DATA. The size test keeps the
    // index in range, and each match adds one.
    for (const std::string& datagram : streaming().datagrams)
      count += datagram.size() > 6 && datagram[5] == 1;
    return count;
  }
  // Joins the channel's error files into one text. The directory lists them in no set order, so
  // callers search for pieces of it.
  std::string error_log() {
    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(host().service<FileService>().files_dir())) {
      if (file.path().filename().string().find("cloud_channel_err_") == std::string::npos) continue;
      std::stringstream content;
      content << std::ifstream(file.path()).rdbuf();
      all += content.str();
    }
    return all;
  }

  std::unique_ptr<CloudMsg> msg_;
};

TEST_F(UdpChannelTest, ACloudPcExchangesARequestWithTheStreamingProcess) {
  // Opened before start(), so that the lines written during initialisation are caught.
  use<Log>().open_log(true);
  start();
  // The values of the command line are logged as well as reported, without the safe code.
  EXPECT_EQ(logged("read_params_from_command_line:"), 1);
  EXPECT_EQ(logged("secret-code-1"), 0);
  // What the command line gives is text; what it leaves out takes its default, a number.
  EXPECT_EQ(use<Config>().get_config("cloudgame_cg_port"), std::to_string(streaming().port()));
  EXPECT_EQ(use<Config>().get_config("cloudgame_target_width"), 1280);
  EXPECT_EQ(use<Config>().get_config("cloudgame_target_height"), 720);
  EXPECT_EQ(use<Config>().get_config("cloudgame_safecode"), "secret-code-1");
  const Spy reply, failed;
  msg().rpc_request(CloudMsg::rpc_create_error_handle(failed), reply, "ask", Values{"question"});
  wait(Seconds(1));
  ASSERT_EQ(streaming().relayed.size(), 1u);
  const Value request = parse(streaming().relayed[0]);
  EXPECT_EQ(request["param"]["v1"], "question");
  // The session id taken from the request is what pairs this reply with it.
  streaming().deliver(concat(R"({"msg_name":"RESPONE","session_id":")", request["session_id"].text(),
                             R"(","param":{"v1":"answer"}})"));
  wait(Seconds(1));
  EXPECT_EQ(reply.only()[0], "answer");
  wait(Seconds(5));
  EXPECT_EQ(failed.count(), 0u);  // Acknowledged: no time-out.
  const std::string log = error_log();
  EXPECT_NE(log.find("read_params_from_command_line:"), std::string::npos);
  EXPECT_EQ(log.find("secret-code-1"), std::string::npos);
}

// A send that cannot go out, without a channel or too long for a datagram, fails at a later tick.
TEST_F(UdpChannelTest, ASendThatCannotGoOutFailsAtALaterTick) {
  constexpr std::string_view kAdapter = "cloud_game.cloud_message.channel_adapter";
  const Spy unconnected, too_long;
  // The last value is the message's id, which comes back at the end of the answer: 3 here, 4
  // below.
  call(kAdapter, "send_message", Values{"before the channel", unconnected.callback(), 3});
  EXPECT_EQ(unconnected.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(unconnected.only()),
            concat("[false,", CLOUD_GAME_ERROR_CODES::SOCKET_ERROR, R"(,{"error_msg":"no channel"},3])"));
  start();
  // A UDP datagram over IPv4 carries at most 65507 bytes of data, so 70000 cannot fit, although it
  // is well below MAX_BODY_SIZE.
  call(kAdapter, "send_message", Values{std::string(70'000, 'x'), too_long.callback(), 4});
  EXPECT_EQ(too_long.count(), 0u) << "never inside the call";
  settle();
  EXPECT_EQ(show(too_long.only()),
            concat("[false,", CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID,
                   R"(,{"error_msg":"the message does not fit a datagram","fail_data":{"msg_id":4}},4])"));
}

// A count of bytes sent that is no size is the host's failure to send, not a datagram gone out.
TEST_F(UdpChannelTest, ASendThatTheHostCountsBelowNothingIsASocketError) {
  start();
  // Replaced only after start(), so that connecting still goes through the working send.
  host().define("socket.send", [](Args) -> Values { return {-1, "refused"}; });
  msg().rpc_request(CloudMsg::rpc_create_error_handle(Spy()), Spy(), "ask", Values{"question"});
  wait(Seconds(1));
  EXPECT_NE(error_log().find("_send_remain error:refused"), std::string::npos) << error_log();
}

TEST_F(UdpChannelTest, TheChannelsFaceIsExportedUnderItsNames) {
  start();
  constexpr std::string_view kAdapter = "cloud_game.cloud_message.channel_adapter";
  const Spy heard, sent, connected;
  call(kAdapter, "set_message_handle", Values{heard.callback()});
  streaming().deliver("from the device");
  // With a nil id the answer is [true] alone, with no id after it.
  call(kAdapter, "send_message", Values{"to the device", sent.callback(), Value()});
  call(kAdapter, "create_msg_channel", Values{"127.0.0.1", 1, "other", connected.callback()});
  wait(Seconds(1));
  EXPECT_EQ(show(heard.only()), R"(["from the device"])");
  EXPECT_EQ(show(sent.only()), "[true]");
  ASSERT_FALSE(streaming().relayed.empty());
  EXPECT_EQ(streaming().relayed.back(), "to the device");
  EXPECT_EQ(connected.count(), 0u);  // The one channel stays.

  // An id beyond the 16 bits of the field is no id the counter gives: the message goes under a fresh one.
  call(kAdapter, "send_message", Values{"once more", Spy().callback(), (int64_t{1} << 32) + 7});
  wait(Seconds(1));
  const auto last = use<PackUtils>().parse_pack(streaming().datagrams.back());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->first.data, "once more");
  // Cut down to 16 bits, 2^32 + 7 would come out as 7, which is what this rules out.
  EXPECT_NE(last->first.id, 7);
}

TEST_F(UdpChannelTest, WithTheStreamingProcessSilentAMessageIsSentSevenTimesUnderOneId) {
  start();
  streaming().silent = true;
  const Spy failed;
  msg().rpc_request(CloudMsg::rpc_create_error_handle(failed), {}, "ask", {});
  wait(Seconds(25));
  // Seven sends and 14 datagrams make two datagrams a send. At a time-out of 3 seconds, seven
  // sends take 21, which the wait of 25 covers.
  EXPECT_EQ(user_datagrams(), 14u);
  EXPECT_EQ(show(failed.only()),
            concat("[", CLOUD_GAME_ERROR_CODES::REACH_MAX_RETRY_TIMES, ",\"pc_send_msg_time_out, ",
                   CLOUD_GAME_ERROR_CODES::MSG_TIMEOUT, "\"]"));
  // One distinct id over all of them shows that a retry keeps the id of the first send.
  std::set<std::string> ids;
  for (const std::string& datagram : streaming().datagrams) {
    if (datagram[5] != 1) continue;
    const auto parsed = use<PackUtils>().parse_pack(datagram);
    ASSERT_TRUE(parsed);
    ids.insert(std::to_string(parsed->first.id));
  }
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_NE(error_log().find("pc_send_msg_time_out, "), std::string::npos);
}

class CommandLineTest : public ::testing::Test {};

TEST_F(CommandLineTest, OptionsArePairedAfterTheProgramAndABadPortTakesTheDefault) {
  // The first two cases differ in the quotes round the program's path. The next three give ports
  // that are not a number, beyond 65535 and zero, and each falls back to 5189. Empty text gives
  // the defaults throughout.
  struct Case {
    const char* text;
    const char* ip;
    int port;
  } cases[] = {
      {R"("C:\a b\game.exe" -cgip 10.0.0.2 -cgport 6000)", "10.0.0.2", 6000},
      {R"(C:\game.exe -cgip 10.0.0.2 -cgport 6000)", "10.0.0.2", 6000},
      {"game.exe -cgport ../../x", "127.0.0.1", 5189},
      {"game.exe -cgport 70000", "127.0.0.1", 5189},
      {"game.exe -cgport 0", "127.0.0.1", 5189},
      {"", "127.0.0.1", 5189},
  };
  for (const Case& c : cases) {
    const CloudCommandLine line = parse_command_line_text(c.text);
    EXPECT_EQ(line.cgip, c.ip) << c.text;
    EXPECT_EQ(line.cgport, c.port) << c.text;
    EXPECT_EQ(line.w, 1280);
    EXPECT_EQ(line.h, 720);
  }
  // A value that the command line gives stays its text; a port it gives badly takes the number 5189.
  EXPECT_EQ(
      show(parse_command_line_text("game.exe -cgport 6000 -w 1920 -h 1080").to_value(false)),
      R"({"-cg_savepath":"","-cgip":"127.0.0.1","-cgpkg":"","-cgport":"6000","-h":"1080","-w":"1920"})");
  EXPECT_EQ(show(parse_command_line_text("game.exe -cgport x").to_value(false)),
            R"({"-cg_savepath":"","-cgip":"127.0.0.1","-cgpkg":"","-cgport":5189,"-h":720,"-w":1280})");
}

// The facade does not join initialisations: a second one, before or after the channel connected, answers
// too, and the key store that the first one placed keeps what was stored since.
TEST_F(UdpChannelTest, ASecondInitialisationOfACloudPcAnswersAndKeepsTheKeyStore) {
  const Spy early, late;
  use<CloudApis>().get().init(early);
  // Called again before time has passed for the first to answer; each call gets its own answer,
  // hence the count of 2.
  use<CloudApis>().get().init(early);
  wait(Seconds(1));
  EXPECT_EQ(early.count(), 2u);
  for (const Values& answer : early.calls()) EXPECT_EQ(show(answer), R"([true,{"debuggable":"true"}])");
  use<KeyStore>().set("kept", "value", true);
  use<CloudApis>().get().init(late);
  wait(Seconds(1));
  EXPECT_EQ(show(late.only()), R"([true,{"debuggable":"true"}])");
  EXPECT_EQ(use<KeyStore>().get("kept"), "value");
}

TEST_F(UdpChannelTest, AHostThatFailsToGiveItsCommandLineLeavesTheDefaults) {
  // Takes the place of the host's own function, so the port and safe code that the fixture put on
  // the command line do not reach the parser.
  sdk().host().define("get_command_line", Callback([]() -> Value { throw Error("no command line"); }));
  const CloudCommandLine line = use<ChannelAdapter>().parse_command_line();
  EXPECT_EQ(line.cgip, "127.0.0.1");
  EXPECT_EQ(line.cgport, 5189);
  EXPECT_EQ(line.cg_safecode, "");
  // The package name of the package information names the package in every datagram.
  EXPECT_FALSE(line.cgpkg.empty());
  EXPECT_EQ(line.cgpkg, use<PackageInfo>().get_pkg_info()["pkg_name"].text());
}

// These tests count on id counters that start at 1, so each needs an SDK of its own.
class PackTest : public SdkTestOn<Os::kWindows> {};

TEST_F(PackTest, ThePacketFunctionsAreOnTheBridge) {
  constexpr std::string_view kPack = "cloud_game.cloud_message.pack_utils";
  EXPECT_EQ(call(kPack, "generate_msg_id").first(), 1);
  // This counter is separate: it gives 1 although generate_msg_id has already given 1.
  EXPECT_EQ(call(kPack, "generate_udp_id").first(), 1);
  call(kPack, "init_pkg_name", {"pkg"});
  const Values packed = call(kPack, "create_userdata_pack", {"hello", 7});
  EXPECT_EQ(packed[1], 7);
  const Values parsed = call(kPack, "parse_pack", {packed[0]});
  EXPECT_TRUE(includes(parsed[0], R"({"version":1,"id":7,"type":1,"data":"hello"})"));
  // The second table carries the id from the UDP counter: 2, as the call to generate_udp_id above
  // took 1.
  EXPECT_TRUE(includes(parsed[1], R"({"version":1,"id":2,"type":1})"));
  // The name is padded with zero bytes. The length 4 is given because a plain literal would end at
  // the first zero.
  EXPECT_EQ(parsed[1]["pkg_name"].text().substr(0, 4), std::string("pkg\0", 4));
  // With no id given, the message counter supplies 2: the 7 above did not move it.
  EXPECT_EQ(call(kPack, "create_userdata_pack", {"x", Value()})[1], 2);
  EXPECT_TRUE(call(kPack, "parse_pack", {"garbage"}).empty());
  EXPECT_TRUE(call(kPack, "create_heatbeat_pack").first().is_text());
  EXPECT_TRUE(call(kPack, "create_ack_pack", {7}).first().is_text());
}

TEST_F(PackTest, TheChannelsConstantsAreOnTheBridge) {
  constexpr std::string_view kConfig = "cloud_game.cloud_message.pack_config";
  EXPECT_EQ(show(variable(kConfig, "TYPE")), R"({"ACK":2,"HEART_BEAT":0,"USER_DATA":1})");
  EXPECT_EQ(variable(kConfig, "MSG_TIME_OUT"), 3);
  EXPECT_EQ(variable(kConfig, "UDP_IO_TICK"), 0.1);
  EXPECT_EQ(variable(kConfig, "MAX_BODY_SIZE"), 1048576);
  EXPECT_EQ(variable(kConfig, "PKG_NAME"), "com.mivo.vuvodez_demo.go");
  use<PackUtils>().init_pkg_name("com.example.game");
  // The exported name follows init_pkg_name; it is not fixed at the default read before.
  EXPECT_EQ(variable(kConfig, "PKG_NAME"), "com.example.game");
}

TEST_F(PackTest, PacketsRoundTripAndIdsSkipZeroAnd255) {
  PackUtils& pack = use<PackUtils>();
  pack.init_pkg_name("com.example.game");
  const auto datagram = pack.create_heatbeat_pack();
  ASSERT_TRUE(datagram);
  const auto parsed = pack.parse_pack(*datagram);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first.data, "hi");
  // The field is 64 bytes wide: 16 for the name and 48 zero bytes.
  EXPECT_EQ(parsed->second.pkg_name, std::string("com.example.game") + std::string(48, '\0'));
  // The heartbeat took id 1, so these 252 calls give 2 to 253. The next two give 254 and then,
  // past 255 and 0, 1 again.
  for (int i = 0; i < 252; ++i) pack.generate_msg_id();
  EXPECT_EQ(pack.generate_msg_id(), 254);
  EXPECT_EQ(pack.generate_msg_id(), 1);
  EXPECT_FALSE(pack.create_userdata_pack(std::string(70000, 'x'), {}));
  // A given id is reused only when the counter could have made it; the oversized message above took 2.
  for (const auto& [given, sent] : {std::pair{7, 7}, {254, 254}, {255, 3}, {0, 4}, {-1, 5}, {65536 + 7, 6}}) {
    const auto user_data = pack.create_userdata_pack("x", given);
    ASSERT_TRUE(user_data);
    // 7 and 254 are kept, while 255, 0, -1 and 65543 take the counter's next values, 3 to 6. Cut
    // to 16 bits, 65543 would have passed for 7.
    EXPECT_EQ(user_data->second, sent) << given;
    EXPECT_EQ(pack.parse_pack(user_data->first)->first.id, sent) << given;
  }
  EXPECT_FALSE(pack.parse_pack("short"));
  // A packet that lost its last three bytes is refused, not read as far as it goes.
  EXPECT_FALSE(pack.parse_pack(datagram->substr(0, datagram->size() - 3)));
}

}  // namespace
}  // namespace vuvodez::test
