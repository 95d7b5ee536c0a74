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

// The folder whose configuration `configurationName` the link reads: the
// user's configuration folder ($KV_CFG_PATH, else $HOME: the folder of
// zuvor.ini) when it holds "<configurationName>.xml", so that users sharing
// one installation can each have a link of their own; else the library's.
std::string corbaSettingsFolder(const std::string& configurationName);
