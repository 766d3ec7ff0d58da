#include "window/ErrorReport.h"

#include "platform/Console.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace brightmote {

std::string errorKind(const std::exception& error) {
  // The reference is to a polymorphic type, so this names the class actually thrown.
  const char* mangled = typeid(error).name();
  int status = 0;
  // __cxa_demangle allocates the result with malloc, hence std::free; if it fails, the mangled
  // name is used.
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // The namespace says where the class lives, not what went wrong.
  const auto colon = name.rfind("::");
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

std::string describeError(const std::exception& error) {
  return errorKind(error) + ": " + error.what();
}

void reportError(const std::exception& error) { platform::eprintln(describeError(error)); }

}  // namespace brightmote
