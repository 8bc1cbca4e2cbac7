// The host's own trie of sensitive words, which some hosts offer: nodes are integer handles, the root is 1.
// A test installs it with `install_trie` and plays an older host with `remove`.
#pragma once

#include <map>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class SensitiveWordsService final : public HostService {
 public:
  using HostService::HostService;
  // Hosts without the trie are the usual case, so nothing is defined until a test asks.
  void install() override {}
  void install_trie();
  void remove();

 private:
  struct Node {
    std::map<int64_t, int64_t> children;
    bool end = false;
  };
  std::vector<Node> nodes_;
};

}  // namespace vuvodez::sandbox
