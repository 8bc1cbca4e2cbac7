/*
 * Tests how resource updates are routed, modelled and downloaded on a simulated device. The
 * dispatcher tests register handlers under a namespace and key, put a question or a notification,
 * and read the answer from the Spy handed in as callback. The factory tests compare addresses and
 * names to show when two requests share a model. The download tests start two transfers to one
 * destination before letting the work run, then compare what both callers were told.
 */
#include "sandbox/backend/download_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_download.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {
namespace {

class DispatcherTest : public SdkTestOn<Os::kAndroid> {
 protected:
  NamespaceDispatcher& dispatcher() { return use<NamespaceDispatcher>(); }
};

// A record registered with a nil key serves the keys of its namespace that have no record of their
// own. Handlers are not merged: K's record hides the general one even though it has no confirm
// handler.
TEST_F(DispatcherTest, AResourcesOwnRecordShadowsTheNamespacesAnyHandlers) {
  Spy any_confirm;
  // The spy is captured by value, yet the count is read outside, since copies of a Spy share one
  // record.
  const Callback confirm = [any_confirm](Args args) {
    Callback(any_confirm).apply(args);
    // The fourth argument is the callback that takes the answer. False declines the download,
    // which differs from the true that a record without a handler gives.
    args[3].callback()(false);
  };
  dispatcher().register_res_update_namespace("N", {}, map({{"on_receive_res_update_confirm", confirm}}),
                                             map(), {});
  dispatcher().register_res_update_namespace("N", "K", map(), map(), {});

  Spy for_k, for_j;
  dispatcher().dispatch_res_update_confirm("N", "K", map(), for_k);
  dispatcher().dispatch_res_update_confirm("N", "J", map(), for_j);
  EXPECT_EQ(show(for_k.only()), "[true]");  // A record without the handler downloads.
  EXPECT_EQ(show(for_j.only()), "[false]");
  EXPECT_EQ(any_confirm.count(), 1u);

  // A nil key removes the general record alone. K's own record survives, which the answer below
  // proves: without any record the answer would be false.
  dispatcher().unregister_res_update_namespace("N", {}, {});
  Spy again;
  dispatcher().dispatch_res_update_confirm("N", "K", map(), again);
  EXPECT_EQ(show(again.only()), "[true]");
}

// A namespace or key that is no text or number registers nothing: a nil namespace is not the namespace
// "nil", and a table is no key.
TEST_F(DispatcherTest, ANamespaceOrKeyThatIsNoNameRegistersNothing) {
  Spy refused;
  const Callback refuse = [refused](Args args) {
    Callback(refused).apply(args);
    args[3].callback()(false);
  };
  const Value table = map();
  const Value listeners = map({{"on_receive_res_update_confirm", refuse}});
  dispatcher().register_res_update_namespace({}, {}, listeners, map(), {});
  dispatcher().register_res_update_namespace("N", table, listeners, map(), {});
  // The refusing handler and a missing record both answer false, so the answers alone could not
  // tell them apart. The count of zero is what shows that the handler was not reached.
  Spy named_nil, by_table;
  dispatcher().dispatch_res_update_confirm("nil", "K", map(), named_nil);
  dispatcher().dispatch_res_update_confirm("N", table, map(), by_table);
  // Nobody is asked, and the answer is the one without a record.
  EXPECT_EQ(refused.count(), 0u);
  EXPECT_EQ(show(named_nil.only()), "[false]");
  EXPECT_EQ(show(by_table.only()), "[false]");
}

TEST_F(DispatcherTest, QuestionsNobodyRegisteredForGetTheirDefaults) {
  Spy confirm, valid, apply, version, files;
  dispatcher().dispatch_res_update_confirm("X", "K", map(), confirm);
  dispatcher().dispatch_res_valid_check("X", "K", valid);
  // The request methods return whether a handler took the question. False tells the caller to go
  // on without one, but the callback may still have been answered with a default.
  EXPECT_FALSE(dispatcher().request_res_patch_apply("X", "K", "/l", "/d", map(), apply));
  EXPECT_FALSE(dispatcher().request_using_res_version("X", "K", version));
  EXPECT_FALSE(dispatcher().request_file_list("X", "K", files, map()));
  EXPECT_FALSE(dispatcher().dispatch_res_failed_retry_listener("X", "K", {}, 1, "m", {}));
  // The defaults in order: do not download, treat the resource as valid, and for the apply the
  // pair true and false.
  EXPECT_EQ(show(Values{confirm.only()[0], valid.only()[0], apply.only()[0], apply.only()[1]}),
            "[false,true,true,false]");
  // These two differ: the version callback is called with no arguments, while the file list
  // callback is not called at all.
  EXPECT_EQ(version.only().size(), 0u);
  EXPECT_EQ(files.count(), 0u);
}

TEST_F(DispatcherTest, TheEngineContextReadsTheVersionWhenTheEngineAsks) {
  Callback context_download;
  // The handler keeps the context's download function so that the test can call it after the
  // handler has returned, as an engine would.
  const Callback on_res_apply = [&context_download](const Value& context, Args) {
    context_download = context["download_res_files"].callback();
  };
  dispatcher().register_res_update_namespace("N", "K", map(), map({{"is_v2_facade", true}}),
                                             map({{"on_res_apply", on_res_apply}}));
  const Value state = map({{"res_update_info", map({{"version", "1"}})}});
  Spy applied, done;
  EXPECT_TRUE(dispatcher().request_res_patch_apply("N", "K", "/l", "/d", state, applied));
  // The table is shared with the dispatcher, so this change is visible to the context made
  // earlier. Had the version been copied at the apply, the message below would end in 1.
  state["res_update_info"].set("version", "2");
  context_download(list({"a.txt"}), map(), done, Value(), Value());
  EXPECT_EQ(done.count(), 0u) << "never inside the call";
  settle();
  // Version 2 is not there to download from, so the request fails. The number in its message shows
  // when the state was read.
  EXPECT_EQ(done.only()[2], "target veresion not exists:2");
}

TEST_F(DispatcherTest, ApplyProgressGoesToTheRecordFoundWhenTheApplyWasDispatched) {
  Callback apply_progress;
  // The engine's fifth argument is the progress callback; it is stored here and used after the
  // registration has changed.
  const Callback on_res_apply = [&apply_progress](const Value&, const Value&, const Value&, const Value&,
                                                  Callback progress) { apply_progress = progress; };
  Spy first, second;
  const Value opts = map({{"is_v2_facade", true}});
  dispatcher().register_res_update_namespace(
      "N", "K", map({{"on_res_apply_progress_change_listener", Callback(first)}}), opts,
      map({{"on_res_apply", on_res_apply}}));
  Spy applied;
  ASSERT_TRUE(dispatcher().request_res_patch_apply("N", "K", "/l", "/d", map(), applied));
  // The record is replaced while the apply is still running. Looking it up again at each progress
  // report would send the old apply's progress to the new listener.
  dispatcher().unregister_res_update_namespace("N", "K", {});
  dispatcher().register_res_update_namespace(
      "N", "K", map({{"on_res_apply_progress_change_listener", Callback(second)}}), opts, {});
  apply_progress("applying", map({{"percent", 10}}));
  EXPECT_EQ(show(first.only()), R"(["applying",{"percent":10}])");
  EXPECT_EQ(second.count(), 0u);
}

TEST_F(DispatcherTest, EachQuestionWritesADebugLineNamingItsResource) {
  // Without the open switch no line would be written and each count below would be 0.
  use<Log>().open_log(true);
  // Nothing is registered for N and K, so this covers the questions that end in a default as well.
  // The answers themselves are of no interest here.
  const Callback ignore = [](Args) {};
  dispatcher().dispatch_res_valid_check("N", "K", ignore);
  dispatcher().dispatch_res_update_confirm("N", "K", map(), ignore);
  dispatcher().dispatch_cache_res_incompatible("N", "K", map(), map(), ignore);
  dispatcher().request_using_res_version("N", "K", ignore);
  dispatcher().request_file_list("N", "K", ignore, map());
  dispatcher().request_res_patch_apply("N", "K", "/l", "/d", map(), ignore);
  dispatcher().dispatch_res_failed_retry_listener("N", "K", ignore, 1, "m", {});
  for (const char* operation :
       {"dispatch_res_valid_check", "dispatch_res_update_confirm", "dispatch_cache_res_incompatible",
        "request_using_res_version", "request_file_list", "request_res_patch_apply",
        "dispatch_res_failed_retry_listener"}) {
    // Exactly one line for each question, so a dispatcher method that calls another must not log
    // the same question twice.
    EXPECT_EQ(logged(concat("mivo_namespace_dispatcher#", operation, ", namespace:N, res_key:K")), 1)
        << operation;
  }
}

TEST_F(DispatcherTest, TheSecondGenerationDownloadListenerGetsStateAndProgressAsAPair) {
  Spy download;
  dispatcher().register_res_update_namespace(
      "N", "K", map({{"on_res_download_progress_change_listener", Callback(download)}}),
      map({{"is_v2_facade", true}}), {});
  // The state is sent before any progress is known, so the listener gets a percent of 0 with it.
  dispatcher().notify_res_state_change_listener("N", "K", "downloading", map());
  // This call carries progress but no state. The dispatcher adds the last one it was told, which
  // gives "downloading" with 5.
  dispatcher().notify_progress_change_listener("N", "K", map({{"percent", 5}}));
  EXPECT_EQ(show(download.calls()[0][0]), R"("downloading")");
  EXPECT_EQ(download.calls()[0][1]["percent"], 0);
  EXPECT_EQ(show(download.calls()[1]), R"(["downloading",{"percent":5}])");
}

// An engine's list handler fills only an empty place, so a later engine leaves the first one's, and says so;
// the game's own list handler replaces whatever stands there.
TEST_F(DispatcherTest, AnEnginesListHandlerNeverReplacesOneInTheRecord) {
  use<Log>().open_log(true);
  Spy first_engine, second_engine, game, third_engine;
  const Value v2 = map({{"is_v2_facade", true}});
  // The question is asked without an answer callback, because only the handler that receives it
  // matters.
  const auto ask = [this] { dispatcher().request_file_list("N", "K", {}, map()); };
  dispatcher().register_res_update_namespace("N", "K", map(), v2,
                                             map({{"on_request_file_list", Value(first_engine)}}));
  dispatcher().register_res_update_namespace("N", "K", map(), v2,
                                             map({{"on_request_file_list", Value(second_engine)}}));
  ask();
  EXPECT_EQ(first_engine.count(), 1u);
  EXPECT_EQ(second_engine.count(), 0u);
  // The skip is logged once, for the second engine. The first found the place empty and had
  // nothing to skip.
  EXPECT_EQ(logged("game has set on_request_file_list, engine_handler's on_request_file_list override skip"),
            1);

  // From here the place belongs to the game, and the third engine's registration below must leave
  // it alone as well.
  dispatcher().register_res_update_namespace("N", "K", map({{"on_request_file_list", Value(game)}}), v2,
                                             map());
  dispatcher().register_res_update_namespace("N", "K", map(), v2,
                                             map({{"on_request_file_list", Value(third_engine)}}));
  ask();
  EXPECT_EQ(game.count(), 1u);
  // The single call is the first engine's from the first ask. The second ask went to the game and
  // to no engine.
  EXPECT_EQ(first_engine.count() + second_engine.count() + third_engine.count(), 1u);
}

TEST_F(DispatcherTest, TheStartUpConfigurationWaitsForTheLastAnswer) {
  Callback later;
  // The first listener answers inside the call and the second keeps its callback for later. The
  // fifth argument is the answer callback in both.
  dispatcher().register_startup_listeners(
      map({{"on_startup_config_changed", Callback([](Args args) { args[4].callback()(true); })}}));
  dispatcher().register_startup_listeners(
      map({{"on_startup_config_changed", Callback([&later](Args args) { later = args[4].callback(); })}}));
  Spy done;
  dispatcher().notify_startup_config_changed("P", false, map(), {}, done);
  // One of two answers is in, so the caller has to wait. Going on now would ignore the second
  // listener.
  EXPECT_EQ(done.count(), 0u);
  // The answer that completes the count is handed on with its code and message. The earlier true
  // does not outweigh it.
  later(false, 7, "no");
  EXPECT_EQ(show(done.only()), R"([false,7,"no"])");
  // Answers are counted, not matched to listeners: one more answers again.
  later(true);
  ASSERT_EQ(done.count(), 2u);
  EXPECT_EQ(show(done.calls()[1]), "[true]");
}

TEST_F(DispatcherTest, TheResourceLogWritesOnlyWhileTheSwitchIsOpenAndNeverARecordsContents) {
  use<Log>().open_log(false);
  // Written while the switch is closed, and it must not turn up once the switch is opened either.
  use<ResLog>().warn("t", "closed");
  EXPECT_EQ(logged("closed"), 0);
  use<Log>().open_log(true);
  const ExportTable& log = *sdk().catalog().find("res.mivo_res_log");
  // A nil tag is written as the word nil and does not make the call fail.
  log.function("LOG.warn")(Value(), "no tag");
  // A table is written as its address, so its fields stay out of the log. The last count below
  // confirms it for the value "inner".
  log.function("warn")("t", map({{"secret", "inner"}}));
  EXPECT_EQ(logged("nil#no tag"), 1);
  EXPECT_EQ(logged("t#table: 0x"), 1);
  EXPECT_EQ(logged("inner"), 0);
}

TEST_F(DispatcherTest, TheKeySetsAndTheLogRecordAreReachedByName) {
  // The dispatcher and the log are requested first, so that both exist when their export tables
  // are looked up.
  dispatcher();
  use<ResLog>();
  const ExportTable& exports = *sdk().catalog().find("res.mivo_namespace_dispatcher");
  // Scripts reach these by text, so renaming an entry or changing its value breaks them without
  // any compile error.
  EXPECT_EQ(exports.variable("RES_KEY_ANY"), "any");
  EXPECT_EQ(exports.variable("DEFAULT_PROGRESS_UPDATE_INTERVAL_SEC"), 1);
  EXPECT_EQ(exports.variable("NAMESPACE_UPDATE_OPTIONS")["MAX_RETRY_TIMES"], "max_retry_times");
  EXPECT_EQ(exports.variable("STARTUP_UPDATE_OPTIONS")["FORCE_CHECK_UPDATE"], "force_check_update");
  EXPECT_EQ(exports.variable("NAMESPACE_RES_UPDATE_OPTIONS")["RES_SAVE_BASE_PATH"], "res_save_base_path");
  EXPECT_EQ(exports.variable("STARTUP_CONFIG_KEY")["IS_REVIEW"], "is_review");
  EXPECT_EQ(exports.variable("STARTUP_UPDATE_STATES")["STARTUP_UPDATE_READY"], "startup_update_ready");
  const ExportTable& log = *sdk().catalog().find("res.mivo_res_log");
  EXPECT_EQ(log.variable("TAG_MIVO_RES"), "STARTUP#mivo_res#");
  // The log functions can be reached both through the LOG record and directly, so either path has
  // to resolve.
  for (const char* path : {"LOG.debug", "LOG.warn", "LOG.error", "debug", "is_log_open"})
    EXPECT_TRUE(log.function(path)) << path;
}

class FactoryTest : public SdkTestOn<Os::kAndroid> {
 protected:
  ResModelFactory& factory() { return use<ResModelFactory>(); }
};

TEST_F(FactoryTest, ModelsAreKeptByTypeAndNameAndSourceModelsByTheirPair) {
  // Leaving the name out means "default". Comparing addresses shows that the second request finds
  // the first one's model and does not build an equal one.
  EXPECT_EQ(&factory().get_http_res_model(), &factory().get_http_res_model("default"));
  EXPECT_EQ(factory().get_http_res_model().get_model_name(), "HTTP_RES-default");
  EXPECT_EQ(factory().get_http_res_multi_model().get_model_name(), "HTTP_MULTI_DOWNLOAD-default_multi");
  // The two types are cast to their common base so that the addresses can be compared. The name
  // "x" is taken separately for each type.
  EXPECT_NE(static_cast<MivoResModelBase*>(&factory().get_http_res_multi_model("x")),
            static_cast<MivoResModelBase*>(&factory().get_http_res_model("x")));

  // Both pairs join to the same name, MIVO_RES_SOURCE-a_b_c. They must still be two models, so the
  // factory may not use the joined name as the identity of a source model.
  const auto first = factory().get_mivo_res_source_model("a_b", "c");
  const auto second = factory().get_mivo_res_source_model("a", "b_c");
  EXPECT_NE(first.model, second.model);
  // With a name that fits both, the lookup returns the model built first.
  EXPECT_EQ(factory().get_model_by_type({}, {"MIVO_RES_SOURCE-a_b_c"}), first.model.get());
  // A key such as ".." or one with a line break is refused with a message in the result.
  for (const Value& key : {Value(""), Value(".."), Value("a\nb")}) {
    EXPECT_EQ(factory().get_mivo_res_source_model("ns", key).message, "namespace or res_key invalid");
  }
  // The lookup by type only finds. For a type with no model built it gives null and builds none.
  EXPECT_EQ(factory().get_model_by_type("INSTALL_PKG", {}), nullptr);

  // A key the centre gives as a number names its own resource.
  const auto seven = factory().get_mivo_res_source_model("ns", 7),
             eight = factory().get_mivo_res_source_model("ns", 8);
  // Stops the test here if either is missing, as the lines below follow the pointers.
  ASSERT_TRUE(seven.model && eight.model);
  EXPECT_NE(seven.model, eight.model);
  EXPECT_EQ(seven.model->res_key(), "7");
  EXPECT_EQ(seven.model->get_model_name(), "MIVO_RES_SOURCE-ns_7");
  // The number 8 finds the model in this lookup too, so both ways in treat a numeric key alike.
  EXPECT_EQ(factory().get_model_by_type("MIVO_RES_SOURCE", {"ns", 8}), eight.model.get());

  // Every request is logged with its key, the ones that find the model built too.
  use<Log>().open_log(true);
  factory().get_http_res_model("x");
  factory().get_mivo_res_source_model("ns", 7);
  EXPECT_EQ(logged("get_http_res_model, name: x, key: HTTP_RES-x"), 1);
  EXPECT_EQ(logged("get_mivo_res_source_model, key: MIVO_RES_SOURCE-ns_7"), 1);

  const ExportTable& exports = *sdk().catalog().find("res.mivo_res_model_factory");
  const Value types = exports.variable("MODEL_TYPE");
  // The size guards against a type being added without this list; the loop holds each name to
  // being its own value.
  EXPECT_EQ(types.size(), 6u);
  for (const char* type : {"HTTP_RES", "HTTP_MULTI_DOWNLOAD", "MIVO_RES_SOURCE", "IOS_CLOUD_ODR_RES",
                           "ANDROID_CLOUD_CN_OSS", "INSTALL_PKG"})
    EXPECT_EQ(types[type], type);
}

class SimpleDownloadTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(SimpleDownloadTest, WaitersOfOneDestinationShareItsOneTransfer) {
  const std::string url = backend().service<DownloadService>().publish("pkg.zip", "zip bytes");
  const std::string dest = use<FileSystem>().get_ext_file_dir() + "/vuvodez_res/pkg/abc.zip";
  Spy first, second, third;
  // Both calls come before settle(), so the second finds the first transfer still running and
  // joins it. That is why the backend sees one request.
  use<ResDownload>().download(map({{"url", url}, {"dest", dest}}), first);
  use<ResDownload>().download(map({{"url", url}, {"dest", dest}}), second);
  settle();
  EXPECT_EQ(backend().requests("/files/pkg.zip").size(), 1u);
  EXPECT_EQ(show(first.only()), show(second.only()));
  EXPECT_EQ(first.only()[1], 200);
  // The file is now in place, so the answer comes inside the call, with no settle(). It is a bare
  // true, without the 200 status that the waiters of a transfer get.
  use<ResDownload>().download(map({{"url", url}, {"dest", dest}}), third);
  EXPECT_EQ(show(third.only()), "[true]");
}

// A finished download whose file cannot take the destination's name fails every waiter.
class SimpleDownloadOnWindowsTest : public SdkTestOn<Os::kWindows> {};

TEST_F(SimpleDownloadOnWindowsTest, ATransferWhoseRenameFailsFailsEveryWaiter) {
  // The transfer itself succeeds; only the rename to the destination is made to fail, with the
  // three values that a failed rename returns.
  host().sync_function("renamefile", [](std::string_view, std::string_view) {
    return Values{false, 5, "the file is busy"};
  });
  const std::string url = backend().service<DownloadService>().publish("pkg.zip", "zip bytes");
  const std::string dest = use<FileSystem>().get_ext_file_dir() + "/vuvodez_res/pkg/abc.zip";
  Spy first, second;
  use<ResDownload>().download(map({{"url", url}, {"dest", dest}}), first);
  use<ResDownload>().download(map({{"url", url}, {"dest", dest}}), second);
  settle();
  // Both waiters get the rename error code with a general message. The host's 5 and its text are
  // not passed on.
  const std::string failed =
      show(Values{false, VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED, "download failed"});
  EXPECT_EQ(show(first.only()), failed);
  EXPECT_EQ(show(second.only()), failed);
}

}  // namespace
}  // namespace vuvodez::test
