#pragma once
// What every socket keeps: its descriptor, port and host, and the address
// texts asked for once.

#include "IQVSocket.h"

class BQVSocket : public virtual IQVSocket
{
public:
    const TQVString& getHost() const override { return m_host; }
    int getSocketHandle() const override { return m_handle; }
    int32_t getPort() const override { return m_port; }

protected:
    BQVSocket(const TQVString& host, int32_t port) : m_port(port), m_host(host) {}

    int m_handle = -1;
    int32_t m_port = 0;
    TQVString m_host;
    TQVString m_localAddress;
    TQVString m_peerAddress;
};
