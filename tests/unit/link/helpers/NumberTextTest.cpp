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
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, ReadsBackAsTheSameDouble) {
  for (const double value : {0.1 + 0.2, 1e-310, 123456789.125, -2.5e-7, 1.7976931348623157e308}) {
    const std::string text = numberText(value);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, value) << text;
  }
}

}  // namespace brightmote
