#pragma once
// Starts the RIS link on a connect thread of its own.

#include "ImagingEntries.h"

#include <memory>

class TCorbaConnectThread;

// Nothing while initCorba is empty. The thread asked to stop at the last
// start is joined, the running one asked to stop (kept in `stopping` until
// the next start), the link library shut down (a failure logged) and a new
// connect thread started in `current`.
void StartCorbaLink(const TImagingEntries& entries, std::unique_ptr<TCorbaConnectThread>& current,
                    std::unique_ptr<TCorbaConnectThread>& stopping);
