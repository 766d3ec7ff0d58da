#pragma once
// A controller for the fuzz targets: the recording desktop, no firewall
// step, a sleep that returns at once (a key pause must not slow the
// fuzzer), and the cursor file in the working directory, which the run
// script makes a scratch folder.
#include "link/SetupClass.h"
#include "tests/fakes/FakeDesktop.h"

#include <cstdlib>
#include <memory>

namespace brightmote::fuzz {

std::unique_ptr<Setup> makeSetup(fakes::FakeDesktop& desktop);

// A broken promise of the code under test: names it on stderr and aborts,
// which libFuzzer reports as a crash with the input that caused it.
[[noreturn]] void fail(const char* what);

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) ::fuzz::fail(#condition); \
  } while (false)

}  // namespace brightmote::fuzz
