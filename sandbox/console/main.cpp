#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "sandbox/console/console.h"
#include "sandbox/os_names.h"

using vuvodez::sandbox::Console;

int main(int argc, char** argv) {
  Console::Options options{.host = {.record_calls = false}};
  std::string os = "android";
  bool list = false;

  CLI::App app(
      "Runs the SDK on a sandbox host. Each line of standard input is one JSON object:\n"
      "  {\"module\", \"function\" or \"variable\", \"params\", \"_func_id\"}  a bridge call\n"
      "  {\"wait\": seconds}                                           lets time pass\n"
      "  {\"event\": name, \"args\": [...]}                              a host event");
  app.add_option("--os", os, "The host's system")->check(CLI::IsMember({"android", "ios", "windows"}));
  app.add_option("--data", options.host.data_dir, "The app's storage; the same folder again is a restart");
  app.add_option("--package", options.host.package_dir, "The app's packaged files")
      ->check(CLI::ExistingDirectory);
  app.add_option("--backend", options.host.backend_url,
                 "A loopback address that gets every request by real HTTP");
  app.add_flag("--verbose", options.verbose, "Write the log to standard error");
  app.add_flag("--list", list, "Print every export and end");
  CLI11_PARSE(app, argc, argv);
  options.host.os = vuvodez::sandbox::os_named(os).value();

  try {
    Console console(options, std::cout, std::cerr);
    list ? console.list_exports() : console.run(std::cin);
  } catch (const std::exception& error) {
    std::cerr << "vuvodez-console: " << error.what() << '\n';
    return 1;
  }
}
