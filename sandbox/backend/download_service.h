// Static files below "/files/", with ETag, Last-Modified, Range and If-Range. For a slow or a silent server,
// or wrong content, script the route.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class DownloadService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // Serves the bytes under the name, on every host name, and gives one URL of them. Other bytes under the
  // same name have another ETag.
  std::string publish(std::string_view name, std::string bytes);
  // The next `times` replies for the name break off after so many bytes of their body.
  void cut(std::string_view name, size_t after, int times = 1);

 private:
  struct Published {
    std::string bytes;
    std::string etag;
    std::string last_modified;
  };

  Response serve(const Request& request) const;

  std::map<std::string, Published, std::less<>> files_;
  int publications_ = 0;
};

}  // namespace vuvodez::sandbox
