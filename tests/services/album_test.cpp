#include "sandbox/backend/log_collector_service.h"
#include "sandbox/backend/services/tesh_media_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/services/oss.h"

namespace vuvodez::test {
namespace {

class AlbumTest : public GameTest {
 protected:
  Values ask(std::string_view module, std::string_view function, Values arguments) {
    const Spy cb;
    arguments.push(cb);
    call(module, function, arguments);
    settle();
    return cb.only();
  }
  static Value entry(std::string_view name, const Value& bytes, std::string_view media_type = "image") {
    return map({{"name", name},
                {"media_type", media_type},
                {"group_id", "g"},
                {"media", bytes},
                {"media_input_type", "data"}});
  }
};
VUVODEZ_ON_EVERY_OS(AlbumTest);

TEST_P(AlbumTest, OnlyTheFilesThatReachedStorageAreCommitted) {
  game().enter();
  const std::string too_large(TeshMediaService::kMaxBytes + 1, 'x');
  const Values result = ask("vuvodez_album_api", "upload_medias",
                            {list({entry("big", too_large), entry("small", "png-bytes")})});
  const Value items = result[0]["result_list"];
  EXPECT_EQ(result[0]["all_succ"], false);
  EXPECT_EQ(items.at(0)["code"], 4004);
  EXPECT_EQ(items.at(0)["err_type"], "upload");
  EXPECT_TRUE(items.at(0)["message"].text().starts_with("EntityTooLarge : "));
  EXPECT_EQ(items.at(1)["code"], 0);
  EXPECT_EQ(items.at(1)["data"]["name"], "small");
  EXPECT_EQ(backend().service<TeshMediaService>().photos().size(), 1u);
  EXPECT_EQ(backend().requests("/photo_album/commit").back().json()["photos"].size(), 1u);

  const Values page = ask("vuvodez_album_api", "get_media_infos", {"g", 10, Value(), map({{"width", 200}})});
  const Value media = page[1]["list"].at(0)["media_data"];
  const std::string base = use<CdnConfig>().get_base_url_for_service("media-cdn");
  EXPECT_EQ(media["key"], concat(base, "/media-ticket-2"));
  EXPECT_EQ(media["thumb_key"], concat(base, "/media-ticket-2?x-oss-process=image/resize,m_fill,w_200"));
  EXPECT_EQ(ask("vuvodez_album_api", "get_media_status", {list({"photo-1"})})[1]["code"], 0);
}

TEST_P(AlbumTest, AnUnknownMediaTypeFailsItsUploadAndAFailedCommitMarksEveryItem) {
  game().enter();
  const Values unknown = ask("vuvodez_album_api", "upload_single_media", {entry("doc", "bytes", "pdf")});
  EXPECT_EQ(show(unknown), R"([false,-1,"input params is invalid"])");

  backend().script("/photo_album/commit", Response::failure(502));
  const Values failed = ask("vuvodez_album_api", "upload_medias", {list({entry("a", "1"), entry("b", "2")})});
  for (const Value& item : failed[0]["result_list"].items()) {
    EXPECT_EQ(show(list({item["code"], item["message"], item["err_type"]})),
              R"([502,"HTTP error","commit"])");
  }
}

TEST_P(AlbumTest, EachItemKeepsItsOwnFailureThroughUploadAndCommit) {
  game().enter();
  backend().script("/photo_album/apply_upload_policy", Response::failure(500));
  const Values once = ask("vuvodez_album_api", "upload_medias", {list({entry("a", "1"), entry("b", "2")})});
  const Value items = once[0]["result_list"];
  EXPECT_EQ(show(list({items.at(0)["code"], items.at(0)["err_type"], once[0]["all_succ"]})),
            R"([500,"upload",false])");
  EXPECT_EQ(items.at(1)["code"], 0);
  EXPECT_EQ(backend().requests("/photo_album/commit").back().json()["photos"].size(), 1u);

  // The service refuses the first of two tickets: each item takes its own entry of the reply.
  const Value uploaded =
      ask("vuvodez_album_api", "upload_oss", {list({entry("c", "3"), entry("d", "4")})})[0];
  const Value first = uploaded["result_list"].at(0)["data"], second = uploaded["result_list"].at(1)["data"];
  backend().script(
      "/photo_album/commit",
      Response::json(map({{"code", 0},
                          {"result_list", list({map({{"code", 0}, {"data", second}}),
                                                map({{"code", 7}, {"message", "no"}, {"data", first}})})}})));
  const Value committed = ask("vuvodez_album_api", "commit_media_infos", {uploaded})[0];
  EXPECT_EQ(show(list({committed["result_list"].at(0)["code"], committed["result_list"].at(0)["err_type"],
                       committed["result_list"].at(1)["code"], committed["all_succ"]})),
            R"([7,"commit",0,false])");
  EXPECT_EQ(committed["result_list"].at(1)["data"]["name"], "d");
}

TEST_P(AlbumTest, AMediaGoesThroughPolicyUploadAndCommit) {
  game().enter();
  const Values stored =
      ask("vuvodez_media_api", "upload_oss_with_group", {"clip", "voices", "bytes", "data", "audio/*"});
  EXPECT_EQ(stored[0], true) << show(stored);
  EXPECT_EQ(stored[1]["data"]["media_data"]["size"], 5);
  EXPECT_EQ(
      show(ask("vuvodez_media_api", "upload_oss_with_group", {Value(), "voices", "b", "data", "audio/*"})),
      R"([false,7030001,"upload fail, media_name or media_group should not be nil"])");
  backend().script("/media/commit_media", Response::json(parse(R"({"code":0,"result_list":[{"code":5}]})")));
  EXPECT_EQ(
      show(ask("vuvodez_media_api", "upload_oss_with_group", {"clip", "voices", "b", "data", "audio/*"})),
      R"([false,5,""])");

  // A refusal that is no error document, even one in JSON, gives the status and the whole body text.
  backend().script(LogCollectorService::kBucketPath,
                   Response::json(map({{"Status", "CallbackFailed"}}), 203));
  EXPECT_EQ(
      show(ask("vuvodez_media_api", "upload_oss_with_group", {"clip", "voices", "b", "data", "audio/*"})),
      R"([false,203,"{\"Status\":\"CallbackFailed\"}"])");
}

TEST_P(AlbumTest, TheFormCarriesThePolicyFieldsInOrderAndTheFileLast) {
  game().configure();
  const Value policy = map({{"host", concat("oss.example.com", LogCollectorService::kBucketPath)},
                            {"accessid", "id"},
                            {"policy", "p"},
                            {"signature", "s"},
                            {"key", "k"},
                            {"expire", 1700000000},
                            {"file_name", "a.png"}});
  ask("vuvodez_oss", "upload_file", {"bytes", "data", "image/*", policy});
  const auto& sent = backend().requests(LogCollectorService::kBucketPath);
  ASSERT_EQ(sent.size(), 1u);
  const Request& request = sent.back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, concat("https://oss.example.com", LogCollectorService::kBucketPath));
  const std::string date = request.header("Date");
  EXPECT_EQ(date.size(), 29u) << date;
  EXPECT_TRUE(date.ends_with(" GMT")) << date;
  const std::string content_type = request.header("Content-Type");
  ASSERT_TRUE(content_type.starts_with("multipart/form-data; boundary=BOUNDARY-")) << content_type;
  const std::string boundary = content_type.substr(content_type.find('=') + 1);
  std::string expected;
  for (const auto& [name, value] : {std::pair{"OSSAccessKeyId", "id"},
                                    {"policy", "p"},
                                    {"Signature", "s"},
                                    {"key", "k"},
                                    {"Expires", "1700000000"},
                                    {"x-oss-object-acl", ""},
                                    {"callback", ""}}) {
    expected += concat("--", boundary, "\r\ncontent-disposition: form-data; name=\"", name, "\"\r\n\r\n",
                       value, "\r\n");
  }
  expected += concat("--", boundary,
                     "\r\ncontent-disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                     "content-type: image/*\r\ncontent-transfer-encoding: binary\r\n\r\nbytes\r\n--",
                     boundary, "--");
  EXPECT_EQ(request.body, expected);

  // A path is read whole through the host; a missing file is no input.
  const std::string path = concat(host().service<FileService>().files_dir(), "/b.png");
  disk::write(path, "file-bytes");
  // The store does not know this policy: an unmapped storage code keeps the HTTP status.
  EXPECT_EQ(show(ask("vuvodez_oss", "upload_file", {path, "path", "image/*", policy})),
            R"([false,403,"SignatureDoesNotMatch : The policy is not ours."])");
  EXPECT_NE(backend().requests(LogCollectorService::kBucketPath).back().body.find("\r\n\r\nfile-bytes\r\n"),
            std::string::npos);
  EXPECT_EQ(show(ask("vuvodez_oss", "upload_file", {path + ".gone", "path", "image/*", policy})),
            R"([false,-1,"input params is invalid"])");

  // A policy field of another kind would be sent as the text of its address.
  const size_t posted = backend().requests(LogCollectorService::kBucketPath).size();
  for (const std::string_view field : {"key", "callback", "file_name"}) {
    const Value odd = deep_copy(policy);
    odd.set(field, map({{"a", 1}}));
    EXPECT_EQ(show(ask("vuvodez_oss", "upload_file", {"bytes", "data", "image/*", odd})),
              R"([false,-1,"input params is invalid"])")
        << field;
  }
  EXPECT_EQ(backend().requests(LogCollectorService::kBucketPath).size(), posted);
}

TEST(ThumbUrl, AnAddressOrSizeOfAnotherKindIsRefused) {
  for (const auto& [url, config] :
       {std::pair{Value(map()), Value(map())},
        {Value(Callback([] {})), Value(map())},
        {Value("https://a/x.png"), Value(map({{"width", map()}}))},
        {Value("https://a/x.png"), Value(map({{"width", 1}, {"scale_type", list()}}))}}) {
    EXPECT_FALSE(error_of([&] { Oss::get_thumb_url(url, config); }).empty()) << show(url) << show(config);
  }
}

TEST(ThumbUrl, TheProcessingJoinsTheAddressAsAQuery) {
  EXPECT_EQ(Oss::get_thumb_url("https://a/x.png", map()), "https://a/x.png");
  EXPECT_EQ(Oss::get_thumb_url("https://a/x.png",
                               map({{"scale_type", "pad"}, {"width", 80}, {"pad_color", "FFFFFF"}})),
            "https://a/x.png?x-oss-process=image/resize,m_pad,w_80,color_FFFFFF");
  EXPECT_EQ(Oss::get_thumb_url("https://a/x.png?v=2", map({{"height", 50}})),
            "https://a/x.png?v=2&x-oss-process=image/resize,m_fill,h_50");
}

}  // namespace
}  // namespace vuvodez::test
