// The device families in the dialect of each OS. Only the families' `create` functions need these.
#pragma once

#include <memory>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class DeviceFeatures;
class Permission;
class Sysinfo;
class WebView;

std::unique_ptr<Sysinfo> make_android_sysinfo(Sdk& sdk);
std::unique_ptr<Sysinfo> make_ios_sysinfo(Sdk& sdk);
std::unique_ptr<Sysinfo> make_windows_sysinfo(Sdk& sdk);

std::unique_ptr<WebView> make_android_web_view(Sdk& sdk);
std::unique_ptr<WebView> make_ios_web_view(Sdk& sdk);
std::unique_ptr<WebView> make_windows_web_view(Sdk& sdk);

std::unique_ptr<DeviceFeatures> make_android_features(Sdk& sdk);
std::unique_ptr<DeviceFeatures> make_ios_features(Sdk& sdk);
std::unique_ptr<DeviceFeatures> make_windows_features(Sdk& sdk);

std::unique_ptr<Permission> make_android_permission(Sdk& sdk);
std::unique_ptr<Permission> make_ios_permission(Sdk& sdk);

}  // namespace vuvodez
