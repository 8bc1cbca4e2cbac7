// The configuration CDN, with one gateway document for every product.
#pragma once

#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class CdnService final : public BackendService {
 public:
  static constexpr std::string_view kRoute = "/quarvel-config";

  using BackendService::BackendService;
  void install() override;

  // Live. At first it has two entries with every service address: area "hk" in region "HK", the default, and
  // area "sg" in region "SG". Their hosts are named like "account-hk.example.com".
  const Value& document() const { return document_; }
  // The live entry of the area, or nil.
  Value entry(std::string_view area) const;

 private:
  Value document_;
};

}  // namespace vuvodez::sandbox
