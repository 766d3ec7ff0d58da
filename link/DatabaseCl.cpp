#include "link/DatabaseCl.h"

#include "link/NumberText.h"
#include "platform/File.h"
#include "platform/SystemError.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace brightmote {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Takes the errno value as a parameter, so the string building in here can't overwrite it before
// it is turned into text.
std::runtime_error fileError(const std::string& what, int error) {
  return std::runtime_error(what + " " + dataBase::FILE_NAME + ": " +
                            platform::SystemError::fromErrno(error).what());
}

// Runs `step`, giving a failed system call the store's wording.
template <class Step>
auto failingAs(const char* what, Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const platform::SystemError& error) {
    throw fileError(what, error.code());
  }
}

// CR LF, LF and CR each end a line; the terminators are not kept.
std::vector<std::string> splitLines(std::string_view content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\r' && content[i] != '\n') continue;
    lines.emplace_back(content.substr(start, i - start));
    // Steps over the LF of a CR LF pair, so that "a", CR LF, "b" gives two lines and not an empty
    // third one between them.
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a terminator still counts, while a terminator at the very end adds no
  // empty line. Empty content gives no lines at all.
  if (start < content.size()) lines.emplace_back(content.substr(start));
  return lines;
}

// Line 1 is the master's, line 2 the slave's; other roles have none.
std::optional<std::size_t> lineIndexOf(const std::string& role) {
  if (role == "master") return 0;
  if (role == "slave") return 1;
  return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number: optional sign, digits with an optional decimal
// point (at least one digit on either side), optional exponent. Nothing
// else: no spaces, no "inf" or "nan", no hexadecimal.
bool isDecimalNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "-" fail.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Anything left over fails the whole text: "12x" stops at index 2 of 3.
  return i == s.size();
}

// The grammar check comes before from_chars, which would itself accept "inf" and "nan" and would
// stop quietly at trailing text. `where` opens each message, so the user can find the line at
// fault.
double parseNumber(std::string_view piece, const std::string& where) {
  if (piece.empty()) {
    throw std::runtime_error(where + ": empty number (a space at the start or end, or two spaces in a row)");
  }
  if (!isDecimalNumber(piece)) {
    throw std::runtime_error(where + ": not a number: '" + std::string(piece) + "'");
  }
  // from_chars takes no leading '+'.
  std::string_view digits = piece.front() == '+' ? piece.substr(1) : piece;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A text such as "1e999" passes the grammar but doesn't fit a double.
  if (ec == std::errc::result_out_of_range) {
    throw std::runtime_error(where + ": number out of range: '" + std::string(piece) + "'");
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    throw std::runtime_error(where + ": not a number: '" + std::string(piece) + "'");
  }
  return value;
}

// Splits at each single space, so "1  2" gives the pieces "1", "" and "2", and the empty one
// throws. An empty line is one empty piece and throws too, so a returned vector holds at least one
// number.
std::vector<double> parseLine(std::string_view line, const std::string& where) {
  std::vector<double> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    const std::string_view piece =
        line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
    numbers.push_back(parseNumber(piece, where));
    if (space == std::string_view::npos) return numbers;
    start = space + 1;
  }
}

// Two decimals from the exact binary value, ties to even (1.005 is stored
// just below 1.005 and gives 1.0), shown as the shortest text.
std::string roundedText(double value) {
  char buffer[400];  // the fixed form of the largest double has 309 digits
  const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  double rounded = 0;
  // Reading the fixed text back drops its padding: "12.50" becomes the double 12.5 before it is
  // formatted again.
  std::from_chars(buffer, fixed.ptr, rounded);
  return numberText(rounded);
}

// Written beside its place and named only once whole and on disk, so that
// a write cut short leaves no half file to stop every later start; a file
// that appeared since the look is never replaced.
void createDefaultFile() {
  const std::string content =
      std::string(dataBase::DEFAULT_LINE) + std::string(kLineEnd) + dataBase::DEFAULT_LINE + std::string(kLineEnd);
  platform::PendingFile file =
      failingAs("Could not create", [] { return platform::PendingFile(dataBase::FILE_NAME, 0644); });
  failingAs("Could not write", [&] { file.write(content); });
  failingAs("Could not create", [&] { file.create(); });
}

}  // namespace

// A line that is short, malformed or without range throws out of the constructor, so no store is
// ever built without its scales.
dataBase::dataBase(std::string roleName) : name(std::move(roleName)) { updateCaldata(); }

std::vector<double> dataBase::getdatabasevalue() const {
  std::string line = DEFAULT_LINE;
  if (platform::somethingAt(FILE_NAME)) {
    const platform::FileDescriptor file =
        failingAs("Could not open", [] { return platform::openFile(FILE_NAME, platform::OpenFor::Reading); });
    const std::vector<std::string> lines =
        splitLines(failingAs("Could not read", [&] { return platform::readAll(file); }));
    if (const auto index = lineIndexOf(name)) {
      if (*index >= lines.size()) {
        throw std::runtime_error(std::string(FILE_NAME) + " has no line " + std::to_string(*index + 1) +
                                 " for the role " + name);
      }
      line = lines[*index];
    }
  } else {
    createDefaultFile();
  }
  const auto index = lineIndexOf(name);
  const std::string where = index ? std::string(FILE_NAME) + " line " + std::to_string(*index + 1) + " (" + name + ")"
                                  : "default calibration line";
  return parseLine(line, where);
}

void dataBase::updateCaldata() {
  dataB = getdatabasevalue();
  // Numbers after the sixth stay in dataB but play no part in the results.
  if (dataB.size() < 6) {
    throw std::runtime_error(std::string(FILE_NAME) + ": the line for the role " + name + " holds " +
                             std::to_string(dataB.size()) + " numbers, 6 are needed");
  }
  const std::vector<double>& d = dataB;
  // Each pair is the two ends of one axis: the offset is their midpoint and the range half their
  // difference. The default pair -150 150 gives offset 0 and range -150; the sign cancels in the
  // scale when all three pairs are in the same order.
  offsetX = (d[0] + d[1]) / 2;
  const double rangX = (d[0] - d[1]) / 2;
  offsetY = (d[2] + d[3]) / 2;
  const double rangY = (d[2] - d[3]) / 2;
  offsetZ = (d[4] + d[5]) / 2;
  const double rangZ = (d[4] - d[5]) / 2;
  const double rangAvg = ((rangX + rangY) + rangZ) / 3;

  // An axis with two equal ends has no range to scale by.
  const auto scale = [&](double rang, const char* axis) {
    if (rang == 0) {
      throw std::runtime_error(std::string("float division by zero: the ") + axis + " axis of the role " + name +
                               " in " + FILE_NAME + " has two equal ends");
    }
    // Brings the axes to a common range. With ranges -100, -150 and -150 the average is about
    // -133.3, so X is scaled by 1.33 and the other two by 0.89.
    return rangAvg / rang;
  };
  scalX = scale(rangX, "X");
  scalY = scale(rangY, "Y");
  scalZ = scale(rangZ, "Z");
}

void dataBase::updateDatabase(const std::vector<double>& lData) const {
  if (lData.size() < 6) {
    throw std::invalid_argument("updateDatabase needs six numbers, got " + std::to_string(lData.size()));
  }
  std::string newLine;
  for (std::size_t i = 0; i < 6; ++i) {
    // A non-finite value would write a line that no later start could read.
    if (!std::isfinite(lData[i])) {
      throw std::invalid_argument("updateDatabase: value " + std::to_string(i + 1) + " is not a finite number");
    }
    if (i > 0) newLine += ' ';
    newLine += roundedText(lData[i]);
  }

  std::vector<std::string> lines;
  {
    // Opened for writing too, though it is replaced: a file we may not
    // write is not rewritten.
    const platform::FileDescriptor file = failingAs("Could not open for rewriting", [] {
      return platform::openFile(FILE_NAME, platform::OpenFor::ReadingAndWriting);
    });
    lines = splitLines(failingAs("Could not read", [&] { return platform::readAll(file); }));
  }
  if (const auto index = lineIndexOf(name)) {
    if (*index >= lines.size()) {
      throw std::runtime_error(std::string(FILE_NAME) + " has no line " + std::to_string(*index + 1) +
                               " for the role " + name + " to rewrite");
    }
    lines[*index] = newLine;
  }
  std::string content;
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i) content += lines[i] + std::string(kLineEnd);

  // Replaced whole: a failed write leaves the earlier file as it was.
  failingAs("Could not rewrite", [&] { platform::replaceFile(FILE_NAME, content, 0644); });
}

}  // namespace brightmote
