#include "tests/unit/link/frames/FrameFixture.h"

#include <cmath>
#include <limits>

namespace brightmote {

using testsupport::dataFrame;
using testsupport::FrameReader;
using testsupport::textFields;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DeviceFrame withFields(std::initializer_list<std::pair<std::size_t, double>> fields) {
  DeviceFrame f = dataFrame();
  for (const auto& [index, value] : fields) f[index] = value;
  return f;
}

// A data frame carrying `block` (length byte first) under `counter`.
DeviceFrame textFrame(const std::vector<std::uint8_t>& block, double counter) {
  DeviceFrame f = dataFrame();
  const auto t = textFields(block);
  f[13] = t[0], f[14] = t[1], f[15] = t[2], f[16] = counter;
  return f;
}

}  // namespace

using FrameKinds = FrameReader;

TEST_F(FrameKinds, ToldByFieldsOneAndFiveExactly) {
  const struct {
    double f1, f5;
    bool data, probe, goodbye;
  } cases[] = {
      {0, 0, true, false, false},        {1, 1, true, false, false},        {-0.0, 1, true, false, false},
      {1.0, -0.0, true, false, false},   {0.5, 0, false, false, false},     {1.0000001, 0, false, false, false},
      {2, 0, false, false, false},       {kNaN, 0, false, false, false},    {1, kNaN, false, false, false},
      {2244, 728462, false, true, false}, {2244, 0, false, false, false},   {2244.0, 728462.5, false, false, false},
      {421, 42124, false, false, true},  {421, 728462, false, false, false},
  };
  for (const auto& c : cases) {
    const std::optional<DeviceFrame> f = withFields({{1, c.f1}, {5, c.f5}});
    EXPECT_EQ(setup->Values(f), c.data) << c.f1 << " " << c.f5;
    EXPECT_EQ(setup->connTest(f), c.probe) << c.f1 << " " << c.f5;
    EXPECT_EQ(setup->closeConn(f), c.goodbye) << c.f1 << " " << c.f5;
  }
  for (const bool kind : {setup->Values(std::nullopt), setup->connTest(std::nullopt), setup->closeConn(std::nullopt)}) {
    EXPECT_FALSE(kind);
  }
}

using StoringFrames = FrameReader;

TEST_F(StoringFrames, FieldsLandInTheController) {
  DeviceFrame f = dataFrame();
  f[12] = 101.9;
  setup->setValues(f);
  const brightmote::Setup& s = *setup;
  EXPECT_EQ(s.Gyro.En.load(), 1);
  EXPECT_EQ(s.Gyro.gyroX.load(), -f[2]);
  EXPECT_EQ(s.Gyro.gyroY.load(), -f[3]);
  EXPECT_EQ(s.Gyro.gyroZ.load(), f[4]);
  EXPECT_EQ(s.Centre.load(), f[5]);
  EXPECT_EQ(s.mouseLeft.load(), f[6]);
  EXPECT_EQ(s.mouseRight.load(), f[7]);
  EXPECT_EQ(s.padX.load(), f[8]);
  EXPECT_EQ(s.padY.load(), f[9]);
  EXPECT_EQ(s.mouseDbl.load(), f[10]);
  EXPECT_EQ(s.genA.load(), f[11]);
  EXPECT_EQ(s.genB, 101);
  EXPECT_EQ(s.itera, f[17]);
  EXPECT_EQ(s.keyboaard1, "");
  EXPECT_FALSE(s.keyboard.get().has_value());
}

TEST_F(StoringFrames, KeyCodeIsCutTowardZero) {
  const struct {
    double field;
    std::int64_t genB;
  } cases[] = {{101.9, 101}, {-0.5, 0}, {2.9, 2}, {-2.9, -2}, {-0.0, 0}, {9e15, 9'000'000'000'000'000}};
  for (const auto& c : cases) {
    setup->setValues(withFields({{12, c.field}}));
    EXPECT_EQ(setup->genB, c.genB) << c.field;
  }
}

TEST_F(StoringFrames, KeyCodeWithoutAnIntegerFailsTheFrameAfterFieldsOneToEleven) {
  for (const double code : {kNaN, std::numeric_limits<double>::infinity(), -1e300}) {
    setup->genB = 7;
    setup->itera = 0;
    EXPECT_THROW(setup->setValues(withFields({{12, code}, {6, 1}, {11, 2}, {17, 55}})), std::runtime_error);
    EXPECT_EQ(setup->mouseLeft.load(), 1);
    EXPECT_EQ(setup->genA.load(), 2);
    EXPECT_EQ(setup->genB, 7);
    EXPECT_EQ(setup->itera, 0);  // the rest of the frame is dropped
  }
}

TEST_F(StoringFrames, NewTextIsStoredAndPrintedOnce) {
  const DeviceFrame hi = textFrame({2, 'H', 'i'}, 1);
  EXPECT_NE(hi[13], 0);
  EXPECT_LT(std::abs(hi[13]), std::numeric_limits<double>::min());  // subnormal, still a part
  CaptureStdout();
  setup->setValues(hi);
  EXPECT_EQ(GetCapturedStdout(), "Hi\n");
  EXPECT_EQ(setup->keyboaard1, "Hi");
  EXPECT_EQ(setup->keyboard.get(), std::optional<std::string>("Hi"));
  EXPECT_EQ(setup->keyIterP, 1);

  CaptureStdout();
  setup->setValues(hi);  // the same counter again
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(setup->keyboaard1, "");
  EXPECT_EQ(setup->keyboard.get(), std::optional<std::string>("Hi"));
}

TEST_F(StoringFrames, EmptyTextUsesUpItsCounterAndChangesNothingShown) {
  setup->keyboard.set("before");
  CaptureStdout();
  setup->setValues(textFrame({0, 'x'}, 1));  // L = 0 with field 13 not zero
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(setup->keyboaard1, "");
  EXPECT_EQ(setup->keyboard.get(), std::optional<std::string>("before"));
  EXPECT_EQ(setup->keyIterP, 1);
}

using TextDecoding = FrameReader;

TEST_F(TextDecoding, BlocksAndLengths) {
  std::vector<std::uint8_t> full{23};
  for (int i = 0; i < 23; ++i) full.push_back(static_cast<std::uint8_t>('a' + i));
  std::vector<std::uint8_t> euro{3, 0xE2, 0x82, 0xAC};
  const struct {
    const char* what;
    std::array<double, 3> fields;
    std::string text;
  } cases[] = {
      {"two letters", textFields({2, 'H', 'i'}), "Hi"},
      {"23 bytes fill all three fields", textFields(full), "abcdefghijklmnopqrstuvw"},
      {"UTF-8", textFields(euro), "\xE2\x82\xAC"},
      {"a length past the block ends with the block", textFields({200, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}),
       "abcdefg"},
      {"a zero field is no part", {0.0, textFields({3, 'x', 'y', 'z'})[0], 0.0}, "xyz"},
      {"-0.0 is no part either", {-0.0, -0.0, textFields({1, 'q'})[0]}, "q"},
  };
  double counter = 0;
  for (const auto& c : cases) {
    ++counter;
    const auto [text, same] = setup->getKeyboard({c.fields[0], c.fields[1], c.fields[2], counter});
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(same, c.text) << c.what;
    EXPECT_EQ(setup->keyIterP, counter) << c.what;
  }
}

TEST_F(TextDecoding, OnlyTheNextCounterIsTaken) {
  const auto hi = textFields({2, 'H', 'i'});
  const auto take = [&](double counter) {
    return setup->getKeyboard({hi[0], hi[1], hi[2], counter}).first;
  };
  EXPECT_EQ(take(1), "Hi");
  EXPECT_EQ(take(3), "");  // skipped counters stay ignored...
  EXPECT_EQ(take(4), "");
  EXPECT_EQ(setup->keyIterP, 1);
  EXPECT_EQ(take(2), "Hi");  // ...until the next one comes
  EXPECT_EQ(take(kNaN), "");
  EXPECT_EQ(take(2.5), "");
  EXPECT_EQ(take(3), "Hi");

  // A device that starts again at 1 is ignored up to the next counter.
  setup->keyIterP = 5;
  for (double c = 1; c <= 5; ++c) EXPECT_EQ(take(c), "") << c;
  EXPECT_EQ(take(6), "Hi");

  // No part at all: nothing, whatever the counter.
  EXPECT_EQ(setup->getKeyboard({0.0, -0.0, 0.0, 7}).first, "");
  EXPECT_EQ(setup->keyIterP, 6);
}

TEST_F(TextDecoding, TextThatIsNotUtf8FailsAfterTakingTheCounter) {
  for (const auto& block : std::vector<std::vector<std::uint8_t>>{
           {1, 0xFF}, {2, 0xC0, 0xAF}, {1, 0xE2}, {3, 0xED, 0xA0, 0x80}, {4, 0xF4, 0x90, 0x80, 0x80}}) {
    const double counter = setup->keyIterP + 1;
    const auto t = textFields(block);
    EXPECT_THROW(setup->getKeyboard({t[0], t[1], t[2], counter}), std::runtime_error);
    EXPECT_EQ(setup->keyIterP, counter);
  }
}

using LostFrames = FrameReader;

TEST_F(LostFrames, CountedFromTheFrameCounter) {
  const struct {
    double itera;
    double missed, last;
  } steps[] = {
      {100, 99, 100},  // the first frame after start
      {101, 99, 101}, {101, 99, 101},  // a repeat loses nothing
      {105, 102, 105}, {0, 0, 105},    // 0 resets the count, keeps the last
      {109, 3, 109},   {-4, 0, 109},   {kNaN, 0, 109}, {110, 0, 110},
  };
  for (const auto& step : steps) {
    setup->itera = step.itera;
    setup->checkIter();
    EXPECT_EQ(setup->missedDATA, step.missed) << step.itera;
    EXPECT_EQ(setup->lastITER, step.last) << step.itera;
  }
}

}  // namespace brightmote
