#include "link/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>

namespace brightmote {

TEST(NumberText, ShortestTextWithADecimalDigit) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {512, "512.0"}, {1023.4, "1023.4"}, {-150, "-150.0"}, {0, "0.0"},     {-0.0, "-0.0"},
      {0.1, "0.1"},   {1.0 / 3, "0.3333333333333333"},       {1e20, "1e+20"}, {3.14, "3.14"},
      // Whole numbers stay positional up to an exponent of 15, small ones
      // down to -4, where the shortest form alone would switch earlier.
      {100000.0, "100000.0"}, {1e6, "1000000.0"}, {-200000.0, "-200000.0"}, {123456.7, "123456.7"},
      {1e15, "1000000000000000.0"}, {1234567890123456.8, "1234567890123456.8"}, {1e16, "1e+16"},
      {-2.5e16, "-2.5e+16"}, {0.0001, "0.0001"}, {-0.00012, "-0.00012"}, {1e-05, "1e-05"},
      {1.5e-05, "1.5e-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, ReadsBackAsTheSameDouble) {
  for (const double value : {0.1 + 0.2, 1e-310, 123456789.125, -2.5e-7, 1.7976931348623157e308,
                             9007199254740994.0, 9.999999999999998e15, 1.0000000000000002e-4, 3e5}) {
    const std::string text = numberText(value);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, value) << text;
  }
}

}  // namespace brightmote
