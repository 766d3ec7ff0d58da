#include "platform/File.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brightmote::platform {
namespace {

int openFlags(OpenFor use) { return (use == OpenFor::Reading ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC; }

// The temporary's name: hidden, beside the file it is to become. It needs
// no secrecy, as it is created with O_EXCL (which follows no link).
std::string temporaryName(const std::string& path, unsigned attempt) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char tag[40];
  std::snprintf(tag, sizeof tag, ".%x-%llx-%x", static_cast<unsigned>(::getpid()), tick, attempt);
  return folder + "." + name + tag;
}

// Names `from` `to` unless something is at `to`. Not every file system
// knows RENAME_NOREPLACE; a hard link does the same where it doesn't.
void renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) throw SystemError::fromErrno();
  if (::link(from.c_str(), to.c_str()) != 0) throw SystemError::fromErrno();
  ::unlink(from.c_str());
}

// A rename or a link changes the folder, not the file: until the folder is
// on disk too, a power cut can bring back the old name, or lose a new one.
// A folder we can't open, or whose file system can't flush folders, is
// left as it is.
void flushFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return;
  if (::fsync(dir.get()) != 0 && errno != EINVAL) throw SystemError::fromErrno();
}

}  // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::close() {
  // On Linux the descriptor is gone even when close is interrupted.
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) throw SystemError::fromErrno();
}

FileDescriptor openFile(const std::string& path, OpenFor use) {
  FileDescriptor file(::open(path.c_str(), openFlags(use)));
  if (!file) throw SystemError::fromErrno();
  return file;
}

std::string readAll(const FileDescriptor& file) {
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) return content;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemError::fromErrno();
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string readSmallFile(const std::string& path, std::size_t maxBytes) {
  const FileDescriptor file = openFile(path, OpenFor::Reading);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw SystemError::fromErrno();
  if (S_ISDIR(info.st_mode)) throw SystemError::fromErrno(EISDIR);
  if (!S_ISREG(info.st_mode)) throw SystemError::fromErrno(EINVAL);
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) throw SystemError::fromErrno(EFBIG);
  std::string content = readAll(file);
  // It may have grown since the look at its size.
  if (content.size() > maxBytes) throw SystemError::fromErrno(EFBIG);
  return content;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SystemError::fromErrno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool somethingAt(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

PendingFile::PendingFile(std::string path, unsigned permissions) : path_(std::move(path)) {
  for (unsigned attempt = 0;; ++attempt) {
    temporary_ = temporaryName(path_, attempt);
    file_ = FileDescriptor(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  static_cast<mode_t>(permissions)));
    if (file_) return;
    if (errno != EEXIST || attempt == 100) {
      temporary_.clear();
      throw SystemError::fromErrno();
    }
  }
}

PendingFile::~PendingFile() {
  if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void PendingFile::write(std::string_view bytes) { writeAll(file_.get(), bytes); }

void PendingFile::flush() {
  if (::fsync(file_.get()) != 0) throw SystemError::fromErrno();
  file_.close();
}

void PendingFile::replace() {
  struct stat old {};
  if (::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(file_.get(), old.st_mode & 0777) != 0) {
    throw SystemError::fromErrno();
  }
  flush();
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) throw SystemError::fromErrno();
  placed_ = true;
  flushFolderOf(path_);
}

void PendingFile::create() {
  flush();
  renameNoReplace(temporary_, path_);
  placed_ = true;
  flushFolderOf(path_);
}

void replaceFile(const std::string& path, std::string_view bytes, unsigned permissions) {
  PendingFile file(path, permissions);
  file.write(bytes);
  file.replace();
}

void createFile(const std::string& path, std::string_view bytes, unsigned permissions) {
  PendingFile file(path, permissions);
  file.write(bytes);
  file.create();
}

std::string executableFolder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) throw SystemError::fromErrno();
  if (static_cast<std::size_t>(n) >= path.size()) throw SystemError::fromErrno(ENAMETOOLONG);
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) throw SystemError::fromErrno(ENOENT);
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace brightmote::platform
