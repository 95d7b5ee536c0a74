#pragma once
// The geometry-only pass over a reconstructed series of the engine's (mprf)
// store: every image not yet computed gets its dataset and geometry from the
// engine by the series' kind. An image already in memory keeps what its own
// pass gave it.

#include <cstdint>

// reportEachFailure: an exception of one image goes to the debugger output
// as "Exception while reconstrukting" and the pass goes on; otherwise it
// ends the pass and reaches the caller.
void RunMprGeometryPass(int32_t series, bool reportEachFailure);
