#pragma once
// The event link's settings: the group "EventLink" of an XML configuration
// found in the folder that holds the library, read through the CORBA server
// settings group. Values that cannot serve (a port outside 1 to 65535, an
// empty host or name, a negative trace level, a message size below 8 KiB)
// make the settings invalid with a reason.

#include <cstdint>
#include <string>

struct QVCorbaSettings
{
    std::string host = "127.0.0.1";
    int port = 11050;
    std::string name = "DevodirEvents";
    int traceLevel = 0;
    int maxMessageSize = 2097152;
};

// Reads the settings of the configuration `configurationName` ("CORBA" is
// CORBA.xml) in `folder`; false with `reason` set when they cannot serve.
bool readCorbaSettings(const std::string& folder, const std::string& configurationName, QVCorbaSettings& settings,
                       std::string& reason);

// The folder (with a trailing "/") of the file that holds this library.
std::string corbaLibraryFolder();
