// Keeps tokens, keys and secrets out of logs and statistics.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

// What stands in the place of a secret.
inline constexpr std::string_view kMask = "***";

// Whether a field, header or query item of this name holds a secret ("token", "ptoken", "Mivo-Token", ...).
bool is_secret_name(std::string_view name);

// A deep copy without callbacks, in which every secret is kMask: the fields with a secret name, and the
// values of such names inside texts (name=value in a query, "name":"value" in JSON).
Value mask_secrets(const Value& value);

// A masked copy of a peer's reply for statistics, for a reply that a fault may have garbled, where a
// secret's name is no longer its own: in a table only numbers, bools and the texts under one of
// `public_names` show, every other text is kMask; a reply that is a text, unread, gives only its length.
Value public_part_of_reply(const Value& reply, std::initializer_list<std::string_view> public_names);

// Whether two secrets, tokens or signatures are equal, in a time that depends on their lengths alone, so that
// a peer whose text is checked against one cannot find it out a byte at a time.
bool same_secret(std::string_view a, std::string_view b);

// A masked copy of a record without its secret fields, for statistics. Nil gives an empty record.
Value without_secrets(const Value& record);

// The secret values that one SDK holds (tokens, keys), each under the name of what holds it, so that a line
// can be masked wherever they stand in it: under a garbled name, under none, or cut out of a reply.
class HeldSecrets {
 public:
  // Shorter texts are not held: they would mask ordinary words and numbers.
  static constexpr size_t kShortest = 8;

  // Replaces what the holder held: a text is held whole, a table by every text under a secret name; nil
  // holds nothing.
  void hold(std::string_view holder, const Value& value);
  // Every held value in the text replaced by kMask.
  std::string masked(std::string text) const;
  bool empty() const { return by_holder_.empty(); }

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> by_holder_;
  // All of them, the longest first, so that a value that contains another is masked whole. Gathered again
  // at the first masking after a change, not at each of the holds that a start makes in a row.
  mutable std::vector<std::string> values_;
  mutable bool is_stale_ = false;
};

}  // namespace vuvodez
