// Stands in for a native game: turns lines of JSON into bridge calls, host events and passing time, and
// prints what comes back through the bridge. It calls neither `config` nor `init` itself.
#pragma once

#include <iosfwd>
#include <string_view>

#include "sandbox/world.h"

namespace vuvodez::sandbox {

class Console {
 public:
  struct Options {
    HostOptions host;
    bool verbose = false;  // The host's log goes to `errors`.
  };

  // Only bridge messages are ever written to `output`, one UTF-8 JSON object a line, their `params` unpacked
  // unless that nests them deeper than JSON goes. A call that gets no answer, and a message that cannot be
  // printed, is told on `errors`, one line each.
  Console(const Options& options, std::ostream& output, std::ostream& errors);

  // A malformed line gets a message on `errors`, and the next one is read. A byte-order mark that opens the
  // input is skipped.
  void run(std::istream& input);

  // Prints every name that a call can use, aliases included: "module function.path" for each function and
  // "module variable name" for each variable.
  void list_exports();

 private:
  void run_line(std::string_view line);
  void wait(Seconds time);
  void settle();
  void print_messages();
  // One line on `errors`: "vuvodez-console: ", the number of the line being run, if any, and what went wrong.
  void report(std::string_view what);

  std::ostream& output_;
  std::ostream& errors_;
  World world_;
  Device& device_;
  int line_ = 0;  // The input line being run, from 1; 0 outside `run`.
};

}  // namespace vuvodez::sandbox
