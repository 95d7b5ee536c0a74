/*
 * Groups five configuration variables under one address and converts them to and from a text.
 * Writing takes each value through its variable's get. Reading first collects all five values in
 * locals and stores them only when the whole text was understood, so a broken text changes none of
 * them. Storing goes through storeCorbaValue, which keeps the configuration from overriding what
 * was read.
 */
#include "QVConfigCorbaServer.h"

#include "QVEventText.h"
#include "QVException.h"

namespace {

// The element index is 0 for all five keys, so they differ by key name alone.
QVTagAddress corbaValueAddress(const QVTagAddress& group, const char* key)
{
    return group + QVTagAddressElement(TQVString(key), 0);
}

// Stores a value read from a text. The variable takes its configuration
// value first (a value the configuration cannot convert is dropped), so that
// the value stored here is not replaced by the configuration on the next get.
template <class Variable, class Value>
void storeCorbaValue(Variable& variable, const Value& value)
{
    // The result of get is not needed, only the lookup it causes. Just QVException is swallowed;
    // other exceptions reach the caller.
    try {
        variable.get();
    } catch (const QVException&) {
    }
    variable.set(value);
}

} // namespace

QVConfigCorbaServer::QVConfigCorbaServer(const TQVString& fileName, const QVTagAddress& address,
                                         const TQVString& host, const TQVString& port, const TQVString& name,
                                         uint16_t traceLevel, int32_t maxMessageSize, bool writeBack)
    : BQVConfigVariable(fileName, address, writeBack, false),
      m_port(fileName, corbaValueAddress(address, "Port"), port.toUShort(), writeBack),
      m_traceLevel(fileName, corbaValueAddress(address, "TraceLevel"), traceLevel, writeBack),
      m_maxMessageSize(fileName, corbaValueAddress(address, "MaxMessageSize"), maxMessageSize, writeBack),
      m_host(fileName, corbaValueAddress(address, "Host"), host, writeBack),
      m_name(fileName, corbaValueAddress(address, "Name"), name, writeBack)
{
}

void QVConfigCorbaServer::writeToStream(std::ostream& os) const
{
    qvevent::useClassicLocale(os);
    qvevent::writeSizedText(os, m_host.get());
    os << ' ';
    qvevent::writeSizedText(os, m_name.get());
    os << ' ';
    // Port, message size, trace level: the reader extracts them in this order, which is not the
    // order of the members.
    os << m_port.get() << ' ' << m_maxMessageSize.get() << ' ' << m_traceLevel.get() << ' ';
}

void QVConfigCorbaServer::readFromStream(std::istream& is)
{
    qvevent::useClassicLocale(is);
    TQVString host;
    TQVString name;
    int port = 0;
    int maxMessageSize = 0;
    int traceLevel = 0;
    qvevent::readField(is, host);
    qvevent::readField(is, name);
    // This one test covers the texts as well, since a stream that failed on host or name stays
    // failed and extracts no numbers.
    if (!(is >> port >> maxMessageSize >> traceLevel))
        return;
    storeCorbaValue(m_host, host);
    storeCorbaValue(m_name, name);
    storeCorbaValue(m_port, port);
    storeCorbaValue(m_maxMessageSize, maxMessageSize);
    storeCorbaValue(m_traceLevel, traceLevel);
    // Set last, so isValueSet() turns true only after all five values have been stored.
    m_loaded = true;
}

// Both operators call the virtual methods, so a derived class's own text form is used.
std::ostream& operator<<(std::ostream& os, const QVConfigCorbaServer& server)
{
    server.writeToStream(os);
    return os;
}

std::istream& operator>>(std::istream& is, QVConfigCorbaServer& server)
{
    server.readFromStream(is);
    return is;
}
