/*
 * Looks up the texts that explain system permissions to the player, by operating system and
 * language. The wordings are compile-time constants, each holding one phrase in six languages, and
 * a table of rows ties a permission to two of them: what it is and what it is for.
 * `permission_pairs` filters that table by system and picks the language, so a new permission
 * needs a row and its phrases but no new code.
 */
#include "vuvodez/runtime/consts/permission_texts.h"

namespace vuvodez {
namespace {

// clang-format off
constexpr Translations kStorage{
    {"Storage Permission", "ストレージの権限", "저장 공간 권한", "Quyền bộ nhớ", "存储权限", "儲存權限"}};
constexpr Translations kAndroidCamera{
    {"Camera Permission", "カメラの権限", "카메라 권한", "Quyền máy ảnh", "相机权限", "相機權限"}};
constexpr Translations kAndroidMicrophone{
    {"Microphone Permission", "マイクの権限", "마이크 권한", "Quyền micrô", "麦克风权限", "麥克風權限"}};
constexpr Translations kPhone{
    {"Phone Permission", "電話の権限", "전화 권한", "Quyền điện thoại", "电话权限", "電話權限"}};
constexpr Translations kLocation{
    {"Location Permission", "位置情報の権限", "위치 권한", "Quyền vị trí", "定位权限", "定位權限"}};
constexpr Translations kWriteCalendar{
    {"Writing permission of calendar", "カレンダーの書き込み権限", "캘린더 쓰기 권한", "Quyền ghi lịch",
     "写日历权限", "寫入日曆權限"}};
constexpr Translations kReadCalendar{
    {"Reading permission of calendar", "カレンダーの読み取り権限", "캘린더 읽기 권한", "Quyền đọc lịch",
     "读取日历权限", "讀取日曆權限"}};
constexpr Translations kIosCamera{{"Camera", "カメラ", "카메라", "Máy ảnh", "相机", "相機"}};
constexpr Translations kReadAlbum{
    {"Access to the album", "アルバムへのアクセス", "앨범 접근", "Truy cập album", "访问相册", "存取相簿"}};
// Only the English equals that of kReadAlbum; the other five languages speak of saving, so the two
// cannot be merged.
constexpr Translations kWriteAlbum{
    {"Access to the album", "アルバムへの保存", "앨범에 저장", "Lưu vào album", "写入相册", "寫入相簿"}};
constexpr Translations kIosMicrophone{{"Microphone", "マイク", "마이크", "Micrô", "麦克风", "麥克風"}};
constexpr Translations kTracking{
    {"IDFA", "広告識別子", "광고 식별자", "Mã nhận dạng quảng cáo", "广告标识符", "廣告識別碼"}};

// Stands in for a missing purpose, so that a row without one still has something to refer to and
// its list still gets two elements.
constexpr Translations kNoPurpose{};
constexpr Translations kForSavingFiles{
    {"Save shared photos", "共有する画像の保存", "공유 사진 저장", "Lưu ảnh chia sẻ",
     "用于保存图片分享、游戏版本更新的场景。", "用於儲存圖片分享、遊戲版本更新的場景。"}};
constexpr Translations kForAndroidScanning{
    {"Scan to log in", "QRコードでのログイン", "QR 코드 로그인", "Quét mã để đăng nhập",
     "用于扫码登录的场景。", "用於掃碼登入的場景。"}};
constexpr Translations kForAndroidVoice{
    {"Voice Chat", "ボイスチャット", "음성 채팅", "Trò chuyện thoại", "用于语音聊天场景。", "用於語音聊天場景。"}};
constexpr Translations kForRegionalPlay{
    {"Region related gameplay", "地域に関連する機能", "지역 관련 콘텐츠", "Tính năng liên quan đến khu vực",
     "用于与地区相关玩法的场景", "用於與地區相關玩法的場景"}};
constexpr Translations kForReminders{
    {"For advance notice", "予約の通知", "예약 알림", "Nhắc lịch hẹn", "用于预约提醒的场景", "用於預約提醒的場景"}};
constexpr Translations kForReservations{
    {"For reading reservation status", "予約状況の確認", "예약 상태 확인", "Đọc trạng thái đặt trước",
     "用于读取预约状态的场景", "用於讀取預約狀態的場景"}};
constexpr Translations kForIosScanning{
    {"Access to the album", "QRコードでのログイン", "QR 코드 로그인", "Quét mã để đăng nhập",
     "用于扫码登录的场景", "用於掃碼登入的場景"}};
constexpr Translations kForSharing{
    {"Save shared photos", "共有する画像の保存", "공유 사진 저장", "Lưu ảnh chia sẻ",
     "用于分享和扫码登录的场景", "用於分享和掃碼登入的場景"}};
constexpr Translations kForIosVoice{
    {"Voice Chat", "ボイスチャット", "음성 채팅", "Trò chuyện thoại", "用于语音聊天的场景", "用於語音聊天的場景"}};
constexpr Translations kForTracking{
    {"Allow access to IDFA", "広告識別子(IDFA)へのアクセスを許可", "광고 식별자(IDFA) 접근 허용",
     "Cho phép truy cập IDFA", "允许访问广告标识符(IDFA)", "允許存取廣告識別碼(IDFA)"}};
// clang-format on

struct Row {
  std::string_view os;
  std::string_view permission;
  // References, so rows can share a phrase without copying it: editing kLocation changes the
  // Android and the iOS row together. What they refer to must have static storage, as the
  // constants above do.
  const Translations& category;
  const Translations& purpose;
};

// Within one system a permission appears once, because it becomes a key of the result. The first
// column must equal the caller's system name exactly, letter case included.
constexpr Row kRows[] = {
    {"android", "android.permission.WRITE_EXTERNAL_STORAGE", kStorage, kForSavingFiles},
    {"android", "android.permission.READ_EXTERNAL_STORAGE", kStorage, kNoPurpose},
    {"android", "android.permission.CAMERA", kAndroidCamera, kForAndroidScanning},
    {"android", "android.permission.RECORD_AUDIO", kAndroidMicrophone, kForAndroidVoice},
    {"android", "android.permission.READ_PHONE_STATE", kPhone, kNoPurpose},
    {"android", "android.permission.ACCESS_COARSE_LOCATION", kLocation, kForRegionalPlay},
    {"android", "android.permission.WRITE_CALENDAR", kWriteCalendar, kForReminders},
    {"android", "android.permission.READ_CALENDAR", kReadCalendar, kForReservations},
    {"ios", "NSCameraUsageDescription", kIosCamera, kForIosScanning},
    {"ios", "NSPhotoLibraryUsageDescription", kReadAlbum, kForSharing},
    {"ios", "NSPhotoLibraryAddUsageDescription", kWriteAlbum, kForSharing},
    {"ios", "NSMicrophoneUsageDescription", kIosMicrophone, kForIosVoice},
    {"ios", "NSUserTrackingUsageDescription", kTracking, kForTracking},
    {"ios", "NSLocationWhenInUseUsageDescription", kLocation, kForRegionalPlay},
};

}  // namespace

// Builds the map anew at each call. For "ios" it has six entries and for "android" eight; an
// unknown system gives an empty map, not an error.
Value permission_pairs(Language language, std::string_view os) {
  const Value pairs = map();
  for (const Row& row : kRows) {
    // The order in the list is fixed, category and then purpose: the Android camera in English
    // gives "Camera Permission", "Scan to log in".
    if (row.os == os) pairs.set(row.permission, list({row.category.in(language), row.purpose.in(language)}));
  }
  return pairs;
}

}  // namespace vuvodez
