/*
 * Keeps a thread's run state in one event that is set while nothing runs; isRunning() and wait()
 * only consult it, and a stop request is just a flag for the work to poll.
 */
#include "BQVThread.h"

#include "OutputDebugString.h"
#include "QVException.h"
#include "QVSystemFactory_Win32.h"

#include <loki/Singleton.h>

BQVThread::BQVThread(BQVRunnable* runnable, bool ownsRunnable)
    : m_runnable(runnable), m_ownsRunnable(ownsRunnable)
{
    OutputDebugStringA("«» BQVThread called\n");
    // Manual reset matters: isSet() would consume an auto-reset signal, and the next isRunning()
    // would wrongly report true.
    m_finishedEvent = Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createSystemEvent(true, -1, "");
    // A thread never started thus counts as finished, so wait() returns at once.
    m_finishedEvent->set();
}

BQVThread::~BQVThread()
{
    OutputDebugStringA("«» ~BQVThread called\n");
    if (m_ownsRunnable && m_runnable != nullptr) {
        try {
            delete m_runnable;
        } catch (...) {
        }
        m_runnable = nullptr;
    }
    try {
        m_finishedEvent.reset();
    } catch (...) {
    }
}

bool BQVThread::isRunning()
{
    return !m_finishedEvent->isSet();
}

bool BQVThread::isStopRequested()
{
    return m_stopRequested.load();
}

void BQVThread::requestStop()
{
    m_stopRequested.store(true);
}

bool BQVThread::wait(int64_t ms)
{
    // -1 waits 4,294,967,294 ms on the event, which is no limit in practice;
    // any other value passes its low 32 bits.
    if (ms == -1)
        return m_finishedEvent->wait(-2);
    return m_finishedEvent->wait(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms))));
}
