#pragma once
// An event that carries one text after the header. The status events build
// on it; it is also registered under keys of its own ("Encryption Event",
// "Open port", "Remove Online").

#include "BQVEvent.h"

class QVSimpleEvent : public BQVEvent
{
public:
    QVSimpleEvent(EQVEventType type, int16_t category, TQVString text);
    QVSimpleEvent(const QVSimpleEvent& other) = default;
    ~QVSimpleEvent() override = default;

    // Handler operation 2 with the event's interface.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    // The text sits at (9911,1071) beside the header elements.
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    const TQVString& getEventText() const { return m_eventText; }
    void setEventText(const TQVString& text) { m_eventText = text; }

private:
    TQVString m_eventText;
};
