#pragma once
// A fresh empty folder for one test, removed with everything in it at the
// end. With enter() the process works in it until the folder goes away
// (the program's own files, such as "database.txt", land in the working
// directory).
#include <filesystem>

namespace brightmote::testsupport {

class ScratchDir {
public:
  ScratchDir();
  // Made and entered at once, for a fixture whose later members already
  // write to the working directory.
  struct Entered {};
  explicit ScratchDir(Entered);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // Makes the folder the working directory until this object goes away.
  void enter();

private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace brightmote::testsupport
