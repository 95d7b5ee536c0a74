/*
 * Controls a service from outside through systemctl, and runs the body of the same service inside
 * its own process. Start, stop, state and dependency requests go through one helper that turns a
 * failed systemctl call into an exception. In the service process, runAsService reports the states
 * around the application's run(), while a second thread waits for a stop signal and calls
 * control(). The two threads meet in the reported state, so the signal thread is joined before the
 * final state is settled. A console run takes neither path and reports no state.
 */
#include "Service_Win32.h"

#include "IServiceApplication.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "QVSystemTool_Win32.h"
#include "ServiceErrors.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Check points of pending states count up across the process.
std::atomic<int32_t> CheckPointCounter{0};

const int32_t StopWaitLimitMs = 30000;

const char* stateName(int32_t state)
{
    switch (state) {
    case IService::StateRunning:
        return "running";
    case IService::StateStopped:
        return "stopped";
    case IService::StateStartPending:
        return "start pending";
    case IService::StateStopPending:
        return "stop pending";
    default:
        return "unknown";
    }
}

} // namespace

Service_Win32::Service_Win32(IServiceApplication* application, SystemctlRunner systemctl)
    : m_application(application), m_systemctl(std::move(systemctl))
{
    if (m_application != nullptr)
        m_application->setService(this);
}

void Service_Win32::runInConsole(int argc, char** argv)
{
    std::vector<TQVString> words;
    // A null argv gives no words, and a null entry becomes an empty word so that the later ones
    // keep their positions.
    for (int i = 0; i < argc && argv != nullptr; ++i)
        words.emplace_back(argv[i] != nullptr ? argv[i] : "");
    m_application->setArguments(words);
    m_application->run();
    m_application->stop();
}

std::string Service_Win32::systemctl(const std::vector<std::string>& arguments)
{
    std::string output;
    const int rc = m_systemctl(arguments, output);
    if (rc != 0) {
        const TQVString reason = SystemctlFailureText(rc, output);
        // A positive code means systemctl ran and refused, so the last error becomes EPERM; a
        // negative one keeps the error that the runner stored.
        if (rc > 0)
            SetLastError(static_cast<uint32_t>(EPERM));
        throw QVSystemException(reason, ServiceUnitName(getName()), __FILE__, __LINE__);
    }
    return output;
}

void Service_Win32::start()
{
    systemctl({"start", ServiceUnitName(getName())});
}

void Service_Win32::stop()
{
    const int32_t state = getState();
    if (state == StateStopped)
        return;
    // A stop already under way is waited for first. The request below follows in either case, and
    // its own wait decides whether stop() succeeds.
    if (state == StateStopPending)
        waitForStopped();
    // systemctl stops the units that require this one first.
    systemctl({"stop", ServiceUnitName(getName())});
    if (!waitForStopped())
        raiseLastError(ETIMEDOUT, __FILE__, __LINE__);
}

bool Service_Win32::waitForStopped()
{
    // The pause is a tenth of the wait hint, held between 1000 and 10000: the initial hint of 30
    // gives 3 and is raised to 1000, while 50000 gives 5000.
    const int32_t step = std::clamp<int32_t>(m_waitHint / 10, 1000, 10000);
    int32_t waited = 0;
    for (;;) {
        if (getState() == StateStopped)
            return true;
        // Only the pauses are counted, not the time systemctl takes. With a step of 1000 the loop
        // gives up when waited reaches 31000, after 32 reads of the state.
        if (waited > StopWaitLimitMs)
            return false;
        QVSystemToolHolder::Instance().sleep(step);
        waited += step;
    }
}

int32_t Service_Win32::getState()
{
    const std::string output =
        systemctl({"show", "-p", "LoadState", "-p", "ActiveState", ServiceUnitName(getName())});
    std::istringstream lines(output);
    std::string line;
    std::string loadState;
    std::string activeState;
    while (std::getline(lines, line)) {
        if (line.rfind("LoadState=", 0) == 0)
            loadState = line.substr(10);
        else if (line.rfind("ActiveState=", 0) == 0)
            activeState = line.substr(12);
    }
    // systemctl show also succeeds for a unit that does not exist, so the load state has to be
    // checked before an "inactive" is taken for a stopped service.
    if (loadState == "not-found")
        raiseLastError(ENOENT, __FILE__, __LINE__);
    if (activeState == "active")
        return StateRunning;
    if (activeState == "inactive" || activeState == "failed")
        return StateStopped;
    if (activeState == "activating")
        return StateStartPending;
    if (activeState == "deactivating")
        return StateStopPending;
    // Other active states, such as "reloading", match none of the constants and give 0.
    return 0;
}

IServiceApplication* Service_Win32::getApplication()
{
    return m_application;
}

// Reads the unit file that systemd names as the source of the unit. Requires= lines add up, and
// the names on a line are split at white space; this keeps full names whole because
// ServiceUnitName writes a space as "\x20".
std::vector<TQVString> Service_Win32::getDependencies()
{
    std::string path = systemctl({"show", "-p", "FragmentPath", "--value", ServiceUnitName(getName())});
    path = path.substr(0, path.find('\n'));
    std::ifstream unit(path);
    if (path.empty() || !unit.is_open())
        raiseLastError(ENOENT, __FILE__, __LINE__);
    std::vector<TQVString> dependencies;
    std::string line;
    while (std::getline(unit, line)) {
        if (line.rfind("Requires=", 0) != 0)
            continue;
        std::istringstream names(line.substr(9));
        std::string name;
        while (names >> name)
            dependencies.push_back(ServiceNameOfUnit(name));
    }
    return dependencies;
}

TQVString Service_Win32::getName()
{
    return m_application->getName();
}

TQVString Service_Win32::getNamePrefix()
{
    return m_application->getNamePrefix();
}

bool Service_Win32::isRunningAsService()
{
    return m_registered;
}

void Service_Win32::setStatus(int32_t state, int32_t waitHint, int32_t exitCode)
{
    // Outside a service run the call changes nothing, so an application may report its state in
    // the console too.
    if (!m_registered)
        return;
    m_currentState = state;
    m_waitHint = waitHint;
    m_exitCode = exitCode;
    // Running and stopped carry check point 0; a pending state takes the next number. A first run
    // counts start pending 1, running 0, stop pending 2, stopped 0.
    m_checkPoint = (state == StateRunning || state == StateStopped) ? 0 : ++CheckPointCounter;
    QV_LOG(QV_LOG_DEBUG, "Service " << getName() << " " << stateName(state) << " exit code " << exitCode
                                    << " check point " << m_checkPoint);
}

// On a stop signal this runs on the signal thread while run() is still busy on the other one, so
// the application's stop() has to be callable from there and make run() return.
void Service_Win32::control()
{
    setStatus(StateStopPending, m_waitHint, 0);
    m_application->stop();
    setStatus(StateStopped, 0, 0);
}

int32_t Service_Win32::runAsService(const std::vector<TQVString>& words)
{
    // Has to come before the first setStatus, which drops every report until the flag is set.
    m_registered = true;
    int32_t exitCode = 0;
    try {
        setStatus(StateStartPending, m_waitHint, 0);
        const TQVString folder = m_application->getWorkDirectory();
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            raiseLastError(errno, __FILE__, __LINE__);
        m_application->setArguments(words);
        setStatus(StateRunning, 0, 0);
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "Service start failed: " << e.what());
        exitCode = 1;
    } catch (...) {
        exitCode = ExceptionInServiceExitCode;
    }
    // After a failed start the body is never run; the application is still stopped, and the exit
    // code goes out with the stopped state.
    if (exitCode != 0) {
        m_application->stop();
        setStatus(StateStopped, 0, exitCode);
        return exitCode;
    }

    // The stop signals are blocked in every thread of the process (the
    // runner blocks them before it starts any); this thread takes them.
    std::atomic<bool> done{false};
    std::thread signals([this, &done] {
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGTERM);
        sigaddset(&stopSignals, SIGINT);
        const timespec step{0, 100 * 1000 * 1000};
        while (!done) {
            // sigtimedwait returns the signal number, or -1 once 100 ms pass without one. The
            // timeout lets the thread notice that the body ended by itself, so the join below
            // waits about 100 ms at most for an idle thread.
            if (::sigtimedwait(&stopSignals, nullptr, &step) > 0) {
                control();
                return;
            }
        }
    });
    try {
        m_application->run();
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "Service body failed: " << e.what());
        exitCode = 1;
    } catch (...) {
        exitCode = ExceptionInServiceExitCode;
    }
    // The thread holds a reference to done, and a joinable thread must not be destroyed, so the
    // join comes before any return. It also lets a running control() finish before the state is
    // read.
    done = true;
    signals.join();
    if (exitCode != 0) {
        // stop() can come a second time here, when a signal has already led to control() and the
        // body then threw.
        m_application->stop();
        // A body that ended by itself is reported here; after a signal, control() has already
        // reported stopped.
        setStatus(StateStopped, 0, exitCode);
    } else if (m_currentState != StateStopped) {
        setStatus(StateStopped, 0, 0);
    }
    return m_exitCode;
}
