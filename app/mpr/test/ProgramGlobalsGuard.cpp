// Every test of the MPR's program runs under the guard that fails it when it
// finds or leaves the program's store or viewer table set.

#include "../../viewer/test/ProgramGlobalsGuard.h"

namespace {

::testing::Environment* const MprGlobalsGuard = viewertest::InstallProgramGlobalsGuard();

} // namespace
