#pragma once
// The child-program runner is shared by every whole-program test and lives
// in tests/support; this header keeps the name the program tests know.
#include "tests/support/ChildProgram.h"

namespace programtest {
using testsupport::ChildProgram;
}
