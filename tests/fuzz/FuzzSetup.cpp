/*
 * Supplies rig options with a sleep that does nothing, and the abort behind a failed check.
 */
#include "tests/fuzz/FuzzSetup.h"

#include <cstdio>
#include <cstdlib>

namespace brightmote::fuzz {

testsupport::RigOptions rigOptions() { return {.sleep = [](double) {}}; }

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace brightmote::fuzz
