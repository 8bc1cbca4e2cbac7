/*
 * Turns the command line into console options, builds one Console on the standard streams, then
 * either feeds it standard input or has it print the export names. The parser fills `options`,
 * `os` and `list` in place, so they are read only after `parse` has returned. An exception from
 * the console ends the run with exit code 1.
 */
#include <exception>
#include <iostream>
#include <optional>

#include "sandbox/console/command_line.h"
#include "sandbox/console/console.h"
#include "sandbox/os_names.h"

using vuvodez::sandbox::CommandLine;
using vuvodez::sandbox::Console;

int main(int argc, char** argv) {
  // With recording off, a channel keeps no copy of the calls it runs, so a long session does not
  // pile them up.
  Console::Options options{.host = {.record_calls = false, .works_in_storage = true}};
  std::string os = "android";
  bool list = false;

  CommandLine command_line(
      "Runs the SDK on a sandbox host. Each line of standard input is one JSON object:\n"
      "  {\"module\", \"function\" or \"variable\", \"params\", \"_func_id\"}  a bridge call\n"
      "  {\"wait\": seconds}                                           lets time pass\n"
      "  {\"event\": name, \"args\": [...]}                              a host event");
  command_line.choice("--os", os, "The host's system", {"android", "ios", "windows"});
  command_line.text("--data", options.host.data_dir, "The app's storage; the same folder again is a restart");
  command_line.existing_directory("--package", options.host.package_dir, "The app's packaged files");
  command_line.text("--backend", options.host.backend_url,
                    "The loopback address of a backend of the publisher's services (else the built-in one)");
  command_line.flag("--verbose", options.verbose, "Write the log to standard error");
  command_line.flag("--list", list, "Print every name that a call can use and end");
  // An exit code here means that the run is already over; an empty optional means carry on.
  if (const std::optional<int> exit_code = command_line.parse(argc, argv)) return *exit_code;
  // Each name offered to `--os` must be one that `os_named` knows, as `value()` throws on an empty
  // optional.
  options.host.os = vuvodez::sandbox::os_named(os).value();

  try {
    Console console(options, std::cout, std::cerr);
    list ? console.list_exports() : console.run(std::cin);
  } catch (const std::exception& error) {
    std::cerr << "vuvodez-console: " << error.what() << '\n';
    return 1;
  }
}
