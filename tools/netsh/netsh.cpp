// Linux has no Windows Firewall, so no rule can match: this answers the one
// command form Brightmote sends,
//   netsh advfirewall firewall set rule name=<rule>|group=<group> new enable=yes
// as netsh does when no rule matches, and anything else with its usage
// error. Keywords are matched without regard to case, as netsh does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool isSetRuleCommand(const std::vector<std::string>& args) {
  if (args.size() != 7) return false;
  const char* fixed[] = {"advfirewall", "firewall", "set", "rule"};
  for (std::size_t i = 0; i < 4; ++i) {
    if (lower(args[i]) != fixed[i]) return false;
  }
  const std::string selector = lower(args[4]);
  const bool named = (startsWith(selector, "name=") && selector.size() > 5) ||
                     (startsWith(selector, "group=") && selector.size() > 6);
  return named && lower(args[5]) == "new" && lower(args[6]) == "enable=yes";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (isSetRuleCommand(args)) {
    std::fputs("\nNo rules match the specified criteria.\n\n", stdout);
    return 1;
  }
  std::string command;
  for (const std::string& arg : args) command += (command.empty() ? "" : " ") + arg;
  std::printf("The following command was not found: %s.\n", command.c_str());
  return 1;
}
