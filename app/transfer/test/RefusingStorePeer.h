#pragma once
// A DICOM storage peer of the transfer tests that refuses part of what it is
// sent: a DCMTK service class provider on a thread of the test.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace transfertest {

// A storage peer that refuses every second C-STORE it is sent (status 0xA700,
// out of resources) and stores the others, on 127.0.0.1 on a free port: a
// DCMTK service class provider on a thread of the test, ended when the peer
// object goes. It takes the uncompressed syntaxes of every storage class.
// DCMTK's provider turns off, for the whole process, the trimming of the
// padding of read string values (and the peer quiets DCMTK's network notes):
// both are as before once the peer has gone, so that the program's reads in
// later tests of the same run get "1" and not "1 ".
class RefusingStorePeer
{
public:
    explicit RefusingStorePeer(const std::string& aeTitle);
    ~RefusingStorePeer();
    RefusingStorePeer(const RefusingStorePeer&) = delete;
    RefusingStorePeer& operator=(const RefusingStorePeer&) = delete;

    uint16_t port() const { return m_port; }
    // The SOP Instance UIDs stored and the number of C-STOREs refused so far.
    std::vector<std::string> stored() const;
    int32_t refused() const { return m_refused.load(); }

    class Provider;

private:
    // DCMTK's trimming of read values and its network log level as they were.
    void restoreProcessSettings() const;

    uint16_t m_port = 0;
    bool m_savedInputCorrection = true;
    int m_savedNetworkLogLevel = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_refused{0};
    std::unique_ptr<Provider> m_provider;
    std::thread m_thread;
};

} // namespace transfertest
