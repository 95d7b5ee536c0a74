#pragma once
// A status event that also carries the settings of a CORBA server; its text
// form appends them after the study records. Like every status event, its
// dataset form holds only the header and the text.

#include "BQVStatusEvent.h"
#include "QVConfigCorbaServer.h"

class QVStatusQueryEvent : public BQVStatusEvent
{
public:
    QVStatusQueryEvent(EQVEventType type, int16_t category, const QVConfigCorbaServer& server, TQVString text);
    QVStatusQueryEvent(const QVStatusQueryEvent& other) = default;
    ~QVStatusQueryEvent() override = default;

    // Handler operation 10 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    std::unique_ptr<IQVEvent> clone() const override;

    const QVConfigCorbaServer& getCorbaServer() const { return m_corbaServer; }

private:
    QVConfigCorbaServer m_corbaServer;
};
