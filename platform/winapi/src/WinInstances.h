#pragma once
// The registry of running instances in the per-user runtime folder, through
// which the window walks see the windows of other instances. An instance
// that makes a window reachable from other instances keeps three kinds of
// files there:
//   devodir-wnd-<class>.<pid>       the window's socket (one per window)
//   devodir-instance-<pid>.lock     held with an exclusive flock while the
//                                   process lives; the kernel drops the lock
//                                   when the process ends, however it ends
//   devodir-instance-<pid>.state    when the instance was last activated
//                                   (CLOCK_BOOTTIME nanoseconds) and whether
//                                   it is minimised, replaced atomically
// Files of a process whose lock is free are stale: the listing removes them.

#include "TQVString.h"

#include <cstdint>
#include <sys/types.h>
#include <vector>

namespace instances {

struct PublishedWindow {
    TQVString className;
    pid_t processId = 0;
    TQVString socketPath;
    // When that instance was last activated; 0 when unknown.
    uint64_t activatedAt = 0;
    bool iconic = false;
};

// A window class name other instances can look for: 1 to 255 bytes, no "/"
// and no control character (it is part of a file name).
bool isValidClassName(const TQVString& className);

// The socket path of a window class of a process in a folder; empty when the
// path would not fit a socket address.
TQVString socketPath(const TQVString& folder, const TQVString& className, pid_t processId);

// The windows of the other living instances, from the runtime folder; files
// of ended processes are removed on the way. Empty when the folder cannot be
// used.
std::vector<PublishedWindow> listOtherInstanceWindows();

// Whether the process that published in `folder` still lives; when it has
// ended, its files are removed.
bool instanceAlive(const TQVString& folder, pid_t processId);

// Reads another instance's state file (0 / false when it has none).
void readInstanceState(const TQVString& folder, pid_t processId, uint64_t& activatedAt, bool& iconic);

// This process's own record: made when its first window becomes reachable,
// removed when its last one goes. The folder is fixed when it is made.
class OwnInstance
{
public:
    // Makes the lock and the state file in `folder` (when not made yet).
    // False, with the last error set and an ERROR line, when it cannot.
    static bool acquire(const TQVString& folder, uint64_t activatedAt, bool iconic);
    // Removes both files and gives the lock back.
    static void release();
    // Rewrites the state file (nothing when there is no record).
    static void publish(uint64_t activatedAt, bool iconic);
    // The folder of the record; empty when there is none.
    static TQVString folder();
};

// The current CLOCK_BOOTTIME in nanoseconds: one clock for every process.
uint64_t bootTimeNanoseconds();

} // namespace instances
