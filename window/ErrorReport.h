#pragma once
// How an error that a callback or a start-up step can't handle is shown:
// one line on standard error, "Kind: message", with the error's own class
// name as its kind ("TclError", "SystemError", "runtime_error").
#include <exception>
#include <string>

namespace brightmote {

std::string errorKind(const std::exception& error);
// "Kind: message".
std::string describeError(const std::exception& error);
// Prints describeError on standard error.
void reportError(const std::exception& error);

}  // namespace brightmote
