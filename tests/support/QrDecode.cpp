#include "tests/support/QrDecode.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brightmote::testsupport {

std::optional<std::string> decodeQr(const std::string& path) {
  int out[2];
  // O_CLOEXEC closes both pipe ends in the child at exec; the copy that adddup2 puts on stdout
  // lacks the flag and stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // zbarimg complains on stderr when it finds no D-Bus; that is noise here.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "zbarimg";
  std::string raw = "--raw";
  std::string quiet = "-q";
  std::string file = path;
  std::vector<char*> argv{program.data(), raw.data(), quiet.data(), file.data(), nullptr};
  pid_t pid = -1;
  // posix_spawnp returns its error number, so success is tested on the result and not through
  // errno.
  const int spawned = ::posix_spawnp(&pid, "zbarimg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end has to be closed by now, or read would never see the end of the output.
  // Draining before waitpid also keeps a child with more output than the pipe holds from blocking
  // for ever.
  std::string text;
  if (spawned == 0) {
    std::array<char, 512> buffer{};
    for (;;) {
      const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
      if (n > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::optional<PngHeader> readPngHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Bytes 0-7 are the signature, 8-11 the chunk length, 12-15 the chunk type; then come width at
  // 16, height at 20, bit depth at 24 and colour type at 25, so 26 bytes are enough.
  std::array<unsigned char, 26> head{};
  if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(head.data(), signature, 8) != 0 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  // PNG stores numbers high byte first: 00 00 05 50 gives 1360. Widening to 32 unsigned bits
  // before the shift keeps a high byte of 0x80 or more out of the sign bit.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
           (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
  };
  return PngHeader{be32(16), be32(20), head[24], head[25]};
}

}  // namespace brightmote::testsupport
