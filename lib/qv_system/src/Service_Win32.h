#pragma once
// A service of the framework as a systemd unit: start, stop and state go to
// systemctl; running as a service, the process reports its states and ends
// its body on SIGTERM or SIGINT.

#include "IService.h"
#include "ServiceUnit.h"

#include <atomic>

class Service_Win32 : public IService
{
public:
    // Tells the application its service. systemctl is the seam to the
    // service manager (tests pass a recorder).
    explicit Service_Win32(IServiceApplication* application,
                           SystemctlRunner systemctl = DefaultSystemctlRunner());
    ~Service_Win32() override = default;

    Service_Win32(const Service_Win32&) = delete;
    Service_Win32& operator=(const Service_Win32&) = delete;

    void runInConsole(int argc, char** argv) override;
    void start() override;
    void stop() override;
    int32_t getState() override;
    IServiceApplication* getApplication() override;
    std::vector<TQVString> getDependencies() override;
    TQVString getName() override;
    TQVString getNamePrefix() override;
    bool isRunningAsService() override;
    void setStatus(int32_t state, int32_t waitHint, int32_t exitCode) override;

    // The service entry: registers, goes to the work folder, passes the
    // words, reports running and runs the body until it ends or a stop
    // signal comes. The exit code reported with the stopped state.
    int32_t runAsService(const std::vector<TQVString>& words);
    // The stop and shut-down control: stop pending, application stop, stopped.
    void control();

    // The state last reported and its exit code (0 until reported).
    int32_t getReportedState() const { return m_currentState; }
    int32_t getReportedExitCode() const { return m_exitCode; }

    // The exit code of an exception outside the library's family.
    static constexpr int32_t ExceptionInServiceExitCode = 1064;

private:
    // Asks systemctl; a refusal throws QVSystemException with its reason.
    std::string systemctl(const std::vector<std::string>& arguments);
    // Re-reads the state until it reads stopped; false after 30 s.
    bool waitForStopped();

    bool m_registered = false;
    IServiceApplication* m_application;
    SystemctlRunner m_systemctl;
    // The status record as the service reports it.
    std::atomic<int32_t> m_currentState{StateStartPending};
    std::atomic<int32_t> m_exitCode{0};
    int32_t m_checkPoint = 0;
    int32_t m_waitHint = 30;
};
