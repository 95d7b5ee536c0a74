#pragma once
// What a test fixture's controller form and viewer windows are handed: the
// program's store and viewer table (the globals DataMan and ViewportGrid),
// for the tests whose readers still read those, or a store and table of the
// fixture's own in a context of its own, which sets no global. The viewer's
// and the MPR's tests take their own (ProgramGlobalsGuard.h holds them to it).

namespace viewertest {

enum class FixtureContext { ProgramGlobals, Own };

} // namespace viewertest
