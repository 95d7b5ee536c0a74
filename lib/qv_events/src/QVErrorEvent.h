#pragma once
// Reports an error with a description text. In the dataset form the
// description is stored at (9911,1061) under the step (FEEE,E000) of the
// event sequence, not under its item (FFFE,E000): the peers that exchange
// error events expect it there, in an item of its own after the header's.

#include "BQVEvent.h"

class QVErrorEvent : public BQVEvent
{
public:
    QVErrorEvent(EQVEventType type, int16_t category, TQVString description);
    QVErrorEvent(const QVErrorEvent& other) = default;
    ~QVErrorEvent() override = default;

    // Handler operation 7 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    const TQVString& getErrorDescription() const { return m_errorDescription; }
    void setErrorDescription(const TQVString& text) { m_errorDescription = text; }

    // (9911,1000,0) (FEEE,E000,0) (9911,1061,0)
    static QVTagAddress errorDescriptionAddress();

private:
    TQVString m_errorDescription;
};
