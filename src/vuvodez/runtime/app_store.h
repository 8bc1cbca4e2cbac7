// Operations that only iOS has. Elsewhere, and for an empty argument, each writes a log line instead.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class AppStoreTools final : public Module {
 public:
  using Module::Module;

  // Shows the store's rating prompt.
  void appstore_score();
  // Opens the store's review page of that app.
  void appstore_write_comment(const Value& app_id);
  // The name under which the file lies on the pasteboard, or nil.
  Value set_file_to_pasteboard(const Value& file_path, const Value& paste_type);

  void describe(Exports& exports) override;

 private:
  bool is_available(std::string_view function) const;
};

}  // namespace vuvodez
