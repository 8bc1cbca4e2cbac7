// The numbered failure codes, one table per family, and the constants that several modules share. No two
// codes are equal, and none is an HTTP status. Games see these numbers: never renumber one.
#pragma once

#include <array>
#include <string_view>

namespace vuvodez {

// Gives failures numbers that a game may see, so that one integer tells both the family and the
// cause. The tables are plain compile-time constants without state or order of initialisation, and
// they belong behind their namespace, since several names recur from family to family with
// different numbers. After them come the texts that name a host's optional features, the bit rates
// of two speech codecs and a fallback region. The functions declared at the end carry such
// constants into run-time tables, whose two types are only named here to keep the header light to
// include.
class Exports;
// The bare name is enough to declare `download_error_codes`, although that returns a Value by
// value. A file that calls or defines the function needs the complete class.
class Value;

// The gateway.
namespace QUARVEL_ERROR_CODE {
// A code is the family times 1000 plus a serial that starts at 1: 7000001 / 1000 gives family 7000
// and the remainder is 1. A family therefore has room up to serial 999 before it would run into
// the next one. The constants are independent integers, so the compiler accepts a number used
// twice without a word; compare with the whole table before adding one.
inline constexpr int QUARVEL_ERROR_CODE_PLAYER_ID_INVALID = 7000001;
inline constexpr int QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID = 7000002;
inline constexpr int QUARVEL_ERROR_CODE_PLAYER_INFO_GET_FAILED = 7000003;
inline constexpr int QUARVEL_ERROR_GET_NULL_BODY = 7000004;
// Failures around the player token do not share one number or one range: besides this there are
// 7000020 below, 7017010 in the chat table and 7021003 in the player table. Test for each by
// equality.
inline constexpr int QUARVEL_ERROR_PLAYER_TOKEN_INVALID = 7000005;
inline constexpr int QUARVEL_ERROR_SERVERID_INVALID = 7000006;
inline constexpr int QUARVEL_CHECK_SDK_VERSIONS_FAILED = 7000007;
inline constexpr int QUARVEL_ERROR_PAY_NOT_SUPPORT = 7000008;
inline constexpr int QUARVEL_ERROR_CAN_NOT_PAY = 7000009;
inline constexpr int QUARVEL_ERROR_SERVER_LIST_IS_EMPTY = 7000010;
inline constexpr int QUARVEL_ERROR_TARGET_SERVER_NOT_FOUND = 7000011;
inline constexpr int QUARVEL_ERROR_SERVER_LIST_V2_ERROR = 7000012;
inline constexpr int QUARVEL_ERROR_SERVER_ALIVE_ERROR = 7000013;
inline constexpr int QUARVEL_ERROR_LAST_ENTER_SERVER_UID_MISS = 7000014;
inline constexpr int QUARVEL_ERROR_LAST_ENTER_SERVER_ACCOUNT_INFO_FAIL = 7000015;
inline constexpr int QUARVEL_ERROR_LAST_ENTER_SERVER_LAST_LOGIN_PLAYER_INFO_EMPTY = 7000016;
inline constexpr int QUARVEL_ERROR_LAST_ENTER_SERVER_LAST_LOGIN_SERVER_ID_EMPTY = 7000017;
inline constexpr int QUARVEL_ERROR_GET_RECOMMEND_FAIL = 7000018;
inline constexpr int QUARVEL_ERROR_GET_RECOMMEND_EMPTY = 7000019;
inline constexpr int QUARVEL_ERROR_PLAYER_TOKEN_GET_FAILED = 7000020;
inline constexpr int QUARVEL_ERROR_REQUEST_TIMEOUT = 7000021;
inline constexpr int QUARVEL_ERROR_NOT_INIT = 7000022;
inline constexpr int QUARVEL_ERROR_FORCE_UPDATE = 7000023;
// No number stands for "cancelled" in general. Code that must treat a cancelled step differently
// from a failed one has to know the codes of the families it calls: this one, 7005003 and 7005008
// for official login and payment, 7007008 for account login, 7013001 for downloads and 7015006 for
// cloud play input.
inline constexpr int QUARVEL_ERROR_REALNAME_CANCELLED = 7000024;
inline constexpr int QUARVEL_ERROR_REALNAME_REPORT_RESULT_INVALID = 7000025;
inline constexpr int QUARVEL_SERVER_INFO_SOURCE_TYPE_INVALID = 7000026;
inline constexpr int QUARVEL_TICKET_HASH_INVALID = 7000027;
inline constexpr int QUARVEL_ACQ_FAIL_WITH_STOP_STATE = 7000028;
// Serials run without a gap, so the next code of this family is 7000030, added below this line
// whatever its subject.
inline constexpr int QUARVEL_ERROR_PAY_FAILED_DEFAULT_CODE = 7000029;
}  // namespace QUARVEL_ERROR_CODE

// General layer failures.
namespace VUVODEZ_ERROR_CODES {
// The names of this table stand in alphabetical order and are numbered in it. That order cannot be
// kept for additions: a name put between two others would either shift the numbers after it or
// need one out of sequence, so a new code goes to the end as 7001007.
inline constexpr int HTTP_REQUEST_BODY_NIL = 7001001;
inline constexpr int HTTP_RESPONSE_VERIFY_FAIL = 7001002;
inline constexpr int RES_DOWNLOAD_MD5_MISMATCH = 7001003;
inline constexpr int RES_DOWNLOAD_RENAME_FAILED = 7001004;
inline constexpr int RES_FILE_NOT_EXISTS = 7001005;
inline constexpr int SCRIPT_ERROR = 7001006;
}  // namespace VUVODEZ_ERROR_CODES

// File, zip and parameter checks of the file family, the pure file layer and the file library.
namespace MIVO_LIB_ERROR {
// The cloud play table has a constant of the same name with the value 7015010. With
// using-directives for both namespaces the bare name is ambiguous, so write the namespace at each
// use.
inline constexpr int PARAMETER_INVALID = 7002001;
inline constexpr int FILE_OPEN_FAILED = 7002002;
inline constexpr int FILE_ALREADY_EXISTS = 7002003;
inline constexpr int FILE_RENAME_FAILED = 7002004;
inline constexpr int FILE_REMOVE_FILE_FAILED = 7002005;
inline constexpr int FILE_SIZE_GET_FAILED = 7002006;
// A failed MD5 check has a second code, RES_DOWNLOAD_MD5_MISMATCH (7001003), in the general table.
// Which of them arrives depends on the layer that did the check, so a handler for damaged files
// may need both.
inline constexpr int FILE_MD5_CHECK_FAILED = 7002007;
inline constexpr int FILE_MD5_FINISH_FAILED = 7002008;
inline constexpr int ZIP_FILE_NOT_EXISTS = 7002009;
inline constexpr int ZIP_FILE_OPEN_FAILED = 7002010;
inline constexpr int ZIP_FILE_UNZIP_FAILED = 7002011;
inline constexpr int ZIP_NOT_SUPPORT = 7002012;
inline constexpr int ZLIB_NOT_SUPPORT = 7002013;
}  // namespace MIVO_LIB_ERROR

// Global gateway configuration and its users.
namespace GLOBAL_QUARVEL_ERROR_CODE {
inline constexpr int GLOBAL_QUARVEL_CONFIG_EMPTY = 7003001;
inline constexpr int GLOBAL_QUARVEL_JSON_DECODE_ERROR = 7003002;
inline constexpr int GLOBAL_QUARVEL_NOT_ENABLED = 7003003;
inline constexpr int GLOBAL_QUARVEL_RESP_BODY_INVALID = 7003004;
inline constexpr int GLOBAL_QUARVEL_URL_INVALID = 7003005;
inline constexpr int GLOBAL_HTTP_RESPONSE_STATUS_INVALID = 7003006;
}  // namespace GLOBAL_QUARVEL_ERROR_CODE

// Channel vendors and the gateway.
namespace CHANNEL_ERROR_CODE {
inline constexpr int CHANNEL_GUEST_SI_EMPTY = 7004001;
inline constexpr int CHANNEL_NATIVE_INIT_FAILED = 7004002;
inline constexpr int CHANNEL_PAY_TIMEOUT = 7004003;
inline constexpr int CHANNEL_WIN_PAY_PAGE_INVALID = 7004004;
}  // namespace CHANNEL_ERROR_CODE

// Official overseas login and payment, channel manager, outside sign-in vendors.
namespace OFFICIAL_ERR_CODES {
inline constexpr int CODE_ULTO_HAS_BOUND = 7005001;
inline constexpr int CODE_BIND_FAIL = 7005002;
inline constexpr int CODE_LOGIN_CANCEL = 7005003;
inline constexpr int CODE_LOGIN_NOT_SUPPORT = 7005004;
inline constexpr int CODE_NOT_REQUEST_CONFIG = 7005005;
inline constexpr int CODE_NO_LOGIN = 7005006;
inline constexpr int CODE_PARAM_INVALID = 7005007;
inline constexpr int CODE_PAY_CANCEL = 7005008;
inline constexpr int CODE_PAY_ORDER_ID_NOT_EXIST = 7005009;
inline constexpr int CODE_PAY_PRODUCT_ID_NOT_EXIST = 7005010;
inline constexpr int CODE_PAY_PRODUCT_NOT_EXIST = 7005011;
inline constexpr int CODE_PAY_WEB_URL_NOT_CONFIG = 7005012;
inline constexpr int CODE_USER_INFO_VERIFY_FAIL = 7005013;
}  // namespace OFFICIAL_ERR_CODES

// Client-side failures of the account-centre client.
namespace USER_CENTER_ERROR_CODES {
inline constexpr int CODE_CONFIG_INVALID = 7006001;
inline constexpr int CODE_GET_URL_BASE_FAILED = 7006002;
inline constexpr int CODE_INVALID_PARAMETER = 7006003;
inline constexpr int CODE_RESPONSE_INVALID = 7006004;
inline constexpr int CODE_SYSTEM_CONFIG_DATA_EMPTY = 7006005;
inline constexpr int CODE_SYSTEM_TIME_NOT_SYNC = 7006006;
inline constexpr int CODE_TOKEN_INVALID = 7006007;
}  // namespace USER_CENTER_ERROR_CODES

// Account-centre login vendors, PC QR login.
namespace SKYREL_ACCOUNT_ERROR_CODES {
// The name and its meaning do not carry over to the QR-code vendor's table: CODE_NONCE_ERROR is
// 7007001 here and 7009001 there, and CODE_OAUTH_FAILED is 7007003 here and 7009002 there. Since
// the serials differ too, one family's code cannot be turned into the other's by arithmetic.
inline constexpr int CODE_NONCE_ERROR = 7007001;
inline constexpr int CODE_OAUTH_ERROR_CALLBACK_URL = 7007002;
inline constexpr int CODE_OAUTH_FAILED = 7007003;
inline constexpr int CODE_QRCODE_DATA_GEN_PICTURE_FAILED = 7007004;
inline constexpr int CODE_QRCODE_GET_DATA_EMPTY = 7007005;
inline constexpr int CODE_QRCODE_QUERY_DATA_FAILED = 7007006;
inline constexpr int CODE_ST_PARAMS_EMPTY = 7007007;
inline constexpr int CODE_USER_CANCEL = 7007008;
}  // namespace SKYREL_ACCOUNT_ERROR_CODES

// Second-version account-centre login and authorisation vendors.
namespace SKYREL_V2_ERROR_CODES {
inline constexpr int CODE_AUTH_FAIL = 7008001;
inline constexpr int CODE_LOGIN_NOT_SUPPORT = 7008002;
inline constexpr int CODE_LOGIN_BAZARO_NOT_INSTALL = 7008003;
}  // namespace SKYREL_V2_ERROR_CODES

// QR-code account vendor.
namespace QR_LOGIN_ERROR_CODES {
inline constexpr int CODE_NONCE_ERROR = 7009001;
inline constexpr int CODE_OAUTH_FAILED = 7009002;
}  // namespace QR_LOGIN_ERROR_CODES

// QR-code login family.
namespace QRCODE_ERROR_CODES {
inline constexpr int CODE_EMPTY_CONTENT = 7010001;
inline constexpr int CODE_NOT_SUPPORT_TYPE = 7010002;
inline constexpr int CODE_NO_QRCODE = 7010003;
inline constexpr int CODE_NO_SCAN = 7010004;
inline constexpr int CODE_PTOKEN_INVALID = 7010005;
inline constexpr int CODE_SCAN_ERROR = 7010006;
inline constexpr int CODE_WRONG_JSON = 7010007;
inline constexpr int CODE_WRONG_PRODUCT = 7010008;
inline constexpr int CODE_WRONG_URL = 7010009;
inline constexpr int CODE_WRONG_URL_PARAMS = 7010010;
}  // namespace QRCODE_ERROR_CODES

// Configuration centre.
namespace CONFIG_CENTER_ERROR_CODES {
// The number says only that a request failed. It carries no HTTP status, so a status that matters
// must travel separately.
inline constexpr int HTTP_REQUEST_FAIL = 7011001;
inline constexpr int NAMESPACE_NOT_IN_WHITE_LIST = 7011002;
inline constexpr int NO_REQUEST_URL = 7011003;
inline constexpr int PARSE_DATA_FAIL = 7011004;
inline constexpr int SERVICE_ERROR = 7011005;
}  // namespace CONFIG_CENTER_ERROR_CODES

// Service APIs, resource facades, voice, shortcut page.
namespace BASE_API_COMMON_ERROR {
inline constexpr int CODE_CONFIG_CAN_IGNORE = 7012001;
inline constexpr int CODE_CONFIG_NOT_READY = 7012002;
inline constexpr int CODE_INVALID_PARAMETER = 7012003;
}  // namespace BASE_API_COMMON_ERROR

// Download engine.
namespace DOWNLOAD_ERROR_CODES {
// C++ cannot list the constants of a namespace at run time. A code added to a table becomes
// visible by name to users of the exports only when the functions that fill them name it
// explicitly.
inline constexpr int CANCELLED = 7013001;
inline constexpr int DOWNFINISH_FILE_INVALID = 7013002;
// Lack of space has this code in the download engine and RES_DEVICE_NOT_HAS_ENOUGH_SPACE (7014003)
// in the resource family. A caller that asks the player to free space must recognise both.
inline constexpr int DOWNLOAD_DISK_NOT_ENOUGH = 7013003;
inline constexpr int INVALID_PARAMS = 7013004;
inline constexpr int REMOVE_FILE_FAILED = 7013005;
inline constexpr int STOP_DOWNLOAD_FAILED = 7013006;
inline constexpr int TASK_ALREADY_RUNNING = 7013007;
inline constexpr int UNKNOWN_TASK = 7013008;
}  // namespace DOWNLOAD_ERROR_CODES

// Namespace resources, start-up update, self-update, pre-download.
namespace RESOURCE_UPDATE_ERROR_CODES {
// The prefix RES_ does not identify this family, because the general table uses it as well:
// RES_RENAME_PATH_FAILED is 7014011, while RES_DOWNLOAD_RENAME_FAILED is 7001004. Tell the family
// by the number, not by the name.
inline constexpr int RES_BASE_URL_EMPTY = 7014001;
inline constexpr int RES_CACHE_NOT_SUPPORT = 7014002;
inline constexpr int RES_DEVICE_NOT_HAS_ENOUGH_SPACE = 7014003;
inline constexpr int RES_DOWNLOAD_FAILED_UNKNOWN = 7014004;
inline constexpr int RES_FILE_LIST_EMPTY = 7014005;
inline constexpr int RES_GET_FILE_NAME_FAILED = 7014006;
inline constexpr int RES_INDEX_FILE_EMPTY = 7014007;
inline constexpr int RES_KEY_INVALID = 7014008;
inline constexpr int RES_NAMESPACE_CONFIG_NOT_EXIST = 7014009;
inline constexpr int RES_RELEASE_BUNDLE_FAILED = 7014010;
inline constexpr int RES_RENAME_PATH_FAILED = 7014011;
inline constexpr int RES_RESPONSE_INVALID = 7014012;
inline constexpr int RES_RES_CONFIG_INVALID = 7014013;
inline constexpr int RES_RES_EXPIRED = 7014014;
inline constexpr int RES_RES_UPDATE_FAILED = 7014015;
inline constexpr int RES_RES_UPDATE_SWITCH_OFF = 7014016;
inline constexpr int RES_TYPE_UNKOWN = 7014017;
inline constexpr int RES_UNZIP_FAILED = 7014018;
inline constexpr int RES_VERSION_NOT_EXISTS = 7014019;
}  // namespace RESOURCE_UPDATE_ERROR_CODES

// Cloud play.
namespace CLOUD_GAME_ERROR_CODES {
inline constexpr int KESYUN_BIZ_PARAMS_INVALID = 7015001;
inline constexpr int CLOUD_CONFIG_DOWNLOAD_URL_INVALID = 7015002;
inline constexpr int CLOUD_CONNECT_STOPPED = 7015003;
inline constexpr int CLOUD_STATIC_CONFIG_INVALID = 7015004;
inline constexpr int CLOUD_TIME_END = 7015005;
inline constexpr int INPUT_CANCELLED = 7015006;
// Not the same as TIME_OUT (7015017) further down in this table. A test for one of them misses the
// other.
inline constexpr int MSG_TIMEOUT = 7015007;
inline constexpr int NETWORK_ERROR = 7015008;
inline constexpr int NOT_SUPPORT = 7015009;
inline constexpr int PARAMETER_INVALID = 7015010;
inline constexpr int PREPARE_CONFIG_FAILED = 7015011;
inline constexpr int REACH_MAX_RETRY_TIMES = 7015012;
// Winsock defines a macro of this name. Where its header comes first, the preprocessor replaces
// the name and the declaration no longer compiles; keep Winsock out of files that include this
// header, or undefine the macro before.
inline constexpr int SOCKET_ERROR = 7015013;
inline constexpr int TEXT_LENGHT_BIGGER_THAN_4K = 7015014;
inline constexpr int TEXT_LENGHT_EMPTY = 7015015;
inline constexpr int TEXT_TYPE_INVALID = 7015016;
inline constexpr int TIME_OUT = 7015017;
inline constexpr int UNKNOWN = 7015018;
}  // namespace CLOUD_GAME_ERROR_CODES

// Errors of the cloud-gaming streaming SDK that the cloud UI tests.
namespace ClOUD_SDK_ERROR {
// The second letter of the namespace is a lower-case l. The name in capitals throughout is a
// different identifier and does not compile.
inline constexpr int connect_server_failed = 7016001;
}  // namespace ClOUD_SDK_ERROR

// Chat and voice.
namespace CHAT_ERROR_CODES {
inline constexpr int CODE_CONNECT_LOST_FROM_TOKEN_EXPIRE = 7017001;
inline constexpr int CODE_CONNECT_LOST_FROM_TOKEN_MISS = 7017002;
inline constexpr int CODE_DISPATCHER_ON_ERROR_NO_CODE = 7017003;
inline constexpr int CODE_FILL_PLAYER_INFO_FAIL = 7017004;
inline constexpr int CODE_GROUPS_ONLY_SUPPOT_PLATER_CHAT = 7017005;
inline constexpr int CODE_INIT_SERVER_FAIL = 7017006;
inline constexpr int CODE_LOGIN_FAIL_ON_CHECK_GROUPS = 7017007;
inline constexpr int CODE_NOT_LOGIN = 7017008;
inline constexpr int CODE_PARSE_PLAINTEXT_RECV = 7017009;
inline constexpr int CODE_PLAYER_TOKEN_NIL = 7017010;
// A repeated login has three codes, 7017011 to 7017013, which tell at what step it was noticed.
// Code that does not care about the step must accept all three.
inline constexpr int CODE_REPEAT_LOGIN_ON_GET_CHAT_TOKEN = 7017011;
inline constexpr int CODE_REPEAT_LOGIN_ON_LOGIN_PROCESS = 7017012;
inline constexpr int CODE_REPEAT_LOGIN_ON_LOGIN_SUCC = 7017013;
inline constexpr int CODE_SERVER_ERROR_ON_GET_CHAT_TOKEN = 7017014;
inline constexpr int CODE_SERVER_ERROR_ON_GET_VOICE_TOKEN_FAIL = 7017015;
inline constexpr int CODE_SERVER_PLAINTEXT_CODE_EMPTY = 7017016;
inline constexpr int CODE_SERVER_PLAINTEXT_CODE_FIRST_LINE_MISS = 7017017;
inline constexpr int CODE_SOCKET_TOKEN_ERROR = 7017018;
inline constexpr int CODE_VOICE_CHANNEL_STATES_INVALID = 7017019;
inline constexpr int CODE_VOICE_NO_CHANNEL = 7017020;
inline constexpr int CODE_VOICE_PARAMS_INVALID = 7017021;
inline constexpr int CODE_VOICE_STATE_INVALID_JOIN_FAIL = 7017022;
inline constexpr int CODE_VOICE_STATE_INVALID_LEAVE_FAIL = 7017023;
inline constexpr int CODE_VOICE_VENDOR_MISS = 7017024;
}  // namespace CHAT_ERROR_CODES

// Chat socket and RPC client.
namespace RPC_ERROR_CODES {
inline constexpr int CODE_CALLBACK_EXE_ERROR = 7018001;
// The connection failures of the socket fill the block from 7018002 to 7018008. The block is
// closed: CODE_TIMEOUT follows at 7018009, so a further connection failure would get 7018010 and a
// range test over the block would miss it.
inline constexpr int CODE_SOCKET_CONNECT_CHECK_FD_STATUS_NOT_OK = 7018002;
inline constexpr int CODE_SOCKET_CONNECT_DNS_RESOLVE_EMPTY = 7018003;
inline constexpr int CODE_SOCKET_CONNECT_FD_NIL = 7018004;
inline constexpr int CODE_SOCKET_CONNECT_RESOLVE_ERR = 7018005;
inline constexpr int CODE_SOCKET_CONNECT_RETRY_REACH_MAX_TIMES = 7018006;
inline constexpr int CODE_SOCKET_CONNECT_SOCKET_NOT_READY = 7018007;
inline constexpr int CODE_SOCKET_CONNECT_TARGET_ADDR_NIL = 7018008;
inline constexpr int CODE_TIMEOUT = 7018009;
}  // namespace RPC_ERROR_CODES

// Realtime chat messages.
namespace REALTIME_MSG_ERROR_CODES {
inline constexpr int CODE_INAVLID_MSG = 7019001;
inline constexpr int CODE_PLAYER_ID_NIL = 7019002;
}  // namespace REALTIME_MSG_ERROR_CODES

// Friends.
namespace FRIEND_ERROR_CODES {
// A family keeps a thousand of its own even for a single code, so it can grow to 7020002 without
// touching its neighbours.
inline constexpr int CODE_FRIEND_SCENE_FETCH_FAIL = 7020001;
}  // namespace FRIEND_ERROR_CODES

// Player information.
namespace PLAYER_ERROR_CODES {
inline constexpr int CODE_ACCOUNT_ID_MISS = 7021001;
inline constexpr int CODE_ACCOUNT_INFO_MISS = 7021002;
inline constexpr int CODE_PLAYER_TOKEN_MISS = 7021003;
}  // namespace PLAYER_ERROR_CODES

// Chat translation.
namespace TRANSLATE_ERROR_CODES {
inline constexpr int CODE_INVALID_PARAMETERS = 7022001;
}  // namespace TRANSLATE_ERROR_CODES

// Social sharing.
namespace SHARE_ERROR_CODES {
inline constexpr int DOWNLOAD_CREATE_TASK_FAILED = 7023001;
// A download that fails while sharing is reported from this family, 7023, and not only from the
// engine's own, 7013.
inline constexpr int DOWNLOAD_FAILED = 7023002;
inline constexpr int INVALID_PARAMETER = 7023003;
}  // namespace SHARE_ERROR_CODES

// Share vendors.
namespace SHARE {
inline constexpr int CODE_APP_NOT_INSTALL = 7024001;
inline constexpr int CODE_IMAGE_FILE_EMPTY = 7024002;
inline constexpr int CODE_IMAGE_FILE_NOT_EXIST = 7024003;
inline constexpr int CODE_PARAM_NOT_SUPPORT = 7024004;
inline constexpr int CODE_PLATFORM_NOT_SUPPORT = 7024005;
inline constexpr int CODE_SHARE_OPEN_FAIL = 7024006;
inline constexpr int CODE_SHARE_TEXT_EMPTY = 7024007;
inline constexpr int CODE_SHARE_TYPE_NOT_SUPPORT = 7024008;
}  // namespace SHARE

// Home-screen shortcut vendor.
namespace SHORTCUT {
inline constexpr int CODE_ADD_FAIL = 7025001;
// Five families have a CODE_NOT_SUPPORT, each with its own value: 7025002 here, then 7026001,
// 7027003, 7029002 and 7032002. A comparison with the wrong namespace compiles and simply never
// matches.
inline constexpr int CODE_NOT_SUPPORT = 7025002;
}  // namespace SHORTCUT

// Customer-service adapter.
namespace CUSTOM_SERVICE {
inline constexpr int CODE_NOT_SUPPORT = 7026001;
}  // namespace CUSTOM_SERVICE

// Calendar events.
namespace CALENDAR_ERROR_CODES {
inline constexpr int CODE_CALENDAR_PERMISSION_REJECT = 7027001;
inline constexpr int CODE_EVENT_PARAM_INVALID = 7027002;
inline constexpr int CODE_NOT_SUPPORT = 7027003;
// Kept apart from the plain refusal, 7027001, so that a caller can react differently when the
// system settings are involved.
inline constexpr int CODE_PERMISSION_REJECT_OPEN_SETTINGS = 7027004;
}  // namespace CALENDAR_ERROR_CODES

// Device score of the profile service.
namespace DEVICE_SCORE_CODES {
inline constexpr int CODE_NATIVE_API_NOT_SUPPORT = 7028001;
}  // namespace DEVICE_SCORE_CODES

// Performance-monitoring log interface of the log files.
namespace DORIX_ERROR {
inline constexpr int CODE_ERROR_PARAMS = 7029001;
inline constexpr int CODE_NOT_SUPPORT = 7029002;
}  // namespace DORIX_ERROR

// Media and log uploads.
namespace OSS_ERROR {
inline constexpr int CODE_UPLOAD_FAIL = 7030001;
}  // namespace OSS_ERROR

// Web-view toolbar.
namespace WEBVIEW_TOOLBAR {
inline constexpr int TOOLBAR_CONFIG_ERROR = 7031001;
}  // namespace WEBVIEW_TOOLBAR

// PC file updater.
namespace WINDOWS_UPDATER {
inline constexpr int CODE_NOT_EXISTS = 7032001;
inline constexpr int CODE_NOT_SUPPORT = 7032002;
// The highest code in use. A new family starts at 7033001.
inline constexpr int CODE_RENAME_FAIL = 7032003;
}  // namespace WINDOWS_UPDATER

// Optional features of a host, as `is_support_function` asks for them. On iOS each names a host function.
namespace NATIVE_SUPPORT_FUNCTION_NAMES {
// The text is what the host is asked for, so it must match to the letter, while the C++ name may
// differ from it, as with the range downloads below.
inline constexpr std::string_view BATCH_FILE_OPERATION = "batch_file_operation";
inline constexpr std::string_view FILE_DIR_OPERATION = "file_dir_operation";
inline constexpr std::string_view MAKE_DIRS = "make_dirs";
inline constexpr std::string_view HTTP_DOWNLOAD = "http_download";
inline constexpr std::string_view HTTP_DOWNLOAD_RANGE = "http_get_file_range";
// The text of HTTP_DOWNLOAD_RANGE is a prefix of this one. Compare whole strings, since a prefix
// test would take this feature for the other.
inline constexpr std::string_view HTTP_DOWNLOAD_RANGE_V1 = "http_get_file_range_v1";
inline constexpr std::string_view HTTP_STOP = "http_stop";
inline constexpr std::string_view HTTP_BATCH_STOP = "http_batch_stop";
inline constexpr std::string_view DOWNLOAD_SINGLE_POOL = "download_single_pool";
inline constexpr std::string_view TIMER_FLOAT_INTERVAL = "timer_float_interval";
// The spelling with an r belongs to the text. Altering it would ask for another function, which a
// host that knows this one need not have.
inline constexpr std::string_view ADD_CARLENDAR_EVENT = "add_carlendar_event";
inline constexpr std::string_view OPEN_COMMON_SETTING = "open_common_setting";
inline constexpr std::string_view SUPPORT_PROGRESS_NOTIFICATION_NATIVE_ONLY =
    "support_progress_notification_native_only";
}  // namespace NATIVE_SUPPORT_FUNCTION_NAMES

// The encoder bit rates of the AMR speech codecs, narrowband and wideband.
inline constexpr std::array AMR_NB_BIT_RATE{4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
// The position in each array is the codec's mode number, so the order is part of the data: index 2
// gives 12650 here, and index 7 gives 12200 in the narrowband array. The unit is bits per second,
// so a 20 ms frame at 12650 holds 253 bits. The sizes are deduced, 9 here and 8 above, which makes
// the two arrays different types.
inline constexpr std::array AMR_WR_BIT_RATE{6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850};

namespace GLOBAL_QUARVEL_CONSTANTS {
// The area when neither the publishing area nor the device's country is known.
inline constexpr std::string_view DEFAULT_QUARVEL_REGION = "us";
}  // namespace GLOBAL_QUARVEL_CONSTANTS

// The result goes into the caller's `exports`. Config has a private member of the same name and
// parameter, which hides this function inside Config's own members; a call from there must be
// written `vuvodez::describe_constants`.
void describe_constants(Exports& exports);
// The download error codes by name, as `describe_constants` exports them.
Value download_error_codes();
// The one table that the facade repeats.
void describe_support_names(Exports& exports);

}  // namespace vuvodez
