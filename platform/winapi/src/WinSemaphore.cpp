/*
 * Builds a counting semaphore from file locks. open() only checks its arguments and forms the path
 * prefix; wait() opens the slot files 0 to count - 1, tries to lock one after the other and moves
 * the locked descriptor to m_heldSlots. release() and the destructor give counts back by closing
 * those descriptors. As flock cannot wait for whichever of several files comes free first, wait()
 * polls with growing pauses.
 */
#include "WinSemaphore.h"

#include "RuntimeFolder.h"
#include "WinError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Names may hold any text; file names keep letters, digits, "_" and "-" and
// write everything else as "%XX". Long names are cut and tagged with a hash
// of the whole name so that they stay distinct.
TQVString fileNameOf(const TQVString& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    TQVString escaped;
    for (const char c : name) {
        // Unsigned, as a negative char shifted right would index before kHex. A blank (0x20)
        // becomes "%20", the byte 0xC3 "%C3".
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[u >> 4];
            escaped += kHex[u & 0x0F];
        }
    }
    constexpr size_t kMaxLength = 160;
    // The tag adds 17 characters, so the result has at most 177, which leaves room for the prefix
    // and slot number in a file name of 255. A "~" in a name is escaped to "%7E", so a short name
    // cannot look like a cut one.
    if (escaped.size() > kMaxLength) {
        uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        char tag[24];
        std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(hash));
        escaped = TQVString(escaped.substr(0, kMaxLength)) + tag;
    }
    return escaped;
}

void closeAll(std::vector<int>& descriptors)
{
    for (const int fd : descriptors) {
        if (fd >= 0)
            ::close(fd);
    }
    descriptors.clear();
}

} // namespace

std::unique_ptr<WinSemaphore> WinSemaphore::open(const TQVString& name, int32_t count)
{
    if (name.empty() || count < 1 || count > kMaxCount) {
        SetLastErrorFromErrno(EINVAL);
        return nullptr;
    }
    const TQVString folder = GetRuntimeFolder();
    if (folder.empty())
        return nullptr;
    std::unique_ptr<WinSemaphore> semaphore(new WinSemaphore);
    semaphore->m_filePrefix = folder + "/devodir-sem-" + fileNameOf(name) + ".";
    semaphore->m_count = count;
    return semaphore;
}

WinSemaphore::~WinSemaphore()
{
    closeAll(m_heldSlots);
}

TQVString WinSemaphore::slotPath(int32_t slot) const
{
    return m_filePrefix + TQVString(slot);
}

DWORD WinSemaphore::wait(DWORD ms)
{
    using Clock = std::chrono::steady_clock;
    const bool unlimited = ms == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : ms);

    // The slot files stay open only for the length of this wait.
    std::vector<int> slots;
    for (int32_t slot = 0; slot < m_count; ++slot) {
        // flock belongs to the open file, not to the process. Opening anew for each wait makes
        // slots this object already holds count as taken, so a second wait() takes a second slot.
        // O_CLOEXEC keeps a started program from inheriting a lock and holding it on.
        const int fd = ::open(slotPath(slot).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            closeAll(slots);
            SetLastErrorFromErrno(error);
            return WAIT_FAILED;
        }
        slots.push_back(fd);
    }

    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        for (int& fd : slots) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_heldSlots.push_back(fd);
                // The held descriptor now belongs to m_heldSlots; -1 makes closeAll() pass over
                // it, as closing it would drop the lock.
                fd = -1;
                closeAll(slots);
                return WAIT_OBJECT_0;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int error = errno;
                closeAll(slots);
                SetLastErrorFromErrno(error);
                return WAIT_FAILED;
            }
        }
        // Checked after a full round over the slots, so wait(0) still tries each slot once.
        const Clock::time_point now = Clock::now();
        if (!unlimited && now >= deadline)
            break;
        const auto remaining = unlimited ? pause : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The pauses grow 1, 2, 4, 8, 16, 32 and then 50 ms, cut to the time left. Less than 1 ms
        // left is truncated to 0 and raised to 1, so the loop does not spin.
        std::this_thread::sleep_for(std::min(pause, std::max(remaining, std::chrono::milliseconds(1))));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    closeAll(slots);
    return WAIT_TIMEOUT;
}

bool WinSemaphore::release()
{
    if (m_heldSlots.empty()) {
        SetLastErrorFromErrno(EPERM);
        return false;
    }
    ::close(m_heldSlots.back());
    m_heldSlots.pop_back();
    return true;
}
