#pragma once
// Installs the program as a system service and removes it again.

#include "TQVString.h"

class IService;

class IServiceInstaller
{
public:
    virtual ~IServiceInstaller() = default;
    // Failures print their line and throw QVSystemException.
    virtual void install(IService* service, const TQVString& workDirectory, const TQVString& tenant,
                         const TQVString& depends, bool ignoreTenant, bool externDependency) = 0;
    virtual void uninstall(IService* service, const TQVString& tenant) = 0;
};
