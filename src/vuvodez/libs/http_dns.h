// Resolves host names through a public HTTP DNS service instead of the device's resolver. Answers are kept
// for the life of the Sdk. A failed look-up never fails a request: it goes out to the name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class HttpDns final : public Module {
 public:
  using Module::Module;

  // Four runs of digits between dots, whatever their range.
  static bool is_numeric(std::string_view domain);

  // cb(first address), cb(list of addresses), or cb() when there is none. A numeric domain is its own answer.
  void gethostbyname(std::string_view domain, Callback cb, bool return_list = false);

  // cb(url, params), with the address in the host's place and the name in the "Host" header.
  void prepare(std::string_view url, const Value& params, Callback cb);
  // `prepare`, then the security adapter.
  void get(std::string_view url, const Value& params, Callback cb);
  void post(std::string_view url, const Value& params, std::string_view content_type, const Value& body,
            Callback cb);

  // Asks afresh for each domain, one at a time from the last; then stores the answers and calls cb().
  void preload(std::vector<std::string> domains, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  using Addresses = std::vector<std::string>;
  using Answers = std::map<std::string, Addresses, std::less<>>;

  void query(std::string_view domain, std::function<void(Addresses)> done);
  void preload_rest(std::vector<std::string> domains, Answers answers, Callback cb);

  Answers cache_;
};

}  // namespace vuvodez
