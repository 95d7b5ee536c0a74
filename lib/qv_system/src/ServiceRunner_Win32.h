#pragma once
// Reads the switches of a service program and installs it, uninstalls it,
// runs it as a service (-s) or runs its body in the console.

#include "IServiceRunner.h"
#include "ServiceUnit.h"
#include "TQVString.h"

#include <map>
#include <memory>
#include <vector>

class IService;
class IServiceInstaller;
class Service_Win32;

class ServiceRunner_Win32 : public IServiceRunner
{
public:
    // The keys the switches are stored under.
    enum Option {
        OptionProgram = 0,
        OptionInstall = 1,
        OptionUninstall = 2,
        OptionService = 3,
        OptionTenant = 4,
        OptionDepends = 5,
        OptionWorkdir = 6,
        OptionName = 7,
        OptionIgnore = 8,
        OptionExtern = 9,
    };
    using Options = std::map<int, TQVString>;

    // QVSystemException when service is null or no Service_Win32. The
    // installer is a seam for tests; by default the system's is used.
    explicit ServiceRunner_Win32(IService* service, std::unique_ptr<IServiceInstaller> installer = nullptr);
    ~ServiceRunner_Win32() override;

    int run(int argc, char** argv) override;

    // The switches present with their values (an empty value for the
    // switches that take none).
    static Options parse(int argc, char** argv);

private:
    // Runs the service under the service manager until it stops.
    int dispatch(const std::vector<TQVString>& words);

    Service_Win32* m_service;
    std::unique_ptr<IServiceInstaller> m_installer;
};
