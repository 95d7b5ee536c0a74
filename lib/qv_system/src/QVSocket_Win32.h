#pragma once
// A TCP client socket over BSD sockets. It connects blocking and is
// non-blocking from then on: sends retry while the system takes nothing,
// receives take what is waiting and poll at most 100 ms when nothing is.
// Closing is abortive (the peer sees a reset), so no connection lingers.

#include "BQVSocket.h"

class QVSocket_Win32 : public BQVSocket
{
public:
    // A new, not yet connected IPv4 socket; a failing socket() is logged and
    // leaves the object without a socket, so connect() fails later.
    QVSocket_Win32(const TQVString& host, int32_t port);
    // Takes over a connection that accept() returned and makes it non-blocking.
    QVSocket_Win32(int acceptedHandle, int32_t port);
    ~QVSocket_Win32() override;

    QVSocket_Win32(const QVSocket_Win32&) = delete;
    QVSocket_Win32& operator=(const QVSocket_Win32&) = delete;

    int32_t connect() override;
    QVSocketStream* receive(int32_t ignored, char* buffer, int32_t size, int32_t* received) override;
    int32_t send(const char* data, int32_t length) override;
    const TQVString& getLocalAddress() override;
    const TQVString& getPeerAddress() override;
    void setOptions(int32_t sendBuffer, int32_t receiveBuffer, bool keepAlive) override;
    void shutdown() override;

    // The reason text of a failed send for an errno value.
    static TQVString sendErrorReason(int error);

protected:
    // Waits up to ms for the events on the socket; true when one came.
    bool waitFor(short events, int ms) const;
    // Closes the descriptor without lingering; the object has no socket after it.
    void closeHandle();

private:
    // A close or failure seen after data in the same receive: the data is
    // handed out first, the failure with the next receive.
    int m_deferredError = 0;
};
