/*
 * Passes option declarations and parsing on to CLI11, which `Parser` keeps out of the header.
 * Options are bound to the caller's variables by reference, so these must outlive `parse`, and
 * options must be declared before it.
 */
#include "sandbox/console/command_line.h"

#include <CLI/CLI.hpp>

namespace vuvodez::sandbox {

struct CommandLine::Parser {
  explicit Parser(const std::string& description) : app(description) {}
  CLI::App app;
};

CommandLine::CommandLine(const std::string& description) : parser_(std::make_unique<Parser>(description)) {}

// Defaulted here, where `Parser` is complete, because the unique_ptr has to delete it.
CommandLine::~CommandLine() = default;

void CommandLine::text(const std::string& name, std::string& target, const std::string& description) {
  parser_->app.add_option(name, target, description);
}

void CommandLine::choice(const std::string& name, std::string& target, const std::string& description,
                         const std::vector<std::string>& choices) {
  parser_->app.add_option(name, target, description)->check(CLI::IsMember(choices));
}

void CommandLine::existing_directory(const std::string& name, std::string& target,
                                     const std::string& description) {
  parser_->app.add_option(name, target, description)->check(CLI::ExistingDirectory);
}

void CommandLine::flag(const std::string& name, bool& target, const std::string& description) {
  parser_->app.add_flag(name, target, description);
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  try {
    parser_->app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A request for help also arrives as a ParseError: `exit` prints the help and returns 0, so a
    // returned 0 still means that the program should end.
    return parser_->app.exit(error);
  }
  return std::nullopt;
}

}  // namespace vuvodez::sandbox
