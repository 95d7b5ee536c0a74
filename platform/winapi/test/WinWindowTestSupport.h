#pragma once
// What the window message tests share: the Qt application of the test
// process (offscreen), a runtime folder of the test's own, waiting with the
// event loop running, and a second instance (winapi_window_peer) to talk to.

#include "WinGuiThread.h"
#include "WinapiTestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winapitest {

// The test process's application; made on first use and kept until the
// process ends (the window table outlives every test of the process).
inline QApplication& testApplication()
{
    static QApplication* app = [] {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "winapi_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop (and the sent queue) until `done` holds. The bound only
// keeps a broken test from hanging the suite; it is no time measurement.
inline bool pumpUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + devodirtest::WaitBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ServeSentMessages();
    }
    return true;
}

inline void pumpEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ServeSentMessages();
    }
}

// A runtime folder of the test's own ($XDG_RUNTIME_DIR), inherited by peers.
class RuntimeFolderScope
{
public:
    RuntimeFolderScope() : m_env("XDG_RUNTIME_DIR", m_folder.path()) {}
    const std::string& path() const { return m_folder.path(); }

private:
    TempFolder m_folder;
    ScopedEnv m_env;
};

// A second instance of the program; stopped (standard input closed) when
// the object goes.
class Peer
{
public:
    explicit Peer(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(WINAPI_WINDOW_PEER), arguments);
    }
    ~Peer() { stop(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line of the peer's output, serving messages meanwhile;
    // empty when the peer ended first.
    std::string nextLine()
    {
        pumpUntil([this] {
            if (m_process.canReadLine() || m_process.state() == QProcess::NotRunning)
                return true;
            m_process.waitForReadyRead(5);
            return m_process.canReadLine();
        });
        if (!m_process.canReadLine())
            return std::string();
        std::string line = m_process.readLine().toStdString();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }

    // Waits for "ready <pid>" (serve mode) and returns the pid.
    qint64 waitReady()
    {
        const std::string line = nextLine();
        EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
        return m_process.processId();
    }

    // Closes standard input and waits for the end; the exit code.
    int stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            // waitForFinished answers false once the event loop has seen the end.
            pumpUntil([this] { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(5); });
        }
        return m_process.exitCode();
    }

    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(int(std::chrono::milliseconds(devodirtest::WaitBound).count()));
    }

    bool finished()
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0);
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace winapitest
