// The addresses, keys and domains of one deployment. An address with no fixed value defaults to a reserved
// example domain; a key with none is empty. Nothing in here is ever logged.
#pragma once

#include <string>
#include <vector>

namespace vuvodez {

struct Settings {
  // The user-guide pages that error lines point to lie below this address.
  std::string user_guide_url = "https://docs.example.com/vuvodez";

  // --- Service addressing and packaging ---

  // The suffix of every service's host name (`DOMAIN_MIVO`), until the gateway's configuration names another.
  std::string default_domain = ".example.com";
  std::string account_site = "https://id.example.com";
  // The account centre's resource site in home-market builds (`DOMAIN_CONFIG.USER_CENTER`).
  std::string user_center_site = "https://account.example.com";
  // What the packaging tool combines each byte of the channel id with, by exclusive or.
  unsigned char channel_mask = 0x5a;

  // --- Files and transport ---

  // --- Device ---

  // --- Networking and signing ---
  std::string http_dns_url = "https://dns.example.com/d";
  // Signs account-token requests and deciphers replies. A base64 text that is used as it stands.
  std::string mivo_sign_secret;
  // Signs anti-replay requests and their replies.
  std::string prevent_replay_ag_sign_secret;
  // The salt of version-3 signatures: characters of the key, then `salt_text`, then the key. They are taken,
  // counting from 0, at the valid time modulo each divisor and then at each fixed position.
  std::vector<int> salt_divisors;
  std::vector<int> salt_positions;
  std::string salt_text;

  // --- Logs ---
  std::string log_forwarding_host = "logs.example.com";

  // --- Statistics and tracing ---
  // Where a PC uploads analytics events until the analytics vendor has named the collector.
  std::string pc_analytics_url = "https://analytics.example.com/client/";
  std::string media_log_url_base = "https://media-log.example.com";
  // The performance monitor's ingester, for the formal environment and for the test one.
  std::string apm_ingester_url = "https://apm.example.com";
  std::string apm_ingester_test_url = "https://apm-test.example.com";

  // --- Gateway ---

  // --- Remote configuration and vendors ---
  // The configuration centre of a home-market build, for the release environment and for every other.
  std::string config_center_url = "https://config.example.com";
  std::string config_center_debug_url = "https://config-test.example.com";
  // Stands before the server domain in the host name of the configuration CDN.
  std::string config_cdn_label = "config-cdn";
  // Serves the profile photos of the source "MOMO".
  std::string momo_image_host = "album.example.com";

  // --- Player profiles ---
  // The 16 characters that follow the random number in the key of a profile's enciphered version.
  std::string player_info_version_key;

  // --- Web views ---
  // White-listed beside the default service domain: their pages get the tokens and the page bridge.
  std::string game_platform_domain = ".platform.example.com";
  std::string publishing_label_domain = ".label.example.com";
  std::string internal_network_domain = ".internal.example.com";
  // The test counterpart of the default domain, whose pages the cloud floater's panel also reaches.
  std::string test_domain = ".test.example.com";
  // Where the script of a live-stream page reports its views and errors. Empty: nowhere.
  std::string live_monitor_url;
  std::string live_monitor_site_id;

  // --- Account centre ---
  // The home market's message and account services; the api name follows directly.
  std::string heartbeat_url_base = "https://msg.example.com/mivoclient/";
  std::string heartbeat_debug_url_base = "https://msg-debug.example.com/mivoclient/";
  std::string token_exchange_url_base = "https://account.example.com/mivoclient/";
  std::string token_exchange_debug_url_base = "https://account-debug.example.com/mivoclient/";

  // --- Official login ---

  // The account pages of an overseas build, until the gateway's CDN entry names others.
  std::string account_pages_url = "https://account-pages.example.com";
  // The host of the address that an account page reaches at the end of a sign-in.
  std::string account_callback_host = "callback.example.com";
  // The brand that Play Games tips name, by a regional publisher's server domain in lower case.
  struct PublisherLabel {
    std::string server_domain;
    std::string label;
  };
  std::vector<PublisherLabel> publisher_labels;
  // The suffixes of the web hosts that may serve the scan package's login page.
  std::vector<std::string> scan_login_domains = {".example.com", ".example.net"};
  // The anonymous login's page and signing key, where the package names none.
  std::string nemor_pages_url = "https://anonymous.example.com";
  std::string nemor_secret;
  // The publishing label's account gateway; the service name follows directly.
  std::string account_gateway_url_base = "https://account-gateway.example.com/client/";
  std::string account_gateway_debug_url_base = "https://account-gateway-test.example.com/client/";

  // --- Stores, channels and sharing ---
  // The web shop, where the CDN entry names none. It may hold a query and a fragment.
  std::string web_shop_url = "https://shop.example.com/";

  // --- Compliance and QR login ---
  // The real-name and phone-binding pages, without a query.
  std::string realname_url = "https://realname.example.com/verify";
  std::string realname_ios_url = "https://realname.example.com/ios/verify";
  std::string realname_test_url = "https://realname-test.example.com/verify/";
  std::string phone_binding_url = "https://realname.example.com/bind";
  std::string phone_binding_ios_url = "https://realname.example.com/ios/bind";
  // The host suffixes whose compliance pages get the start-up data and are heard.
  std::vector<std::string> realname_hosts = {
      ".example.com",      ".platform.example.com", ".label.example.com", ".internal.example.com",
      ".group.example",    ".games.example",        ".account.example",   ".passport.example",
      ".realname.example", ".test.example",         "192.0.2.10"};
  std::string payment_app_auth_site = "https://auth.payment.example.com";
  std::string minor_tips_url = "https://realname.example.com/anti-addiction/#/nonage_tips";
  // The login challenge's page (`VARDIX_URL`, `VARDIX_URL_DEBUG`), and the hosts on which it is heard.
  std::string challenge_url = "https://risk.challenge.example/login";
  std::string challenge_debug_url = "https://challenge-test.example/login";
  std::vector<std::string> challenge_hosts = {".example.com", ".challenge.example", "challenge-test.example"};
  // The home market's resource service.
  std::string age_mark_site = "https://resource.example.com";
  // Where the login page of a scan package lies.
  std::string scan_page_host = "id.example.com";
  std::string scan_page_debug_host = "id-test.example.com";

  // --- Home market ---
  // The home-market platform's services in one environment, each up to its path segment and closing "/".
  struct PlatformBases {
    std::string res, mivo_res, account, log;
  };
  PlatformBases platform_bases = {
      "https://res.platform.example.com/client/", "https://res.platform.example.com/mivoclient/",
      "https://account.platform.example.com/client/", "https://log.platform.example.com/client/"};
  PlatformBases platform_pre_release_bases = {
      "https://res-pre.platform.example.com/client/", "https://res-pre.platform.example.com/mivoclient/",
      "https://account-pre.platform.example.com/client/", "https://log-pre.platform.example.com/client/"};
  PlatformBases platform_debug_bases = {
      "https://res-test.platform.example.com/client/", "https://res-test.platform.example.com/mivoclient/",
      "https://account-test.platform.example.com/client/", "https://log-test.platform.example.com/client/"};
  // The platform's QR service for PCs.
  std::string pc_qr_url = "https://qr.platform.example.com";
  // The label's own account service: its pages, its api (ending in "/client") and the host suffixes of the
  // sites whose login pages get the start-up data.
  std::string skyrel_pages_url = "https://passport.label.example.com";
  std::string skyrel_api_url = "https://passport-api.label.example.com/client";
  std::vector<std::string> skyrel_hosts = {".example.com",
                                           ".label.example.com",
                                           ".platform.example.com",
                                           ".passport.label.example.com",
                                           ".game.label.example.com",
                                           ".account.platform.example.com"};
  // The account service of white-brand builds, where the package names none.
  std::string white_brand_api_url = "https://guest.label.example.com";
  // The platform's payment centre for PCs, and the hosts of its page besides the default list. The page
  // gets tokens, so no test host is listed by default.
  std::string pc_pay_url = "https://pay.platform.example.com";
  std::string pc_pay_debug_url = "https://pay-test.platform.example.com";
  std::vector<std::string> pc_pay_hosts;
  // The apps whose authorisation signs a player in: Android package names and iOS URL schemes.
  std::string payment_app_package = "com.example.payment";
  std::string payment_app_scheme = "examplepay://";
  std::string shopping_app_package = "com.example.shopping";
  std::string shopping_app_scheme = "exampleshop://";
  // The home-market platform's pages: the label's user centre and the customer-service relay page, whose path
  // is fixed.
  std::string home_user_center_url = "https://account.platform.example.com/usercenter";
  std::string home_customer_relay_url = "https://help.label.example.com/ov_customer_relay_page";
  // A game's community site lies at "https://" and the product code, then this domain.
  std::string home_community_domain = ".community.example.com";
  // The suffixes of the web hosts that serve a reservation package's activity page.
  std::vector<std::string> predownload_hosts = {".example.com",         ".group.example.com",
                                                ".brand-a.example.com", ".brand-b.example.com",
                                                ".brand-c.example.com", ".brand-d.example.com"};
  // The host suffixes whose pages, opened by the channel, get the platform token.
  std::vector<std::string> home_page_hosts = {".platform.example.com", ".label.example.com", ".example.com"};

  // --- Advertising, attribution and services ---
  // Apple's attribution service, which exchanges a Search Ads token for its record.
  std::string apple_attribution_url = "https://adservices.example.com/api/v1/";
  // The help centre's address service, and the key with which its requests are signed.
  std::string help_center_url = "https://help.example.com/login/helpCenterDomain";
  std::string help_center_sign_key;

  // --- Push ---

  // --- Player services ---
  // Where announcements that are shown as web pages are rendered, until the CDN configuration names a place:
  // for the release environment and for every other.
  std::string announcement_render_url = "https://notice.example.com/p/r";
  std::string announcement_render_dev_url = "https://notice.example.com/p/r_dev";
  // The host of the external forms whose response page tells that a survey was submitted.
  std::string survey_forms_host = "docs.example.net";
  // The hosts of the survey pages: the maker's domain suffix and the group's three survey services.
  std::vector<std::string> survey_hosts = {".example.com", "survey.example.net", "survey.example.org",
                                           "questionnaire.example.com"};
  // Enciphers second passwords; the service holds the same 20 characters.
  std::string second_password_key;
  // The domain suffixes of the page on which a player appeals about a second password by hand.
  std::vector<std::string> password_appeal_domains = {".platform.example.com", ".label.example.com"};
};

}  // namespace vuvodez
