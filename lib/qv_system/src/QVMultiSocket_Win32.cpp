/*
 * Waits with poll() until a member socket can be read and returns the readable members in the
 * set's order. The members' descriptors are gathered without duplicates, polled against one
 * deadline, and the results are matched back to the members by descriptor. Running out of time
 * gives an empty list; a set that cannot be waited on, or a failed wait, sets the last error and
 * throws QVSystemException.
 */
#include "QVMultiSocket_Win32.h"

#include "QVLastError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

std::list<IQVSocket*> QVMultiSocket_Win32::select(int32_t milliseconds)
{
    std::vector<pollfd> entries;
    for (QVSocket_Win32* member : m_members) {
        const int handle = member->getSocketHandle();
        if (entries.size() >= MaxHandles)
            break;
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [handle](const pollfd& entry) { return entry.fd == handle; });
        if (!listed)
            entries.push_back(pollfd{handle, POLLIN, 0});
    }

    // An empty set or a member without a socket would wait forever.
    const bool noSocket = entries.empty() || std::any_of(entries.begin(), entries.end(),
                                                         [](const pollfd& entry) { return entry.fd < 0; });
    if (noSocket) {
        SetLastError(static_cast<uint32_t>(entries.empty() ? EINVAL : EBADF));
        throw QVSystemException("Select call failed", __FILE__, __LINE__);
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    int rc = 0;
    for (;;) {
        int timeout = -1;
        // Zero or a negative value waits without limit. With 500, a signal after 200 ms restarts
        // the wait with about 300 left, because the deadline stays fixed.
        if (milliseconds > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        rc = ::poll(entries.data(), entries.size(), timeout);
        if (rc >= 0 || errno != EINTR)
            break;
    }
    // A descriptor that is no socket at all fails the wait, as select() does.
    const bool invalid = std::any_of(entries.begin(), entries.end(),
                                     [](const pollfd& entry) { return (entry.revents & POLLNVAL) != 0; });
    if (rc < 0 || invalid) {
        SetLastError(static_cast<uint32_t>(rc < 0 ? errno : EBADF));
        throw QVSystemException("Select call failed", __FILE__, __LINE__);
    }

    std::list<IQVSocket*> ready;
    for (QVSocket_Win32* member : m_members) {
        const int handle = member->getSocketHandle();
        // Matching by descriptor reports members that share one together. Hang-up and error count
        // as readable too, so the next read on that socket can learn of them.
        const bool readable = std::any_of(entries.begin(), entries.end(), [handle](const pollfd& entry) {
            return entry.fd == handle && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        });
        if (readable)
            ready.push_back(member);
    }
    return ready;
}
