#include "tests/fuzz/FuzzSetup.h"

#include <cstdio>

namespace brightmote::fuzz {

std::unique_ptr<Setup> makeSetup(fakes::FakeDesktop& desktop) {
  SetupDeps deps;
  deps.desktop = &desktop;
  deps.cursorPath = "red_dot.cur";
  deps.sleep = [](double) {};
  return std::make_unique<Setup>(std::move(deps), /*CMD=*/false);
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace brightmote::fuzz
