// The common base of the clients of the maker's services. Making one registers its service, so a module
// makes it in `load()`:
//
//   void Reports::load() { api_.emplace(sdk(), "report"); }  // std::optional<ServerApi> api_;
//
// Every call is answered once:
//   HTTP 200, `code` 0 or 200   cb(true, body)
//   HTTP 200, any other `code`  cb(false, code, message, body)
//   any other status            cb(false, status, "HTTP error")
// A request that carries the account's or the player's token is that account's or role's work: when its
// scope ends first, the caller hears cb(false, 7000002, "<api> cut off by logout", body) at a later tick, and
// the late reply finds no caller.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/libs/form_data.h"

namespace vuvodez {

class Sdk;

struct ServerApiOptions {
  bool use_mivo_token = false;   // Send and sign with the account token, if there is one.
  bool use_tiklo_token = false;  // The same with the player token.
  bool trace = false;            // Trace the request in the quality log.
  bool enable_sign_headers_for_request = false;
  bool enable_sign_headers_for_response = false;
};

class ServerApi {
 public:
  // An Error for an empty name.
  ServerApi(Sdk& sdk, std::string service);

  const std::string& service() const { return service_; }

  // `api` is a path below the service's URL base; an Error when it is empty. Nil headers, bodies and queries
  // count as empty maps. The headers receive the tokens and, when they name none, the JSON content type.
  void post(std::string_view api, const Value& headers, const Value& body, const ServerApiOptions& options,
            Callback cb) const;
  void get(std::string_view api, const Value& headers, const Value& query, const ServerApiOptions& options,
           Callback cb) const;

  // See Signature::save_secret.
  void save_secret(std::string_view client_private, const Value& tiklo_token, const Value& exchange_data,
                   const Value& signature_versions) const;

 private:
  Callback scoped(std::string_view api, const ServerApiOptions& options, Callback cb) const;
  std::string url_of(std::string_view api) const;
  Value create_http_params(const Value& headers, const ServerApiOptions& options) const;

  Sdk& sdk_;
  std::string service_;
};

// Whether a service's reply body reports success: its `code` is the number 0 or 200.
bool has_success_code(const Value& body);

}  // namespace vuvodez
