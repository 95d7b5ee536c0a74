#pragma once
// How the services of the framework meet systemd: a service name becomes a
// unit name, and the service manager is asked through systemctl.

#include "TQVString.h"

#include <functional>
#include <string>
#include <vector>

// Runs systemctl with the arguments; its exit code and its output, or -1
// (errno set) when systemctl is not there or could not be run.
using SystemctlRunner = std::function<int(const std::vector<std::string>& arguments, std::string& output)>;

// The runner that starts the real systemctl.
SystemctlRunner DefaultSystemctlRunner();

// The folder system units are installed in.
extern const char* const DefaultUnitFolder;

// The full name of a service: [prefix " - "] [tenant " - "] name, a part left
// out when its text is empty.
TQVString ServiceFullName(const TQVString& prefix, const TQVString& tenant, const TQVString& name);

// The unit of a service name: letters, digits, ":", "_" and "." (but not a
// leading one) stay; every other byte becomes "\xNN" (as systemd-escape
// writes it); ".service" follows.
std::string ServiceUnitName(const TQVString& serviceName);

// The service name of a unit name (the inverse of ServiceUnitName).
TQVString ServiceNameOfUnit(const std::string& unitName);

// The first line of systemctl's output, or the text of the thread's last
// error when it could not be run: the reason of a refused request.
TQVString SystemctlFailureText(int exitCode, const std::string& output);
