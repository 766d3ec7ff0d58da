#include "platform/Process.h"

#include "platform/File.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brightmote::platform {
namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // Folders usually carry execute permission too, so the regular-file test is what keeps them out.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string ownFolder() {
  try {
    return executableFolder();
  } catch (const SystemError&) {
    return {};
  }
}

// A child starts as from a shell: no signal held back, every one at its
// default action. Ours hold the end signals back for the thread that takes
// them and ignore SIGPIPE, and exec would hand both down: a firewall command
// that Ctrl-C can't stop, or that never learns its console is gone.
class SpawnAttributes {
public:
  SpawnAttributes() {
    if (const int error = ::posix_spawnattr_init(&attributes_); error != 0) throw SystemError::fromErrno(error);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int error = ::posix_spawnattr_setsigmask(&attributes_, &none);
    if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes_, &all);
    if (error == 0) error = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error != 0) {
      ::posix_spawnattr_destroy(&attributes_);
      throw SystemError::fromErrno(error);
    }
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

private:
  posix_spawnattr_t attributes_;
};

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;

  // The program name: no escapes, a quote only groups.
  std::string program;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') program += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !isSeparator(line[i])) program += line[i++];
  }
  // Pushed even when empty, so args.front() is valid for an empty line.
  args.push_back(program);

  for (;;) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    if (i >= line.size()) return args;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !isSeparator(line[i]))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') ++slashes, ++i;
        if (i < line.size() && line[i] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote, which is
          // consumed here. Two give one backslash and leave the quote for the next pass, where it
          // opens or closes a group.
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        // Inside quotes a doubled quote adds one quote and the group stays open. Outside, the pair
        // opens and closes a group, so "" standing alone yields an empty argument.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    args.push_back(arg);
  }
}

std::string findProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return isExecutableFile(program) ? program : std::string();

  const std::string own = ownFolder();
  if (!own.empty() && isExecutableFile(own + "/" + program)) return own + "/" + program;

  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty or relative entry would mean the current directory.
    if (folder.empty() || folder.front() != '/') continue;
    const std::string candidate = std::string(folder) + "/" + program;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

void runCommandLine(std::string_view commandLine) {
  const std::vector<std::string> args = splitCommandLine(commandLine);
  const std::string program = findProgram(args.front());
  if (program.empty()) {
    throw SystemError(ENOENT, "No such file or directory: '" + args.front() + "'");
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const SpawnAttributes attributes;
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (error != 0) throw SystemError::fromErrno(error);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace brightmote::platform
