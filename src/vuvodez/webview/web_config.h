// `vuvodez_web_config`: the white list of host suffixes whose pages get start-up data and the page bridge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class WebConfig final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The live list, in order and without duplicates.
  Value white_hosts() const { return white_hosts_; }
  // Gives the list (a new one for none) with the white-listed suffixes that it lacks appended.
  Value merge_hosts(const Value& hosts) const;

  // A name that would reach more than one owner's pages is refused with a warning: an empty one, a public
  // suffix ("com", ".co.uk"), a suffix or wildcard wider than one registrable domain ("*.github.io").
  void add_injection_host(std::string_view host);
  void add_injection_hosts(const std::vector<std::string>& hosts);
  void remove_inject_host(std::string_view host);

  // Gives the SDK's own domain an entry, whether or not it is on the white list.
  void add_own_domain(const Value& injection) const;
  // Brings the injection map of a page about to show to what may reach it, whoever made the map: a host key
  // that the white list would refuse is dropped, and a page whose address is not HTTPS loses every entry, as
  // its start-up data would cross the network in the clear. A page on disk stands for `address`: an offline
  // copy for the address that it copies; one that ships with the app for itself, which counts as secure.
  void guard_injection(const Value& injection, std::string_view address) const;

  void describe(Exports& exports) override;
  // The members that `vuvodez_web` repeats.
  void describe_changes(Exports& exports);

 private:
  Value white_hosts_ = list();
};

// The injection key that covers a host and its siblings: ".example.com" for "m.example.com". It never covers
// more than one registrable domain, so "game.co.uk" stands for itself, as does an IP address.
std::string injection_key_of(std::string_view host);

// An injection map that gives each host {transparent true, startupData}. An empty host, which would match
// every page, is left out.
Value transparent_injection(const std::vector<std::string>& hosts, const Value& startup_data = {});

}  // namespace vuvodez
