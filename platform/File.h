#pragma once
// Files, each system call wrapped once: an owned descriptor, reads and
// writes that go on after interruptions and short counts, a file put in
// place whole from a finished temporary beside it, and the folder of the
// running program. Every failure throws SystemError ("[Errno N] text"), so
// that callers can put their own words around the system's.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace brightmote::platform {

// Raw bytes as the text that the writes below take.
inline std::string_view byteView(std::span<const unsigned char> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Owns one open file descriptor and closes it when it goes. Move-only.
class FileDescriptor {
public:
  FileDescriptor() noexcept = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Closes now and reports the close's own failure: a full disk or a
  // network share may show only here. Closed either way.
  void close();

private:
  int fd_ = -1;
};

enum class OpenFor { Reading, ReadingAndWriting };

// Opens the existing file at `path`, following symbolic links. Never
// blocks: a FIFO left at the path must not hang its reader. Files are
// written through PendingFile, never in place.
FileDescriptor openFile(const std::string& path, OpenFor use);

// Everything from the file's offset to its end.
std::string readAll(const FileDescriptor& file);

// The whole regular file at `path`, of at most `maxBytes`. Anything else
// fails without being read: a folder (EISDIR), a FIFO or a device
// (EINVAL), a longer file (EFBIG).
std::string readSmallFile(const std::string& path, std::size_t maxBytes);

// Writes every byte of `bytes`, going on after interruptions and short
// writes. The descriptor is not owned: standard output is written too.
void writeAll(int fd, std::string_view bytes);

// Whether anything at all is at `path`: a file of any kind, a folder, a
// symbolic link (a dangling one too).
bool somethingAt(const std::string& path);

// A file written beside `path` under a hidden name of its own, which takes
// the name `path` only once it is whole and on disk. Until then nothing at
// `path` changes; dropped before that, the temporary is removed.
class PendingFile {
public:
  // Creates the temporary in the folder of `path`, with `permissions`
  // (less the umask) unless it replaces a file whose own it keeps.
  PendingFile(std::string path, unsigned permissions);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  void write(std::string_view bytes);
  // Flushes the file to disk and renames it over `path`. A file there is
  // replaced whole and keeps its permissions; a symbolic link there is
  // replaced, never followed. The folder is flushed after the rename, so
  // the name too is on disk when this returns (where the folder's file
  // system can flush folders at all).
  void replace();
  // Flushes the file to disk and names it `path` only when nothing is
  // there: fails with EEXIST otherwise, leaving what is there untouched.
  // The folder is flushed as for replace().
  void create();

private:
  void flush();

  std::string path_;
  std::string temporary_;
  FileDescriptor file_;
  bool placed_ = false;
};

// `bytes` at `path` through a PendingFile, replacing what is there.
void replaceFile(const std::string& path, std::string_view bytes, unsigned permissions);
// `bytes` at `path` through a PendingFile, only when nothing is there.
void createFile(const std::string& path, std::string_view bytes, unsigned permissions);

// The folder that holds the running program's executable file.
std::string executableFolder();

}  // namespace brightmote::platform
