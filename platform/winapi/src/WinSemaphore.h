#pragma once
// A named counting semaphore shared by the processes of one user. A count of
// N is N slot files in the runtime folder; a holder keeps one slot under an
// exclusive flock. The kernel drops the lock when the holder's descriptor is
// closed, also when the holder dies, so a crashed instance never keeps a
// count taken.
//
// Every holder uses the count it was made with; the users of one name are
// expected to agree on it (the maximum count of a Windows semaphore is fixed
// by whoever creates it first).

#include "TQVString.h"
#include "WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class WinSemaphore
{
public:
    // The largest count accepted (one slot file each).
    static constexpr int32_t kMaxCount = 1024;

    // OpenSemaphoreA, else CreateSemaphoreA(NULL, count, count, name). Null,
    // with the last error set, for an empty name, a count outside
    // 1..kMaxCount or an unusable runtime folder.
    static std::unique_ptr<WinSemaphore> open(const TQVString& name, int32_t count);

    // CloseHandle: gives back every count this object still holds.
    ~WinSemaphore();

    WinSemaphore(const WinSemaphore&) = delete;
    WinSemaphore& operator=(const WinSemaphore&) = delete;

    // WaitForSingleObject(h, ms): takes one count. WAIT_OBJECT_0 when a count
    // was free within ms milliseconds (INFINITE: no limit), WAIT_TIMEOUT when
    // none was, WAIT_FAILED (last error set) when the slot files cannot be
    // used. A wait that does not take a count keeps no descriptor open.
    DWORD wait(DWORD ms);

    // ReleaseSemaphore(h, 1, NULL): gives back the count taken last. False
    // (last error EPERM) when this object holds none.
    bool release();

    // The slot file of a slot number (for the log and for tests).
    TQVString slotPath(int32_t slot) const;

private:
    WinSemaphore() = default;

    TQVString m_filePrefix;
    int32_t m_count = 0;
    // Descriptors of the slots this object holds, the newest last.
    std::vector<int> m_heldSlots;
};
