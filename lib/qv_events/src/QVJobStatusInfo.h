#pragma once
// One 64-bit number about a job, at (9911,1006) in the dataset form. Unlike
// other events it is made with a name.

#include "BQVEvent.h"

class QVJobStatusInfo : public BQVEvent
{
public:
    QVJobStatusInfo(EQVEventType type, int16_t category, TQVString name, uint64_t value);
    QVJobStatusInfo(const QVJobStatusInfo& other) = default;
    ~QVJobStatusInfo() override = default;

    // Handler operation 11 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    uint64_t getValue() const { return m_value; }
    void setValue(uint64_t value) { m_value = value; }

private:
    uint64_t m_value;
};
