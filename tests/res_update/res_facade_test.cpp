/*
 * Calls the resource facades by module name and compares what they answer and which tables they
 * export. Bad arguments to a location query come back at once as null, a code and a message, while
 * a refused update check answers through its callback with false first. The table tests compare
 * identity because the facades share the resource layer's tables. The update test publishes a
 * version on the scripted backend and then follows confirmation, apply and outcome through
 * callbacks.
 */
#include "tests/support/fixture.h"
#include "tests/support/res_versions.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

constexpr std::string_view kFacade = "res.vuvodez_res_facade";
constexpr std::string_view kFacadeV2 = "res.vuvodez_res_facade_v2";

class ResFacadeTest : public SdkTest {};
VUVODEZ_ON_EVERY_OS(ResFacadeTest);

TEST_P(ResFacadeTest, StorageRootsHaveNoTrailingSeparator) {
  for (const std::string_view facade : {kFacade, kFacadeV2}) {
    // Leaving the type out has to mean internal_app_private, so this answer is the reference for
    // the named query. An unknown type gives nil instead of falling back to it.
    const Value internal = call(facade, "get_storage_path_by_type", {}).first();
    EXPECT_FALSE(internal.text_or("").ends_with('/'));
    EXPECT_EQ(call(facade, "get_storage_path_by_type", {"internal_app_private"}).first(), internal);
    EXPECT_TRUE(call(facade, "get_storage_path_by_type", {"external_other"}).first().is_nil());
  }
}

TEST_P(ResFacadeTest, LocationQueriesRefuseEmptyNames) {
  const int invalid = BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER;
  EXPECT_EQ(show(call(kFacade, "get_res_locations", {""})),
            concat("[null,", invalid, R"(,"namespace is invalid"])"));
  EXPECT_EQ(show(call(kFacade, "get_res_location", {"", "k"})),
            concat("[null,", invalid, R"(,"namespace or res_key is invalid"])"));
  EXPECT_EQ(show(call(kFacade, "get_res_location", {"bz_patch", Value()})),
            concat("[null,", invalid, R"(,"namespace or res_key is invalid"])"));
  // This facade's query takes no namespace, so its message speaks of the key alone.
  EXPECT_EQ(show(call(kFacadeV2, "get_game_res_location")),
            concat("[null,", invalid, R"(,"res_key is invalid"])"));
}

TEST_P(ResFacadeTest, DeclaredOperationsNeverAnswer) {
  const Spy cb;
  for (const auto* name :
       {"stop_download", "remove_download", "stop_download_game_res", "remove_download_game_res"}) {
    EXPECT_TRUE(call(kFacade, name, {"bz_patch", "k", cb}).empty());
  }
  EXPECT_EQ(cb.count(), 0u);
}

TEST_P(ResFacadeTest, EveryFacadeHandsOutTheSameTables) {
  for (const auto* table :
       {"RES_STATE_INFOS", "DOWNLOAD_STATE", "STORAGE_TYPE", "NAMESPACE_UPDATE_OPTIONS"}) {
    const Value first = variable(kFacade, table);
    ASSERT_TRUE(first.is_table()) << table;
    for (const std::string_view facade :
         {kFacadeV2, std::string_view("res.custom_res_facade"), std::string_view("res.game_res_facade")}) {
      // Two equal copies would print alike but fail here.
      EXPECT_EQ(variable(facade, table).identity(), first.identity()) << facade << " " << table;
    }
  }
  EXPECT_EQ(show(variable(kFacade, "STARTUP_UPDATE_STATES")["STARTUP_UPDATE_FAILED"]),
            R"("startup_update_failed")");
  EXPECT_EQ(show(variable(kFacadeV2, "NAMESPACES")), R"({"BZ_PATCH":"bz_patch"})");
  EXPECT_TRUE(variable(kFacadeV2, "NAMESPACE_UPDATE_EXT_INFOS").is_nil());
  EXPECT_TRUE(variable("res.custom_res_facade", "FILE_LIST_TYPE").is_nil());
}

// The facades hand out the resource layer's own tables, not copies of them.
TEST_P(ResFacadeTest, TheFacadesTablesAreTheResourceLayersOwn) {
  constexpr std::string_view kTypeModel = "res.mivo_res_type_model";
  // Each row pairs a facade's name for a table with its owner's name, which can differ:
  // RES_STATE_INFOS is INFO_TYPE_KEY in the type model. STORAGE_TYPE is listed twice, so both
  // modules that export it must hold the same table.
  const struct {
    const char* facade_name;
    std::string_view module;
    const char* name;
  } cases[] = {
      {"RES_INFO_KEY", kTypeModel, "USING_RES_INFO_PARAM_KEY"},
      {"DOWNLOAD_STATE", kTypeModel, "PUBLIC_DOWNLOAD_STATE"},
      {"RES_DOWNLOAD_STATE_KEY", kTypeModel, "RES_STATE_INFO_KEY"},
      {"PROGRESS_INFO_KEY", kTypeModel, "PROGRESS_INFO_KEY"},
      {"RES_STATE_INFOS", kTypeModel, "INFO_TYPE_KEY"},
      {"UPDATE_INFO_KEY", kTypeModel, "UPDATE_INFO_KEY"},
      {"USING_RES_INFO_KEY", kTypeModel, "USING_RES_STATE_INFO_KEY"},
      {"FILE_LIST_ITEM_KEY", kTypeModel, "FILE_LIST_ITEM_KEY"},
      {"FILE_LIST_TYPE", kTypeModel, "FILE_LIST_TYPE"},
      {"STORAGE_TYPE", kTypeModel, "STORAGE_TYPE"},
      {"STORAGE_TYPE", "res.mivo_res_model_base", "STORAGE_TYPE"},
      {"NAMESPACE_UPDATE_OPTIONS", "res.mivo_namespace_dispatcher", "NAMESPACE_UPDATE_OPTIONS"},
      {"STARTUP_UPDATE_OPTIONS", "res.mivo_namespace_dispatcher", "STARTUP_UPDATE_OPTIONS"},
      {"STARTUP_CONFIG_KEY", "res.mivo_namespace_dispatcher", "STARTUP_CONFIG_KEY"},
      {"STARTUP_NAMESPACES", "res.startup.startup_res_config", "STARTUP_NAMESPACES"},
      {"STARTUP_UPDATE_STATES", "res.startup.startup_res_config", "PUB_STARTUP_STATES"},
  };
  for (const auto& [facade_name, module, name] : cases) {
    const Value own = variable(module, name);
    ASSERT_TRUE(own.is_table()) << module << " " << name;
    EXPECT_EQ(variable(kFacade, facade_name).identity(), own.identity()) << facade_name;
  }
}

TEST_P(ResFacadeTest, EveryFacadeRefusesACheckWithoutAKey) {
  const Spy cb;
  // The first call lacks the namespace, the second passes a nil key, and the rest leave res_key
  // out of their config. All five must be refused alike.
  call(kFacade, "check_namespace_res_update", {"", "k", map(), map(), cb});
  call("res.base_vuvodez_res", "check_namespace_res_update", {"bz_patch", Value(), map(), map(), cb});
  call("res.game_res_facade", "check_res_update", {map({{"version", "1.0"}}), cb});
  call(kFacadeV2, "check_res_update", {map({{"version", "1.0"}}), cb});
  call("res.custom_res_facade", "check_and_update", {map(), Value(), map({{"on_res_update_complete", cb}})});
  settle();
  // The loop below would pass with no answers at all, so the count is asserted first.
  ASSERT_EQ(cb.count(), 5u);
  for (const Values& answer : cb.calls()) {
    EXPECT_EQ(show(answer), concat("[false,", RESOURCE_UPDATE_ERROR_CODES::RES_KEY_INVALID,
                                   R"(,"res_key or namespace not valid"])"));
  }
}

// Without a key, the second facade's calls take the key of the last start-up, except where only the given
// key counts.
TEST_P(ResFacadeTest, TheSecondFacadeRepairsTheStartUpResourceWhenNoKeyIsGiven) {
  // The key k given here becomes the default for the later state query and repair, which name
  // none.
  call(kFacadeV2, "startup_res_update", {Value(), map({{"res_key", "k"}}), map(), map()});
  settle();
  const auto using_version = [&] { return call(kFacadeV2, "get_res_state").first()["using_version"]; };
  // A publish without a key is not redirected to k, so the version stays nil; the same call with k
  // then shows as 1.2.3 in the keyless state query.
  call(kFacadeV2, "publish_using_res_version", {Value(), "1.2.3"});
  EXPECT_TRUE(using_version().is_nil());
  call(kFacadeV2, "publish_using_res_version", {"k", "1.2.3"});
  EXPECT_EQ(using_version(), "1.2.3");
  // Repair does fall back to k and clears the version just published.
  call(kFacadeV2, "repair");
  EXPECT_TRUE(using_version().is_nil());
}

// A caller that answers twice is heard once: one download, one apply and one outcome.
TEST_P(ResFacadeTest, CheckAndUpdateTakesTheFirstAnswerOfEachCallback) {
  ResVersions versions{backend(), "bz_custom_res", "k"};
  // 1.1 is newer than the 1.0 passed below, which gives the check something to download.
  versions.publish_origin("1.1", {{"a.txt", "alpha"}});
  Spy complete;
  int applies = 0;
  const Value engine =
      map({{"on_res_apply", Callback([&](const Value&, const Value&, const Value&, Callback applied) {
              ++applies;
              // The refusal comes first and must win: if the later true were heard, complete would
              // report success or be called twice.
              applied(false, 7001, "engine refused");
              applied(true);
            })}});
  const Value listeners =
      map({{"on_confirm_res_update", Callback([](const Value&, const Value&, Callback confirm) {
              // Only the first yes may count; acting on the second as well would show as another
              // apply.
              confirm(true);
              confirm(true);
            })},
           {"on_res_update_complete", complete}});
  call("res.custom_res_facade", "check_and_update",
       {map({{"res_key", "k"}, {"version", "1.0"}, {"engine_handler", engine}}), Value(), listeners});
  wait(Seconds(30));
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(show(complete.only()), R"([false,7001,"engine refused"])");
  // The refused 1.1 must not become the version in use, so the state still names 1.0.
  EXPECT_EQ(call("res.custom_res_facade", "get_res_state", {"k"}).first()["using_res_info"]["version"],
            "1.0");
}

TEST_P(ResFacadeTest, BoundFacadesNameTheirNamespacesDirectories) {
  // The call names only the key x; the namespace directory comes from the facade itself. The two
  // results are the config path and the directory that holds it, the latter ending in a separator.
  EXPECT_EQ(show(call("res.custom_res_facade", "static_get_using_res_config_path", {"x"})),
            R"(["vuvodez_res/bz_custom_res/x/config","vuvodez_res/bz_custom_res/x/"])");
  EXPECT_EQ(show(call("res.game_res_facade", "static_get_using_res_config_path", {"x"})),
            R"(["vuvodez_res/bz_patch/x/config","vuvodez_res/bz_patch/x/"])");
}

}  // namespace
}  // namespace vuvodez::test
