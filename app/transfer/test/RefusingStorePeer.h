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
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int32_t> m_refused{0};
    std::unique_ptr<Provider> m_provider;
    std::thread m_thread;
};

} // namespace transfertest
