// The runner's code is in tests/support (bm_testsupport). Test programs
// that list this file among their sources get the header's alias only.
#include "tests/program/ChildProgram.h"
