/*
 * Runs a unit of work and turns whatever it throws into a logged error and a result code. The
 * thread queries and commands go to the thread held in an atomic pointer, which run() replaces
 * with its argument. With no thread held, the queries answer false and stop or terminate requests
 * do nothing.
 */
#include "BQVRunnable.h"

#include "QVException.h"
#include "QVLog.h"
#include "WinTime.h"

#include <stdexcept>

int32_t BQVRunnable::run(IQVThread* thread)
{
    // Stored before doRun() so that work polling isStopRequested() asks the thread that is running
    // it.
    m_thread.store(thread);
    try {
        return doRun();
    } catch (const QVSystemException& e) {
        QV_LOG(QV_LOG_ERROR, "SystemException caught while performing doRun() " << e);
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "QVException caught while performing doRun() " << e);
    } catch (const std::runtime_error& e) {
        QV_LOG(QV_LOG_ERROR, "Runtime Error caught while performing doRun() " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Unknown Exception caught while performing doRun() ");
    }
    // Reached only after a caught exception; a doRun() that itself returns -1 looks the same to
    // the caller.
    return -1;
}

bool BQVRunnable::isRunning()
{
    IQVThread* thread = m_thread.load();
    return thread != nullptr ? thread->isRunning() : false;
}

bool BQVRunnable::isStopRequested()
{
    IQVThread* thread = m_thread.load();
    return thread != nullptr ? thread->isStopRequested() : false;
}

// Without a thread this blocks until the work is done, and its result is dropped.
void BQVRunnable::start()
{
    IQVThread* thread = m_thread.load();
    if (thread != nullptr)
        thread->start();
    else
        run(nullptr);
}

void BQVRunnable::requestStop()
{
    IQVThread* thread = m_thread.load();
    if (thread != nullptr)
        thread->requestStop();
}

bool BQVRunnable::wait(int64_t ms)
{
    IQVThread* thread = m_thread.load();
    if (thread != nullptr)
        return thread->wait(ms);
    // Without a thread the work has run already; the poll is kept for a
    // subclass whose isRunning() reports work of its own.
    while (isRunning())
        Sleep(100);
    return true;
}

void BQVRunnable::terminate()
{
    IQVThread* thread = m_thread.load();
    if (thread != nullptr)
        thread->terminate();
}
