#include "platform/File.h"
#include "tests/support/ErrnoOf.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace brightmote::platform {

using testsupport::errnoOf;

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void put(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

fs::perms permissionsOf(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

class Files : public ::testing::Test {
protected:
  std::string at(const std::string& name) const { return (dir / name).string(); }
  // Everything in the folder: a failed write must leave no temporary.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) found.insert(entry.path().filename().string());
    return found;
  }

  testsupport::ScratchDir dir;
};

}  // namespace

TEST_F(Files, DescriptorIsClosedOnceByItsLastOwner) {
  put(dir / "a", "a");
  int fd = -1;
  {
    FileDescriptor first = openFile(at("a"), OpenFor::Reading);
    fd = first.get();
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), fd);
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "still open after its owner went";

  // Closed by hand, the owner leaves alone the descriptor that reuses the
  // number.
  std::optional<FileDescriptor> reused;
  {
    FileDescriptor closed = openFile(at("a"), OpenFor::Reading);
    closed.close();
    EXPECT_FALSE(closed);
    reused = openFile(at("a"), OpenFor::Reading);
  }
  EXPECT_NE(::fcntl(reused->get(), F_GETFD), -1);
}

TEST_F(Files, ReadSmallFileTakesOnlyARegularFileWithinTheCap) {
  put(dir / "three", "abc");
  put(dir / "empty", "");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "three", dir / "link");
  const struct {
    const char* name;
    std::size_t cap;
    int error;
    const char* content;
  } cases[] = {
      {"three", 3, 0, "abc"},   {"link", 3, 0, "abc"},  {"empty", 0, 0, ""},   {"three", 2, EFBIG, ""},
      {"folder", 100, EISDIR, ""}, {"fifo", 100, EINVAL, ""}, {"missing", 100, ENOENT, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content;
    EXPECT_EQ(errnoOf([&] { content = readSmallFile(at(c.name), c.cap); }), c.error);
    EXPECT_EQ(content, c.content);
  }
}

TEST_F(Files, OpeningToReadNeverWaitsForAWriter) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  for (const OpenFor use : {OpenFor::Reading, OpenFor::ReadingAndWriting}) {
    const FileDescriptor file = openFile(at("fifo"), use);
    EXPECT_TRUE(file);
  }
  EXPECT_EQ(readAll(openFile(at("fifo"), OpenFor::Reading)), "");
}

namespace {

// Carries `bytes` through a pipe, written on this thread and read on
// another, or the other way round; only this thread takes SIGALRM.
std::string throughPipe(const std::string& bytes, bool readHere) {
  int ends[2];
  if (::pipe(ends) != 0) return "pipe failed";
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  std::string received;
  const auto read = [&] { received = readAll(readEnd); };
  const auto write = [&] {
    // Written in pieces with pauses when the reader is the one to
    // interrupt: it then waits for data, where the signal finds it.
    const std::size_t piece = readHere ? 1 << 16 : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      writeAll(writeEnd.get(), std::string_view(bytes).substr(at, piece));
      if (readHere) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writeEnd.close();
  };
  std::thread other([&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    readHere ? write() : read();
  });
  readHere ? read() : write();
  other.join();
  return received;
}

}  // namespace

TEST_F(Files, ReadAllAndWriteAllCarryEveryByteThroughInterruptions) {
  // More than a pipe holds, with a timer signal that has no SA_RESTART
  // interrupting the reads or the writes all along.
  std::string bytes(4 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4099);
  struct sigaction tick {};
  tick.sa_handler = [](int) {};
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &tick, &previous), 0);
  const itimerval every{{0, 200}, {0, 200}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &every, nullptr), 0);
  std::string received[2];
  for (const bool readHere : {false, true}) {
    received[readHere] = throughPipe(bytes, readHere);
  }
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  for (const std::string& got : received) {
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
  }

  // A descriptor that can't be written is an error, not a silent loss.
  put(dir / "a", "a");
  EXPECT_EQ(errnoOf([&] { writeAll(openFile(at("a"), OpenFor::Reading).get(), "x"); }), EBADF);
}

TEST_F(Files, SomethingAtCountsAnythingEvenADanglingLink) {
  put(dir / "file", "");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  for (const char* name : {"file", "folder", "dangling"}) EXPECT_TRUE(somethingAt(at(name))) << name;
  EXPECT_FALSE(somethingAt(at("nowhere")));
}

TEST_F(Files, ReplaceFilePutsTheNewContentInPlaceWhole) {
  // New, with the permissions asked for (less the umask).
  const mode_t mask = ::umask(022);
  replaceFile(at("f"), "first", 0640);
  EXPECT_EQ(contentOf(dir / "f"), "first");
  EXPECT_EQ(permissionsOf(dir / "f"), fs::perms(0640));

  // Over a longer file, which keeps its own permissions.
  put(dir / "f", std::string(100000, 'x'));
  fs::permissions(dir / "f", fs::perms(0600));
  replaceFile(at("f"), "second", 0644);
  EXPECT_EQ(contentOf(dir / "f"), "second");
  EXPECT_EQ(permissionsOf(dir / "f"), fs::perms(0600));
  ::umask(mask);
  EXPECT_EQ(names(), (std::set<std::string>{"f"}));
}

TEST_F(Files, ReplaceFileReplacesALinkInsteadOfWritingThroughIt) {
  put(dir / "target", "target's own");
  fs::create_symlink(dir / "target", dir / "link");
  replaceFile(at("link"), "new", 0644);
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(contentOf(dir / "link"), "new");
  EXPECT_EQ(contentOf(dir / "target"), "target's own");
}

TEST_F(Files, NothingAtThePathChangesUntilThePendingFileIsPlaced) {
  put(dir / "f", "old");
  {
    PendingFile file(at("f"), 0644);
    file.write("new");
    EXPECT_EQ(contentOf(dir / "f"), "old");
    EXPECT_EQ(names().size(), 2u);
    // Dropped unplaced: its temporary goes with it.
  }
  EXPECT_EQ(names(), (std::set<std::string>{"f"}));
  PendingFile file(at("f"), 0644);
  file.write("new");
  file.replace();
  EXPECT_EQ(contentOf(dir / "f"), "new");
  EXPECT_EQ(names(), (std::set<std::string>{"f"}));
}

TEST_F(Files, FailedWritesLeaveTheEarlierFileAndNoTemporary) {
  put(dir / "f", "the earlier file, whole");
  fs::create_directory(dir / "folder");
  const std::string big(5000, 'n');
  const auto outcome = [&](const std::function<void()>& write) {
    return testsupport::withFileSizeLimit(1000, [&] {
      write();
      return std::string("written");
    });
  };
  const struct {
    const char* what;
    std::function<void()> write;
    const char* error;
  } cases[] = {
      {"replace, file too large", [&] { replaceFile(at("f"), big, 0644); }, "error: [Errno 27] File too large"},
      {"create, file too large", [&] { createFile(at("new"), big, 0644); }, "error: [Errno 27] File too large"},
      {"replace a folder", [&] { replaceFile(at("folder"), "x", 0644); }, "error: [Errno 21] Is a directory"},
      {"in a missing folder", [&] { replaceFile(at("missing/f"), "x", 0644); },
       "error: [Errno 2] No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.write), c.error) << c.what;
    EXPECT_EQ(contentOf(dir / "f"), "the earlier file, whole") << c.what;
    EXPECT_EQ(names(), (std::set<std::string>{"f", "folder"})) << c.what;
  }
}

TEST_F(Files, CreateFileNeverReplacesWhatIsThere) {
  createFile(at("new"), "fresh", 0644);
  EXPECT_EQ(contentOf(dir / "new"), "fresh");

  put(dir / "file", "someone else's");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  for (const char* name : {"new", "file", "folder", "dangling"}) {
    EXPECT_EQ(errnoOf([&] { createFile(at(name), "mine", 0644); }), EEXIST) << name;
  }
  EXPECT_EQ(contentOf(dir / "new"), "fresh");
  EXPECT_EQ(contentOf(dir / "file"), "someone else's");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_FALSE(somethingAt(at("nowhere")));
  EXPECT_EQ(names(), (std::set<std::string>{"new", "file", "folder", "dangling"}));
}

TEST_F(Files, ExecutableFolderIsWhereThisProgramLies) {
  const char* build = std::getenv("BRIGHTMOTE_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(fs::path(executableFolder()), fs::canonical(fs::path(build) / "tests"));
}

}  // namespace brightmote::platform
