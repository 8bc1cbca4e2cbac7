// The options of the sandbox's programs. The option library is compiled here once for all of them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vuvodez::sandbox {

class CommandLine {
 public:
  explicit CommandLine(const std::string& description);
  ~CommandLine();

  // Each target keeps its value when the option is not given.
  void text(const std::string& name, std::string& target, const std::string& description);
  void choice(const std::string& name, std::string& target, const std::string& description,
              const std::vector<std::string>& choices);
  void existing_directory(const std::string& name, std::string& target, const std::string& description);
  void flag(const std::string& name, bool& target, const std::string& description);

  // Nothing when the program goes on; else the exit code, after the help or the error has been printed.
  std::optional<int> parse(int argc, char** argv);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace vuvodez::sandbox
