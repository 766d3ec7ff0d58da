#pragma once
// Running a command line as a child process, in the manner of the Windows
// process-creation call the firewall commands are written for: no shell, the
// line split into arguments by the Windows command-line rules, the child
// sharing our console, and a wait without time-out.
#include <string>
#include <string_view>
#include <vector>

namespace brightmote::platform {

// Splits a command line as Windows programs split theirs: spaces and tabs
// separate arguments outside double quotes; 2n backslashes before a quote
// give n backslashes and the quote groups; 2n+1 backslashes before a quote
// give n backslashes and a literal quote; other backslashes are literal;
// "" inside quotes is a literal quote. The program name (argument 0) is
// taken up to the next quote when it starts with one, else up to the first
// space or tab, with no backslash rules.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// Where `program` is run from: a name with a slash is used as it is; else
// the first executable file of that name in the folder of our own
// executable, then in the absolute folders of PATH. Never the current
// directory. Empty when there is none.
std::string findProgram(const std::string& program);

// Runs `commandLine` and waits for it to end, however long that takes. The
// child inherits standard input, output and error and nothing else (every
// descriptor of ours is close-on-exec); it starts with no signal blocked
// and every signal at its default action. Its exit status is not looked at.
// Throws SystemError when the program can't be found or started.
void runCommandLine(std::string_view commandLine);

}  // namespace brightmote::platform
