#pragma once
// Named pipes as Unix-domain stream sockets in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/devodir-<uid>, kept 0700), in its "pipe"
// folder. Only the local host ("", "localhost", "127.0.0.1") has pipes;
// any other host fails as an unreachable pipe does.
//
// The server socket stays listening for the object's life: every read()
// accepts the next client and returns its one message.

#include "BQVNamedPipe.h"

#include <sys/types.h>

class QVNamedPipe_Win32 : public BQVNamedPipe
{
public:
    QVNamedPipe_Win32(const TQVString& host, const TQVString& pipeName);
    ~QVNamedPipe_Win32() override;

    QVNamedPipe_Win32(const QVNamedPipe_Win32&) = delete;
    QVNamedPipe_Win32& operator=(const QVNamedPipe_Win32&) = delete;

    void create() override;
    std::stringstream* read() override;
    void call(const std::stringstream& message) override;

    // The socket file of a local pipe, "//host/pipe/name" for another host.
    const TQVString& getPipePath() const { return m_path; }

private:
    // Connects to the pipe as a client ("Failed to create Handle to pipe").
    void openClient();
    void closeHandle();

    TQVString m_path;
    bool m_local = false;
    bool m_usable = false;
    int m_handle = -1;
    bool m_listening = false;
    // The socket file this object made, removed with it when still its own.
    dev_t m_boundDevice = 0;
    ino_t m_boundInode = 0;
};
