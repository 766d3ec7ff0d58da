// What the console makes of text from outside: control characters show as
// \xHH, everything else as it came.
#include "platform/Console.h"

#include <gtest/gtest.h>

#include <string>

namespace brightmote::platform {
namespace {

TEST(EscapeControls, ControlCharactersShowAsEscapesTheRestAsItCame) {
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Hello, world", "Hello, world"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"line ends and tab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"NUL and DEL", std::string("x\0y\x7f", 4), "x\\x00y\\x7f"},
      {"C1 controls in UTF-8", "\xc2\x80\xc2\x9b" "31m\xc2\x9f", "\\x80\\x9b31m\\x9f"},
      {"letters past ASCII", "w\xc3\xb6rld \xe2\x82\xac \xf0\x9f\x98\x80", "w\xc3\xb6rld \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"first character after C1", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
      {"a backslash stays", "C:\\x1b", "C:\\x1b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeControls(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace brightmote::platform
