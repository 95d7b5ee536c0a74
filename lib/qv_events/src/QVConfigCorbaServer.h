#pragma once
// The settings of a CORBA server as one group of the XML configuration: its
// five values sit at the group's address + "/" + Port, TraceLevel,
// MaxMessageSize, Host and Name, and answer their defaults where the
// configuration has none. Status queries carry such a group in their text
// form; the event link reads its own settings through it.

#include "QVConfigVariable.h"

#include <istream>
#include <ostream>

class QVConfigCorbaServer : public BQVConfigVariable
{
public:
    // The port text is converted at once; outside 0 to 65535 it raises
    // QVException "Conversion Error.".
    QVConfigCorbaServer(const TQVString& fileName, const QVTagAddress& address, const TQVString& host,
                        const TQVString& port, const TQVString& name, uint16_t traceLevel, int32_t maxMessageSize,
                        bool writeBack);
    QVConfigCorbaServer(const QVConfigCorbaServer& other) = default;
    ~QVConfigCorbaServer() override = default;

    // Reads the text form; when it was read whole, the five values are stored
    // and the group counts as set.
    virtual void readFromStream(std::istream& is);
    // "Host Name Port MaxMessageSize TraceLevel " (the texts sized).
    virtual void writeToStream(std::ostream& os) const;

    int getPort() const { return m_port.get(); }
    int getTraceLevel() const { return m_traceLevel.get(); }
    int getMaxMessageSize() const { return m_maxMessageSize.get(); }
    TQVString getHost() const { return m_host.get(); }
    TQVString getName() const { return m_name.get(); }
    // True once values were read from a text form.
    bool isValueSet() const { return m_loaded; }

private:
    // The variables look their values up on first use, hence mutable.
    mutable QVConfigInt m_port;
    mutable QVConfigInt m_traceLevel;
    mutable QVConfigInt m_maxMessageSize;
    mutable QVConfigString m_host;
    mutable QVConfigString m_name;
};

std::ostream& operator<<(std::ostream& os, const QVConfigCorbaServer& server);
std::istream& operator>>(std::istream& is, QVConfigCorbaServer& server);
