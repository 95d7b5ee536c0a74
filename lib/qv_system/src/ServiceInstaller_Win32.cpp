#include "ServiceInstaller_Win32.h"

#include "IService.h"
#include "ProgramInfo.h"
#include "QVException.h"
#include "QVLastError.h"
#include "QVSystemTool_Win32.h"
#include "ServiceErrors.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeTextFile(const TQVString& path, const TQVString& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    out << text;
    out.close();
    return !out.fail();
}

} // namespace

ServiceInstaller_Win32::ServiceInstaller_Win32(const TQVString& unitFolder, SystemctlRunner systemctl)
    : m_unitFolder(unitFolder), m_systemctl(std::move(systemctl))
{
    while (m_unitFolder.size() > 1 && m_unitFolder.back() == '/')
        m_unitFolder.pop_back();
}

TQVString ServiceInstaller_Win32::unitFile(const TQVString& serviceName) const
{
    return m_unitFolder + "/" + ServiceUnitName(serviceName);
}

TQVString ServiceInstaller_Win32::quoteForUnit(const TQVString& word)
{
    TQVString quoted("\"");
    for (char c : word) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        if (c == '$')
            quoted += '$';
        quoted += c;
    }
    return quoted + "\"";
}

int ServiceInstaller_Win32::systemctlIfPresent(const std::vector<std::string>& arguments, std::string& output)
{
    const int rc = m_systemctl(arguments, output);
    return rc < 0 && errno == ENOENT ? 0 : rc;
}

void ServiceInstaller_Win32::serviceMessageBox(const TQVString& caption, const TQVString& text)
{
    std::cerr << caption << ": " << text << std::endl;
}

void ServiceInstaller_Win32::install(IService* service, const TQVString& workDirectory, const TQVString& tenant,
                                     const TQVString& depends, bool ignoreTenant, bool externDependency)
{
    const TQVString prefix = service->getNamePrefix();
    const TQVString name = ServiceFullName(prefix, tenant, service->getName());
    const TQVString dependency =
        externDependency ? depends : ServiceFullName(prefix, ignoreTenant ? TQVString() : tenant, depends);

    std::cout << std::endl << "Installing " << name << " ..." << std::endl;

    const TQVString program = GetModuleFileNameA();
    if (program.empty()) {
        std::cout << "GetModuleFileName failed" << std::endl;
        raiseLastError(static_cast<int>(GetLastError()), __FILE__, __LINE__);
    }
    TQVString commandLine = quoteForUnit(program) + " -s -n " + quoteForUnit(name);
    if (!workDirectory.empty()) {
        TQVString folder = workDirectory;
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        commandLine += " -w " + quoteForUnit(folder);
    }

    if (::access(m_unitFolder.c_str(), W_OK) != 0) {
        const int error = errno;
        std::cout << "Can't open SCManager, check permission!" << std::endl;
        raiseLastError(error, __FILE__, __LINE__);
    }
    const TQVString file = unitFile(name);
    if (::access(file.c_str(), F_OK) == 0) {
        std::cout << "Service is already installed!" << std::endl;
        return;
    }

    TQVString unit = "[Unit]\nDescription=" + service->getName() + "\n";
    if (!depends.empty()) {
        const TQVString required = ServiceUnitName(dependency);
        unit += "Requires=" + required + "\nAfter=" + required + "\n";
    }
    unit += "\n[Service]\nType=simple\nExecStart=" + commandLine + "\n\n[Install]\nWantedBy=multi-user.target\n";
    if (!writeTextFile(file, unit)) {
        const int error = errno;
        ::unlink(file.c_str());
        std::cout << "Creating service failed" << std::endl;
        raiseLastError(error, __FILE__, __LINE__);
    }

    // Restart after the first failure, not after the second and third; the
    // count starts again after 30 days.
    const TQVString dropInFolder = file + ".d";
    const TQVString failureActions = "[Unit]\nStartLimitIntervalSec=2592000\nStartLimitBurst=2\n\n"
                                     "[Service]\nRestart=on-failure\nRestartSec=60\n";
    if ((::mkdir(dropInFolder.c_str(), 0755) != 0 && errno != EEXIST) ||
        !writeTextFile(dropInFolder + "/failure-actions.conf", failureActions)) {
        serviceMessageBox("Error", "Cannot set service \"" + name + "\" failure actions. Error: " +
                                       TQVString(errno));
    }

    std::string output;
    systemctlIfPresent({"daemon-reload"}, output);
    const int rc = systemctlIfPresent({"enable", ServiceUnitName(name)}, output);
    if (rc != 0) {
        const TQVString reason = SystemctlFailureText(rc, output);
        std::cout << "Creating service failed" << std::endl;
        throw QVSystemException(reason, name, __FILE__, __LINE__);
    }
}

void ServiceInstaller_Win32::uninstall(IService* service, const TQVString& tenant)
{
    std::cout << "Uninstalling " << service->getName() << "..." << std::endl;
    if (::access(m_unitFolder.c_str(), W_OK) != 0) {
        const int error = errno;
        std::cout << "Can't open SCManager, check permission!" << std::endl;
        raiseLastError(error, __FILE__, __LINE__);
    }
    const TQVString name = ServiceFullName(service->getNamePrefix(), tenant, service->getName());
    const TQVString file = unitFile(name);
    if (::access(file.c_str(), F_OK) != 0)
        raiseLastError(errno, __FILE__, __LINE__);

    // systemctl stop waits until the unit has stopped; stopping one that is
    // not active succeeds.
    std::string output;
    int rc = systemctlIfPresent({"stop", ServiceUnitName(name)}, output);
    if (rc != 0) {
        std::cout << "Failed to stop service." << std::endl;
        throw QVSystemException(SystemctlFailureText(rc, output), name, __FILE__, __LINE__);
    }
    rc = systemctlIfPresent({"disable", ServiceUnitName(name)}, output);
    if (rc != 0) {
        std::cout << "Uninstalling service failed!" << std::endl;
        throw QVSystemException(SystemctlFailureText(rc, output), name, __FILE__, __LINE__);
    }
    const TQVString dropInFolder = file + ".d";
    ::unlink((dropInFolder + "/failure-actions.conf").c_str());
    ::rmdir(dropInFolder.c_str());
    if (::unlink(file.c_str()) != 0) {
        const int error = errno;
        std::cout << "Uninstalling service failed!" << std::endl;
        raiseLastError(error, __FILE__, __LINE__);
    }
    systemctlIfPresent({"daemon-reload"}, output);
}
