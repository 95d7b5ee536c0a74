#pragma once
// What every named pipe keeps: its name and the host it lives on.

#include "IQVNamedPipe.h"
#include "TQVString.h"

class BQVNamedPipe : public virtual IQVNamedPipe
{
protected:
    BQVNamedPipe(const TQVString& host, const TQVString& pipeName) : m_pipeName(pipeName), m_host(host) {}

    TQVString m_pipeName;
    TQVString m_host;
};
