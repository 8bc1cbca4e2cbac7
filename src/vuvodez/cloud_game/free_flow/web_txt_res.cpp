#include "vuvodez/cloud_game/free_flow/web_txt_res.h"

#include <string_view>

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

constexpr std::string_view kFailIcon =
    R"(<div class="icon error" style="width:40px;height:40px;margin:0 auto 10px auto;"></div>)";

Value button(std::string_view text, std::string_view type) {
  return map({{"text", text}, {"type", type}, {"index", "1"}});
}

Value record(std::string_view scene, std::string_view title, std::string_view message, bool can_close,
             Value btns, std::string_view desc) {
  return map({{"scene", scene},
              {"title", title},
              {"message", message},
              {"canClose", can_close},
              {"refreshIntervalMills", -1},
              {"btns", std::move(btns)},
              {"desc", desc}});
}

Value with_back(Value dialog) {
  dialog.set("canBack", true);
  return dialog;
}

std::string loading_spinner() {
  std::string spinner = R"(<div class="loadEffect">)";
  for (int i = 0; i < 12; ++i) spinner += "<div></div>";
  return spinner + "</div>";
}

}  // namespace

Value free_flow_web_txt_res() {
  const std::string loading = loading_spinner() + "<p>领取流量中…请耐心等待，约2s-60s左右</p>";
  const std::string fail_long =
      std::string(kFailIcon) +
      "<p>抱歉，本次流量套餐【${dataPkgName}】领取失败。请查询该手机号码的运营状态。</p>";
  const std::string fail_short =
      std::string(kFailIcon) + "<p>抱歉，本次流量套餐【${dataPkgName}】领取失败。</p>";
  const std::string already = std::string(kFailIcon) + "<p>该orvani账号已领取过一次，不可重复领取~</p>";
  const Value infos = list({
      record(
          "user_auth", "领取流量",
          R"(<p>为您赠送【${dataPkgName}】，<span style="color:red;">领取后即可享受游戏app内免流量体验（含下载）。</span></p>)"
          R"(<p style="text-align:left;">当前入网手机号：</p><p style="font-weight:bold;font-size:20px;">${phoneMask}</p>)",
          true, list({button("确认领取流量", "primary")}), "领取流量包"),
      record("loading", "", loading, false, list({button("后台等待，继续游戏", "normal")}),
             "等待领取流量包结果"),
      record(
          "receive_success", "领取流量成功",
          R"(<div class="icon success" style="width:40px;height:40px;margin:0 auto 10px auto;"></div>)"
          R"(<p>领取免费流量套餐【${dataPkgName}】成功，稍后可查收套餐短信。<span style="color:red;">免流服务已即时生效</span>。</p>)",
          false, list({button("开始免流量体验", "primary")}), "领取流量成功"),
      with_back(record("receive_fail_1", "领取失败", fail_long, false, list({button("开始游戏", "primary")}),
                       "领取失败")),
      with_back(record("receive_fail_2", "领取失败", fail_short, false, list({button("开始游戏", "primary")}),
                       "领取失败")),
      record("already_receive", "领取失败", already, false, list({button("开始游戏", "primary")}),
             "领取失败"),
      record("switch_free_flow", "免流模式已开启",
             "已为您自动设置合适画质和码率。下载完游戏资源后，还可享受原生游戏体验。", false, list(),
             "开启免流模式"),
      record("switch_pay_flow", "非免流量模式", "已为您自动设置合适画质和码率。", false, list(),
             "非免流模式"),
      record(
          "splash_4g_ctcc", "您当前处于移动网络中",
          R"(<p>欢迎体验极速版，已为您自动设置合适画质和码率。</p>)"
          R"(<p><span style="color:red;">登录游戏后，您可领取游戏专属流量包，</span>免费畅玩极速版，并在下载完游戏资源后，享受原生体验。</p>)",
          false, list({button("前往登录", "primary")}), "中国电信闪屏"),
  });
  return map({{"version", 1.0}, {"dialog_infos", infos}});
}

void describe_web_txt_res(Exports& exports) {
  exports.variable("web_txt_res", [] { return free_flow_web_txt_res(); });
}

}  // namespace vuvodez
