// A file put in place by rename is only safe from a power cut once its
// folder is on disk too. No power cut can be staged here, so this program
// stands in for the C library's fsync (the platform code resolves it to
// this definition) and records what each call flushed, and when.
#include "platform/File.h"
#include "tests/support/ErrnoOf.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// One fsync call: what it flushed, and what `watched` held at that moment.
struct Flush {
  fs::path what;
  bool folder = false;
  std::string watchedContent;
};

class FsyncLog {
public:
  static FsyncLog& instance() {
    static FsyncLog log;
    return log;
  }

  void watch(fs::path watched, int folderErrno) {
    std::lock_guard lock(mutex_);
    watched_ = std::move(watched);
    folderErrno_ = folderErrno;
    flushes_.clear();
  }
  std::vector<Flush> flushes() {
    std::lock_guard lock(mutex_);
    return flushes_;
  }

  int onFsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    std::lock_guard lock(mutex_);
    if (watched_.empty()) return real(fd);
    struct stat info {};
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    std::error_code ignored;
    flushes_.push_back({fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored), folder,
                        contentOf(watched_)});
    if (folder && folderErrno_ != 0) {
      errno = folderErrno_;
      return -1;
    }
    return real(fd);
  }

private:
  std::mutex mutex_;
  fs::path watched_;
  int folderErrno_ = 0;
  std::vector<Flush> flushes_;
};

}  // namespace

extern "C" int fsync(int fd) { return FsyncLog::instance().onFsync(fd); }

namespace brightmote::platform {
namespace {

using testsupport::errnoOf;

struct Placement {
  const char* name;
  bool earlierFile;  // something to replace is there already
  bool relative;     // named from the working directory, as the program names its files
  std::function<void(const std::string& path)> place;
};
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

class FolderFlush : public ::testing::TestWithParam<Placement> {
protected:
  void SetUp() override {
    if (GetParam().earlierFile) std::ofstream(dir / "f.txt") << "old";
    if (GetParam().relative) dir.enter();
    path = GetParam().relative ? std::string("f.txt") : (dir / "f.txt").string();
  }
  void TearDown() override { FsyncLog::instance().watch({}, 0); }

  testsupport::ScratchDir dir;
  std::string path;
};

TEST_P(FolderFlush, FolderIsFlushedOnceTheNewNameIsInPlace) {
  FsyncLog::instance().watch(dir / "f.txt", 0);
  GetParam().place(path);

  const std::vector<Flush> flushes = FsyncLog::instance().flushes();
  ASSERT_EQ(flushes.size(), 2u) << "the file, then its folder";
  EXPECT_FALSE(flushes[0].folder);
  EXPECT_TRUE(flushes[1].folder);
  EXPECT_EQ(flushes[1].what, fs::canonical(dir.path()));
  EXPECT_EQ(flushes[1].watchedContent, "new") << "the folder was flushed before the rename";
  EXPECT_EQ(contentOf(dir / "f.txt"), "new");
}

TEST_P(FolderFlush, FolderThatCannotBeFlushedIsNoErrorButAFailedFlushIs) {
  FsyncLog::instance().watch(dir / "f.txt", EINVAL);
  EXPECT_EQ(errnoOf([&] { GetParam().place(path); }), 0);
  EXPECT_EQ(contentOf(dir / "f.txt"), "new");

  fs::remove(dir / "f.txt");
  FsyncLog::instance().watch(dir / "f.txt", EIO);
  EXPECT_EQ(errnoOf([&] { GetParam().place(path); }), EIO) << "an I/O error on the folder was reported as success";
}

INSTANTIATE_TEST_SUITE_P(
    Placements, FolderFlush,
    ::testing::Values(
        Placement{"ReplaceOverAFile", true, false, [](const std::string& p) { replaceFile(p, "new", 0644); }},
        Placement{"ReplaceIntoAnEmptyFolder", false, false, [](const std::string& p) { replaceFile(p, "new", 0644); }},
        Placement{"ReplaceInTheWorkingDirectory", true, true, [](const std::string& p) { replaceFile(p, "new", 0644); }},
        Placement{"CreateInTheWorkingDirectory", false, true, [](const std::string& p) { createFile(p, "new", 0644); }}),
    [](const ::testing::TestParamInfo<Placement>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace brightmote::platform
