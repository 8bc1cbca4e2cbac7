// Names that the SDK and a host must spell alike and that no platform prescribes.
#pragma once

#include <string_view>

namespace vuvodez::host_names {

// Android: the class that receives every call; the first argument of async_call, sync_call, invoke and tick.
inline constexpr std::string_view kAndroidCallEntry = "com/vuvodez/sdk/HostCalls";
// Android: the event that carries bridge calls, and the command that takes the answers.
inline constexpr std::string_view kScriptCallEvent = "SCRIPT_CALL";
inline constexpr std::string_view kBridgeOutputCommand = "BRIDGE_OUTPUT";
// Optional: a full path as the host's file system resolves it, through symbolic links and second names. What
// exists of the path is resolved and the rest appended as given. Android: the command answers {succ: true,
// path}, with no path when it cannot resolve; iOS and Windows: the function gives the text, or nothing.
inline constexpr std::string_view RESOLVE_PATH = "RESOLVE_PATH";
inline constexpr std::string_view kResolvePath = "resolve_path";
// Android: the parameter of the command "get_file_size".
inline constexpr std::string_view kFileSizePathKey = "path";
// iOS: the function that takes the bridge's answers.
inline constexpr std::string_view kBridgeOutputFunction = "bridge_output";

// The cast that tells a native push SDK that its events will be heard from now on.
inline constexpr std::string_view CAST_LAYER_INIT_FINISH = "CAST_LAYER_INIT_FINISH";

// Optional: names the directory of module files that are not compiled in.
inline constexpr std::string_view kResourceLocation = "get_resource_location";
// Optional: evaluate(text, path, module name) gives (true, module value), or false for a text it cannot run.
inline constexpr std::string_view kEvaluate = "evaluate";

// The key-store value that names the directory of the SDK's code package to load at the next start: a full
// path, on iOS a path relative to the documents directory, or "" for the packaged code.
inline constexpr std::string_view kCodePackagePath = "PATCH_PATH_VUVODEZ_VESK";

// Optional: the service name that the game's structured log records carry when their logger has no module
// name.
inline constexpr std::string_view kServiceName = "service_name";

// Optional: the bytes of heap memory that the app has in use.
inline constexpr std::string_view kHeapInUse = "heap_in_use";

// Optional: the 2D engine that a game may run on. Its debug information is a record of figures, its version a
// text, and its extension package's used memory a number.
inline constexpr std::string_view kEngineDebugInfo = "mv2d.get_debug_info";
inline constexpr std::string_view kEngineVersion = "mv2d.ENGINE_VER";
inline constexpr std::string_view kEngineUsedMemory = "mivo2dx.os_utils.get_used_memory";

// Badges: iOS takes the badge configuration through this function and Android through this invoke code;
// the host reports a consumed badge through the callback (call id 1, JSON text {app_id, tree_id, node_id}).
inline constexpr std::string_view kUpdateBadgeConfig = "update_badge_config";
inline constexpr std::string_view UPDATE_BADGE_CONFIG = "UPDATE_BADGE_CONFIG";
inline constexpr std::string_view BADGE_MGR_CALL = "BADGE_MGR_CALL";

// The optional JSON binding. Only its presence counts: the SDK has one codec of its own.
inline constexpr std::string_view kJsonBinding = "json.encode";
inline constexpr std::string_view kJsonIsSupportGlobal = "json.is_support_global";

// Windows: the optional libzip binding. `zip.flags()` gives its flag constants by name. `zip.open(name,
// flags)` gives nothing and an error text, or a record of the functions get_num_files(), get_name(index,
// flags), stat(index, flags), close() and open(index, flags), whose entry has read(count) and close(). A
// failed read gives nothing and an error text.
inline constexpr std::string_view kZipOpen = "zip.open";
inline constexpr std::string_view kZipFlags = "zip.flags";
inline constexpr std::string_view kZipOr = "zip.OR";

// The host's script profiler of cloud play's debug start-up: init(option text), start(), stop(record count)
// answering the records, destory(). It writes two files, a call graph and flame-graph samples.
inline constexpr std::string_view kProfilerInit = "profiler.init";
inline constexpr std::string_view kProfilerStart = "profiler.start";
inline constexpr std::string_view kProfilerStop = "profiler.stop";
inline constexpr std::string_view kProfilerDestory = "profiler.destory";
inline constexpr std::string_view kProfilerCallGraphFile = "profile_callgraph.trace";
inline constexpr std::string_view kProfilerFlameGraphFile = "profile_flamegraph.txt";

}  // namespace vuvodez::host_names
