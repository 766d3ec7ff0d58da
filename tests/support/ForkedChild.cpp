#include "tests/support/ForkedChild.h"

#include <csignal>
#include <exception>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brightmote::testsupport {

std::string runForked(const std::function<std::string()>& body, const std::function<void()>& prepare) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(out[0]);
    std::string result;
    try {
      if (prepare) prepare();
      result = body();
    } catch (const std::exception& error) {
      result = std::string("error: ") + error.what();
    }
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(out[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string result;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) result += " (the child was ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return result;
}

std::string withFileSizeLimit(std::size_t maxBytes, const std::function<std::string()>& body) {
  return runForked(body, [maxBytes] {
    const rlimit limit{maxBytes, maxBytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
      throw std::runtime_error("could not limit the file size");
    }
  });
}

}  // namespace brightmote::testsupport
