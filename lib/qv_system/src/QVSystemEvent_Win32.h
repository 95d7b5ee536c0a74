#pragma once
// The event the system factory makes. Events serve the threads of this
// process; a name is kept for the log and the exceptions only.

#include "BQVSystemEvent.h"
#include "WinEvent.h"
#include "WinTypes.h"

#include <memory>

class QVSystemEvent_Win32 : public BQVSystemEvent
{
public:
    QVSystemEvent_Win32(bool manualReset, int32_t defaultTimeout, const TQVString& name);
    ~QVSystemEvent_Win32() override;

    QVSystemEvent_Win32(const QVSystemEvent_Win32&) = delete;
    QVSystemEvent_Win32& operator=(const QVSystemEvent_Win32&) = delete;

    // Each throws QVSystemException ("Failed to set event" ..., the name as
    // info) when the event could not be made.
    void set() override;
    void reset() override;
    void pulse() override;
    bool wait(int32_t ms) override;
    bool isSet() override;

    // The milliseconds a wait(ms) waits for (INFINITE: without limit).
    DWORD timeoutFor(int32_t ms) const;

private:
    bool waitFor(DWORD ms);

    std::unique_ptr<WinEvent> m_handle;
};
