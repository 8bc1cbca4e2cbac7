// The log header that names the role, the account and the device in the structured records of the friend
// and player modules, and the short profile records that those logs carry in place of whole profiles.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// Built at its first use and kept until `resset_header`, so it keeps the values of that first use.
class Log;

class RoleLogHeader : public Module {
 public:
  using Module::Module;
  void load() override;

  const std::string& header();
  void resset_header() { header_.reset(); }

  // The records of a public operation, under that header; they never carry arguments or results. A level
  // is LOG_LEVEL::HIGH or LOG_LEVEL::LOW.
  void call(std::string_view tag, std::string_view name, std::string_view level);
  void returned(std::string_view tag, std::string_view name, std::string_view level);
  // cb (when there is one), then `after` (when there is one), then the answer record.
  Callback answering(std::string_view tag, std::string_view name, std::string_view level, Callback cb,
                     std::function<void(Args)> after = {});

  // {player_id, account, server_id}, "id_miss" for each that the profile lacks.
  static Value simple_player_info(const Value& profile);
  static Value simple_player_infos(const Value& profiles);
  // Keys written as text.
  static Value simple_player_info_map(const Value& profiles);

  // Whether a record of that level would be written.
  bool writes(std::string_view tag, std::string_view level) const;

  void describe(Exports& exports) override;

 private:
  Log* log_ = nullptr;
  std::optional<std::string> header_;
};

// `player_log_util`.
class PlayerLogUtil final : public RoleLogHeader {
 public:
  using RoleLogHeader::RoleLogHeader;
};

// `vuvodez_friend_log_util`.
class FriendLogUtil final : public RoleLogHeader {
 public:
  using RoleLogHeader::RoleLogHeader;
};

}  // namespace vuvodez
