#pragma once
// Installs a service of the framework as a systemd unit and removes it.
// Install writes "<unit>.service" (description, dependency, command line,
// start at boot) and the failure actions as the drop-in
// "<unit>.service.d/failure-actions.conf" (restart once after 60 s, the
// count reset after 30 days); then systemctl, when present, reloads and
// enables it. Messages for the person at the console go to standard output.

#include "IServiceInstaller.h"
#include "ServiceUnit.h"

class ServiceInstaller_Win32 : public IServiceInstaller
{
public:
    // unitFolder and systemctl are seams: tests install into a folder of
    // their own and record the systemctl calls.
    explicit ServiceInstaller_Win32(const TQVString& unitFolder = DefaultUnitFolder,
                                    SystemctlRunner systemctl = DefaultSystemctlRunner());

    void install(IService* service, const TQVString& workDirectory, const TQVString& tenant,
                 const TQVString& depends, bool ignoreTenant, bool externDependency) override;
    void uninstall(IService* service, const TQVString& tenant) override;

    // The unit file of a service name in the unit folder.
    TQVString unitFile(const TQVString& serviceName) const;
    // A word of an ExecStart line, quoted for systemd.
    static TQVString quoteForUnit(const TQVString& word);

private:
    // Runs systemctl when it is there: its exit code, or 0 when it is not.
    int systemctlIfPresent(const std::vector<std::string>& arguments, std::string& output);
    // The message box for the service desktop: there is no desktop, so it
    // goes to standard error.
    static void serviceMessageBox(const TQVString& caption, const TQVString& text);

    TQVString m_unitFolder;
    SystemctlRunner m_systemctl;
};
