#pragma once
// omniORB's naming service run for a test on 127.0.0.1: a port of its own, a
// data folder of its own, ready once its error log names the root context,
// ended with SIGTERM. It can be killed and started again on the same port
// over the same data folder.

#include "CorbaChildProcess.h"

#include <string>

namespace corbatest {

class NamingServicePeer
{
public:
    // `folder` holds the data folder and the error log; port 0 picks a free one
    // (zaztest::FreeLoopbackPort).
    explicit NamingServicePeer(const std::string& folder, int port = 0);
    ~NamingServicePeer();

    // Starts omniNames and waits until it listens on its port and names its
    // root context; while another program holds the port, omniNames is
    // started again (throws past 60 s).
    void start();
    // SIGTERM and wait.
    void stop();
    // SIGKILL (the naming service gets no chance to tidy up).
    void kill();

    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    // What nameclt prints for "resolve <name>" (trailing white space cut),
    // empty when the name is not bound.
    std::string resolve(const std::string& name) const;

private:
    std::string m_folder;
    int m_port;
    ChildProcess m_process;
};

// The environment every serving process of the tests gets: an empty omniORB
// configuration and listening on 127.0.0.1 only.
std::vector<std::string> orbEnvironment(const std::string& folder);

// The "IIOP 1.2 <host> <port>" profile of an IOR as catior prints it, or
// empty.
std::string iiopProfile(const std::string& ior);

} // namespace corbatest
