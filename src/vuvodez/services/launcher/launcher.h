// `vuvodez_launcher`: the client of the launcher service, which serves what a game shows before a role enters
// it: announcements by type, the server list, the device's partner vendors, and trace events of the launch.
//
// Content is read in two steps: a ticket names, by a hash, the current version of what matches the filters,
// and a detail request by that hash gives the content. Details are kept in files and used while the hash
// stays the same. Callbacks are called at most once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The launcher service's paths below its base. One that ends with "/" is followed by its argument.
namespace LAUNCHER_PATH {
inline constexpr std::string_view PARTNER = "trace/partner";
inline constexpr std::string_view LOG = "trace/tracelog";
inline constexpr std::string_view TICKET = "ann/v2/ticket/";
inline constexpr std::string_view TICKET_POST = "ann/v2/ticket_post/";
inline constexpr std::string_view TICKETS = "ann/v2/tickets/";
inline constexpr std::string_view TICKETS_POST = "ann/v2/tickets_post/";
inline constexpr std::string_view DETAIL = "ann/v2/detail/";
inline constexpr std::string_view SERVER_LIST_TICKET = "ann/realm/ticket";
inline constexpr std::string_view SERVER_LIST_DETAIL = "ann/realm/detail/";
}  // namespace LAUNCHER_PATH

namespace SHOW_TICKET_DETAIL_CODE {
inline constexpr int ERR_GET_DETAIL = -1;
inline constexpr int ERR_EMPTY_LIST = -2;
inline constexpr int ERR_NOT_RENDER_WITH_H5 = -3;
}  // namespace SHOW_TICKET_DETAIL_CODE

class Launcher final : public Module {
 public:
  // Any component may publish (tag, detail) on it to send a trace event.
  static constexpr std::string_view TRACE_EVENT = "trace_event";

  using Module::Module;
  void load() override;

  // --- Start-up, trace events and partner vendors ---

  // opt {vendor: true makes sure that the partner vendors are known first}. Publishes "launcher_inited".
  void init(const Value& opt);
  // With one argument, that is the detail and the tag is "boot".
  void event(const Value& tag, const Value& detail);
  // The partner vendors' names (the list itself), or nil.
  Value vendors() const { return vendors_; }
  // cb(true, names) or cb(false).
  void get_vendors(Callback cb);
  // The channel text that announcement and server-list requests carry, or nothing.
  std::optional<std::string> get_full_channel();

  // --- Announcements: codes are HTTP statuses or QUARVEL_ERROR_CODE members ---

  // cb(true, hash, time) or cb(false, code[, message]).
  void ticket(const Value& ann_type, const Value& tags, const Value& server, Callback cb, const Value& ext);
  // Sorts ann_types in place for the GET form. cb(true, [{type, hash, time}]).
  void tickets(const Value& ann_types, const Value& tags, const Value& server, Callback cb, const Value& ext);
  // cb(true, detail text, ticket) or cb(false, status, "get detail failed").
  void detail(const Value& ticket, Callback cb);
  // {hash, ticket, body} of the type when it was fetched for this hash, else nil.
  Value get_ticket_cache(const Value& ann_type, const Value& hash);
  // cb(true, detail text, ticket, hash) or cb(false, code, message).
  void ticket_detail(const Value& ann_type, const Value& tags, const Value& server, Callback cb,
                     const Value& ext = {});
  // cb(true, [{ann_type, time, hash, code, detail | msg}]); a failed detail shows in its entry.
  void tickets_details(const Value& ann_types, const Value& tags, const Value& server, Callback cb,
                       const Value& ext);
  // As ticket_detail, with the read marks of the announcement badges and `force_popup` in the detail.
  void ticket_detail_with_badge(const Value& ann_type, const Value& tags, const Value& server, Callback cb,
                                const Value& ext);
  // Shows the announcements as a web page: cb(true, detail text, ticket, blocking type) when it closes, or
  // cb(false, a SHOW_TICKET_DETAIL_CODE, message).
  void show_ticket_detail(const Value& ann_type, const Value& tags, const Value& server, Callback cb,
                          const Value& ext);

  // --- The server list; params {tags, server_ids, server_groups, fields, realm_types, ext} ---

  // cb(true, hash, time) or cb(false, code, message).
  void server_list_ticket_with_params(Callback cb, const Value& params);
  // With the tags alone.
  void server_list_ticket(const Value& tags, Callback cb);
  // cb(true, detail text) or cb(false, status).
  void server_list_detail(const Value& ticket, Callback cb);
  // cb(true, detail text), kept in a file by hash.
  void server_list_ticket_detail_with_params(Callback cb, const Value& params);
  // cb(true, a freshly decoded detail), kept in a file by hash.
  void server_list_ticket_detail_with_params_v2(Callback cb, const Value& params);

  // Statistics of announcement operations, reported only while no role has entered the game.
  void commit_succ_before_role(const Value& action, const Value& type, const Value& params);
  void commit_fail_before_role(const Value& action, const Value& type, const Value& code,
                               const Value& message, const Value& params);

  void describe(Exports& exports) override;

 private:
  enum class Form { kText, kTable };

  std::string url_of(std::string_view path, std::string_view argument = {});
  Value ticket_query(const Value& tags, const Value& server);
  void ask_ticket(std::string_view path, std::string_view post_path, const Value& post_body,
                  const Value& query, const Value& ext, Callback cb,
                  std::function<void(const Callback&, const Value&)> on_body);
  Value ticket_body(const Value& type_field, const Value& types, const Value& tags, const Value& server,
                    const Value& ext);
  void finish_init();
  void on_login(const Value& user_info);
  void on_logout();
  std::optional<std::string> cache_path(std::string_view name);
  void write_ticket_cache(const Value& ann_type, const Value& hash, const Value& ticket, const Value& body);
  void commit_before_role(std::string_view action, const Value& type, const Value& server, Args answer);
  void show_page(const Value& ann_type, const Value& tags, const Value& server, Args answer, Callback cb);
  std::string page_base();
  Value with_read_marks(const Value& detail_text, const Value& tree);
  void server_list_cached(Form form, Callback cb, const Value& params);
  std::string server_list_query(const Value& params);
  void describe_server_list(Exports& exports);

  bool inited_ = false;
  Value vendors_;
  Callback on_login_;
  Callback on_logout_;
  // The callers of each announcement page that the launcher opened, until it closes. The queue ignores a
  // page that shows already, so a later caller of that address hears when the showing one closes.
  std::map<std::string, std::shared_ptr<std::vector<Callback>>, std::less<>> page_waiters_;
};

}  // namespace vuvodez
