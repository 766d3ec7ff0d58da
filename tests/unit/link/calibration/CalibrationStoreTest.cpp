#include "link/DatabaseCl.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

namespace brightmote {

namespace {

class CalibrationStore : public ::testing::Test {
protected:
  void SetUp() override { dir.enter(); }

  static void writeFile(const std::string& content) {
    std::ofstream out(dataBase::FILE_NAME, std::ios::binary);
    out << content;
  }
  static std::string readFile() {
    std::ifstream in(dataBase::FILE_NAME, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // The message of the error that construction fails with.
  static std::string constructionError(const std::string& role) {
    try {
      dataBase store(role);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "(no error)";
  }

  // Everything in the folder: a failed write must leave no temporary.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  testsupport::ScratchDir dir;
};

const std::vector<double> kDefault{-150, 150, -150, 150, -150, 150};
const char* const kDefaultFile = "-150 150 -150 150 -150 150\r\n-150 150 -150 150 -150 150\r\n";

}  // namespace

TEST_F(CalibrationStore, MissingFileIsCreatedWithTheDefaultLineTwice) {
  for (const char* role : {"master", "slave", "observer"}) {
    std::filesystem::remove(dataBase::FILE_NAME);
    const dataBase store(role);
    EXPECT_EQ(readFile(), kDefaultFile);
    EXPECT_EQ(readFile().size(), 56u);
    EXPECT_EQ(store.name, role);
    EXPECT_EQ(store.dataB, kDefault);
    for (const double offset : {store.offsetX, store.offsetY, store.offsetZ}) EXPECT_EQ(offset, 0.0);
    for (const double scale : {store.scalX, store.scalY, store.scalZ}) EXPECT_EQ(scale, 1.0);
  }
}

TEST_F(CalibrationStore, OffsetsAndScalesFromTheRoleLine) {
  writeFile("1 2 3 4 5 6\r\n150 -150 -150 150 -150 150\r\n");
  const dataBase master("master");
  EXPECT_EQ(master.offsetX, 1.5);
  EXPECT_EQ(master.offsetY, 3.5);
  EXPECT_EQ(master.offsetZ, 5.5);
  EXPECT_EQ(master.scalX, 1.0);
  EXPECT_EQ(master.scalZ, 1.0);

  const dataBase slave("slave");
  EXPECT_EQ(slave.offsetX, 0.0);
  EXPECT_EQ(slave.scalX, -50.0 / 150);
  EXPECT_EQ(slave.scalY, -50.0 / -150);
  EXPECT_EQ(slave.scalZ, -50.0 / -150);
}

TEST_F(CalibrationStore, EveryLineEndReadsAndLaterLinesAreIgnored) {
  for (const char* file : {"1 2 3 4 5 6\r\n7 8 9 10 11 12\r\nrubbish", "1 2 3 4 5 6\n7 8 9 10 11 12\n\n",
                           "1 2 3 4 5 6\r7 8 9 10 11 12", "1 2 3 4 5 6\r\n7 8 9 10 11 12"}) {
    writeFile(file);
    EXPECT_EQ(dataBase("master").dataB, (std::vector<double>{1, 2, 3, 4, 5, 6})) << file;
    EXPECT_EQ(dataBase("slave").dataB, (std::vector<double>{7, 8, 9, 10, 11, 12})) << file;
  }
}

TEST_F(CalibrationStore, NumberFormsAndExtraNumbers) {
  writeFile("-1.5e2 +150 .5 2. -0 7E-1 99\r\n");
  const dataBase store("master");
  EXPECT_EQ(store.dataB, (std::vector<double>{-150, 150, 0.5, 2, -0.0, 0.7, 99}));
  EXPECT_EQ(store.offsetX, 0.0);
  EXPECT_EQ(store.scalX, ((-150.0 + -0.75) + -0.35) / 3 / -150.0);
}

TEST_F(CalibrationStore, UnknownRoleGetsDefaultsButTheFileIsStillRead) {
  writeFile("1 2 3 4 5 6\r\n");
  EXPECT_EQ(dataBase("observer").dataB, kDefault);
  std::filesystem::remove(dataBase::FILE_NAME);
  std::filesystem::create_directory(dataBase::FILE_NAME);
  EXPECT_NE(constructionError("observer").find("Is a directory"), std::string::npos);
}

TEST_F(CalibrationStore, BrokenFilesFailConstructionNamingTheCause) {
  const struct {
    const char* file;
    const char* role;
    const char* cause;
  } cases[] = {
      {"1 2 3 4 5 6\r\n", "slave", "has no line 2 for the role slave"},
      {"", "master", "has no line 1 for the role master"},
      {"1 2 3 4 5 6 \r\n", "master", "empty number"},
      {"1 2  3 4 5 6\r\n", "master", "empty number"},
      {" 1 2 3 4 5 6\r\n", "master", "empty number"},
      {"\r\n1 2 3 4 5 6\r\n", "master", "empty number"},
      {"one 2 3 4 5 6\r\n", "master", "not a number: 'one'"},
      {"1 2 3 4 5 0x6\r\n", "master", "not a number: '0x6'"},
      {"1 2 3 4 5 inf\r\n", "master", "not a number: 'inf'"},
      {"1 2 3 4 5 6\t\r\n", "master", "not a number: '6\t'"},
      {"1 2 3 4 5 1e999\r\n", "master", "out of range"},
      {"1 2 3 4 5\r\n", "master", "holds 5 numbers, 6 are needed"},
      {"5 5 3 4 5 6\r\n", "master", "the X axis of the role master"},
      {"1 2 3 4 6 6\r\n", "master", "the Z axis of the role master"},
      {"1 2 3 4 5 6\r\n1 2 -7 -7 5 6\r\n", "slave", "the Y axis of the role slave"},
  };
  for (const auto& c : cases) {
    writeFile(c.file);
    EXPECT_NE(constructionError(c.role).find(c.cause), std::string::npos)
        << "file: " << c.file << "\nerror: " << constructionError(c.role);
  }
}

TEST_F(CalibrationStore, FileThatCannotBeCreatedOrReadFails) {
  std::filesystem::create_directory(dataBase::FILE_NAME);
  EXPECT_NE(constructionError("master").find("Could not read database.txt: [Errno 21]"), std::string::npos);

  // A working directory that no longer exists can't take the new file.
  testsupport::ScratchDir gone;
  gone.enter();
  std::filesystem::remove(gone.path());
  EXPECT_NE(constructionError("master").find("Could not create database.txt: [Errno 2]"), std::string::npos);
}

TEST_F(CalibrationStore, UpdateRoundsToTwoDecimalsAndKeepsTheOtherLine) {
  writeFile("1 2 3 4 5 6\r\n7 8 9 10 11 12\r\nthird\r\n");
  const dataBase master("master");
  master.updateDatabase({1.005, 2.0, 3.14159, -150.0, 150.0, 0.0, 42});
  EXPECT_EQ(readFile(), "1.0 2.0 3.14 -150.0 150.0 0.0\r\n7 8 9 10 11 12\r\n");
  EXPECT_EQ(master.dataB, (std::vector<double>{1, 2, 3, 4, 5, 6}));  // fields keep the construction's values

  const dataBase slave("slave");
  slave.updateDatabase({0.125, 0.375, 2.675, -0.0, 1e-9, 123456.789});
  EXPECT_EQ(readFile(), "1.0 2.0 3.14 -150.0 150.0 0.0\r\n0.12 0.38 2.67 -0.0 0.0 123456.79\r\n");
  EXPECT_EQ(dataBase("slave").dataB, (std::vector<double>{0.12, 0.38, 2.67, -0.0, 0.0, 123456.79}));
}

TEST_F(CalibrationStore, UpdateOfAnUnknownRoleOnlyDropsLaterLines) {
  writeFile("1 2 3 4 5 6\n7 8 9 10 11 12\nthird\n");
  dataBase("observer").updateDatabase({1, 1, 1, 1, 1, 1});
  EXPECT_EQ(readFile(), "1 2 3 4 5 6\r\n7 8 9 10 11 12\r\n");
}

TEST_F(CalibrationStore, UpdateFailuresLeaveTheFileAsItWas) {
  const auto expectError = [](const dataBase& store, const std::vector<double>& values, const char* cause) {
    try {
      store.updateDatabase(values);
      ADD_FAILURE() << "no error, wanted: " << cause;
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(cause), std::string::npos) << error.what();
    }
  };
  writeFile("1 2 3 4 5 6\r\n1 2 3 4 5 6\r\n");
  const dataBase master("master");
  const dataBase slave("slave");

  // A file cut to one line has no slave line to rewrite.
  writeFile("1 2 3 4 5 6\r\n");
  expectError(slave, {1, 2, 3, 4, 5, 6}, "has no line 2 for the role slave");
  expectError(master, {1, 2, 3, 4, 5}, "six numbers");
  expectError(master, {1, 2, 3, 4, 5, std::numeric_limits<double>::infinity()}, "not a finite number");
  EXPECT_EQ(readFile(), "1 2 3 4 5 6\r\n");

  // Its master line can be rewritten; no second line is made up.
  master.updateDatabase({6, 5, 4, 3, 2, 1});
  EXPECT_EQ(readFile(), "6.0 5.0 4.0 3.0 2.0 1.0\r\n");

  std::filesystem::remove(dataBase::FILE_NAME);
  expectError(master, {1, 2, 3, 4, 5, 6}, "Could not open for rewriting database.txt: [Errno 2]");
  EXPECT_FALSE(std::filesystem::exists(dataBase::FILE_NAME));
}

TEST_F(CalibrationStore, FailedWritesLeaveNoBrokenFileForTheNextStart) {
  // The first creation, on a disk that takes 20 bytes only: no file is
  // left, so the next start creates it whole.
  EXPECT_EQ(testsupport::withFileSizeLimit(20,
                                           [] {
                                             dataBase store("master");
                                             return std::string("created");
                                           }),
            "error: Could not write database.txt: [Errno 27] File too large");
  EXPECT_EQ(names(), std::set<std::string>{});
  EXPECT_EQ(dataBase("master").dataB, kDefault);
  EXPECT_EQ(readFile(), kDefaultFile);

  // A rewrite that fails keeps the earlier file whole.
  EXPECT_EQ(testsupport::withFileSizeLimit(30,
                                           [] {
                                             dataBase("master").updateDatabase({1, 2, 3, 4, 5, 6});
                                             return std::string("rewritten");
                                           }),
            "error: Could not rewrite database.txt: [Errno 27] File too large");
  EXPECT_EQ(readFile(), kDefaultFile);
  EXPECT_EQ(names(), std::set<std::string>{dataBase::FILE_NAME});
}

TEST_F(CalibrationStore, ALinkPlantedAtTheFileIsNeverWrittenThrough) {
  // Leading nowhere: the store makes no file at its end, and says why it
  // can't go on.
  std::filesystem::create_symlink(dir / "planted", dataBase::FILE_NAME);
  EXPECT_NE(constructionError("master").find("Could not open database.txt: [Errno 2]"), std::string::npos)
      << constructionError("master");
  EXPECT_FALSE(std::filesystem::exists(dir / "planted"));

  // Leading to a file: read through, but a rewrite replaces the link.
  std::filesystem::remove(dataBase::FILE_NAME);
  std::ofstream(dir / "planted", std::ios::binary) << "1 2 3 4 5 6\r\n7 8 9 10 11 12\r\n";
  std::filesystem::create_symlink(dir / "planted", dataBase::FILE_NAME);
  const dataBase master("master");
  EXPECT_EQ(master.dataB, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  master.updateDatabase({6, 5, 4, 3, 2, 1});
  EXPECT_FALSE(std::filesystem::is_symlink(dataBase::FILE_NAME));
  EXPECT_EQ(readFile(), "6.0 5.0 4.0 3.0 2.0 1.0\r\n7 8 9 10 11 12\r\n");
  std::ifstream planted(dir / "planted", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(planted), {}), "1 2 3 4 5 6\r\n7 8 9 10 11 12\r\n");
}

}  // namespace brightmote
