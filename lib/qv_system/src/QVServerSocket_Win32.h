#pragma once
// A listening TCP socket on every local address; connect() listens, accept()
// waits for a connection with a socket set.

#include "IQVServerSocket.h"
#include "QVSocket_Win32.h"

class QVServerSocket_Win32 : public QVSocket_Win32, public IQVServerSocket
{
public:
    // A socket for the port; port 0 lets the system choose one, which
    // getPort answers after connect().
    explicit QVServerSocket_Win32(int32_t port);
    // An accepted connection.
    QVServerSocket_Win32(int acceptedHandle, int32_t port);

    // Binds to 0.0.0.0 and listens; 1 on success. Failures close the socket
    // and throw QVSystemException.
    int32_t connect() override;
    IQVSocket* accept(int32_t milliseconds) override;
};
