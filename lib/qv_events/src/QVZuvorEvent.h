#pragma once
// Carries two unsigned 32-bit numbers at (9911,1008) and (9911,1009); nothing
// in the program reads them, but peers send them.

#include "BQVEvent.h"

class QVZuvorEvent : public BQVEvent
{
public:
    QVZuvorEvent(EQVEventType type, int16_t category, uint32_t value1, uint32_t value2);
    QVZuvorEvent(const QVZuvorEvent& other) = default;
    ~QVZuvorEvent() override = default;

    // Handler operation 13 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    // A value beyond 32 bits raises QVException "Conversion Error."; the
    // second value is then not read.
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    uint32_t getValue1() const { return m_value1; }
    void setValue1(uint32_t value) { m_value1 = value; }
    uint32_t getValue2() const { return m_value2; }
    void setValue2(uint32_t value) { m_value2 = value; }

private:
    uint32_t m_value1;
    uint32_t m_value2;
};
