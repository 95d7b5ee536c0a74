/*
 * Extends the text form of a status event with a CORBA server's settings, using the stream
 * operators of QVConfigCorbaServer, and passes itself to the handler's status query operation.
 */
#include "QVStatusQueryEvent.h"

#include "IQVEventHandler.h"

QVStatusQueryEvent::QVStatusQueryEvent(EQVEventType type, int16_t category, const QVConfigCorbaServer& server,
                                       TQVString text)
    : BQVStatusEvent(type, category, std::move(text)), m_corbaServer(server)
{
}

void QVStatusQueryEvent::accept(IQVEventHandler* handler)
{
    handler->handleStatusQueryEvent(this);
}

std::unique_ptr<IQVEvent> QVStatusQueryEvent::clone() const
{
    return std::make_unique<QVStatusQueryEvent>(*this);
}

void QVStatusQueryEvent::writeToStream(std::ostream& os) const
{
    BQVStatusEvent::writeToStream(os);
    os << m_corbaServer;
}

void QVStatusQueryEvent::readFromStream(std::istream& is)
{
    // The status part has to be consumed first, as the settings start where it ends.
    BQVStatusEvent::readFromStream(is);
    is >> m_corbaServer;
}
