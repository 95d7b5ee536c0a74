/*
 * Polls the connection's count of queued statements, handling window messages between two looks,
 * until it is zero or a steady-clock deadline passes.
 */
#include "StatementWait.h"

#include "IODQueryFrame.h"
#include "QVControlConnection.h"
#include "TApplication.h"

#include <thread>

bool AwaitStatementsSent(QVControlConnection& control, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The count is tested before the deadline, so an empty queue answers true even with a limit of
    // 0.
    while (control.queuedStatementCount() != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (QueryFrameSettings().processMessages)
            QueryFrameSettings().processMessages();
        else if (Application != nullptr)
            Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
