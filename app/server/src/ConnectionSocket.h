#pragma once
// The first step both connections to an image server take: make the socket
// through the system factory, keep it where a stop from another thread can
// shut it down, connect it and give it its buffer sizes. A failed connect
// keeps its reason for the supervisor, which logs an outage once however
// often it tries again (TIODConStatus); it is flagged for the supervisor's
// reconnect and marks the connection lost, unless the connection was stopped
// on purpose: a stop shuts the socket down, and the connect it breaks is no
// lost server.

#include "IQVSocket.h"
#include "QVException.h"
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"
#include "StartupGlobals.h"

#include <loki/Singleton.h>

#include <memory>
#include <mutex>

// 0 when connected, 1 when stopped on purpose, -1 when no socket could be
// made, -2 when the connect failed.
template <class Connection>
int32_t OpenConnectionSocket(Connection& connection, int32_t sendBuffer, int32_t receiveBuffer)
{
    connection.logStatus("Verbinde mit: " + connection.m_host + " Port: " + TQVString(connection.m_port));
    std::unique_ptr<IQVSocket> socket =
        Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createSocket(connection.m_host, connection.m_port);
    if (!socket) {
        connection.m_failed.store(true);
        return -1;
    }
    IQVSocket* raw = socket.get();
    {
        std::lock_guard<std::mutex> hold(connection.m_socketLock);
        connection.m_socket = std::move(socket);
    }
    // A stop that came before the socket was there could not shut it down.
    if (connection.stoppedOnPurpose())
        return 1;
    try {
        raw->connect();
    } catch (const QVException& e) {
        if (connection.stoppedOnPurpose())
            return 1;
        QV_LOG(QV_LOG_DEBUG, "ZAZ Connect failed: " << e.what());
        connection.m_connectFailure.note(e.what());
        if (connection.m_reconnect != nullptr)
            connection.m_reconnect->store(true);
        connection.m_failed.store(true);
        connection.logStatus("Verbindung fehlgeschlagen: " + TQVString(e.what()));
        connection.markLost();
        return -2;
    }
    raw->setOptions(sendBuffer, receiveBuffer, KeepAlive);
    return 0;
}
