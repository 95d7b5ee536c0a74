#pragma once
// The body of a system service, supplied by the program that runs as one.

#include "TQVString.h"

#include <vector>

class IService;

class IServiceApplication
{
public:
    virtual ~IServiceApplication() = default;
    // The service's own name.
    virtual TQVString getName() = 0;
    virtual void setName(const TQVString& name) = 0;
    // Put in front of every service name of the program.
    virtual TQVString getNamePrefix() = 0;
    virtual TQVString getWorkDirectory() = 0;
    virtual void setWorkDirectory(const TQVString& folder) = 0;
    // The work itself, run to its end.
    virtual void run() = 0;
    // Told once, by the service's constructor.
    virtual void setService(IService* service) = 0;
    virtual void setArguments(const std::vector<TQVString>& arguments) = 0;
    // Asks run() to end.
    virtual void stop() = 0;
};
