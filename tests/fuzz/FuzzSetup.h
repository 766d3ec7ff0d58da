#pragma once
// The controller for the fuzz targets, as ControllerRig wires it: the
// recording desktop and window, no firewall step, a sleep that returns at
// once (a key pause must not slow the fuzzer), and the cursor file in the
// working directory, which the run script makes a scratch folder.
#include "tests/support/ControllerRig.h"

namespace brightmote::fuzz {

testsupport::RigOptions rigOptions();

// A broken promise of the code under test: names it on stderr and aborts,
// which libFuzzer reports as a crash with the input that caused it.
[[noreturn]] void fail(const char* what);

#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) ::brightmote::fuzz::fail(#condition); \
  } while (false)

}  // namespace brightmote::fuzz
