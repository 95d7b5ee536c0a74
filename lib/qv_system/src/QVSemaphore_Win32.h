#pragma once
// The semaphore the system factory makes. An empty name is replaced on the
// first enter by one made of the current folder and the program's file name,
// so that the semaphore counts the running instances of one installation.
// A holder that dies gives its count back (the kernel drops its lock).

#include "BQVSemaphore.h"
#include "WinSemaphore.h"

#include <memory>

class QVSemaphore_Win32 : public BQVSemaphore
{
public:
    QVSemaphore_Win32(const TQVString& name, int32_t count);
    // Gives the count back when it was entered and closes the semaphore.
    ~QVSemaphore_Win32() override;

    QVSemaphore_Win32(const QVSemaphore_Win32&) = delete;
    QVSemaphore_Win32& operator=(const QVSemaphore_Win32&) = delete;

    bool enter(int32_t ms) override;

    bool isEntered() const { return m_entered; }

    // The name an empty name is replaced by: the current folder with its
    // trailing "/", then the program's file name, with every "\", "/", ":"
    // and "." turned into "_".
    static TQVString generateName();

private:
    std::unique_ptr<WinSemaphore> m_handle;
    bool m_entered = false;
};
