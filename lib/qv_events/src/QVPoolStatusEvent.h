#pragma once
// The sizes of a storage pool (in MB) after the header: the pool id, then
// total, free, receipted, not receipted, limit and minimum size. The sizes
// are 64-bit in both forms.

#include "BQVEvent.h"

class QVPoolStatusEvent : public BQVEvent
{
public:
    QVPoolStatusEvent(EQVEventType type, int16_t category, int32_t poolId, uint64_t totalMB, uint64_t freeMB,
                      uint64_t receiptedMB, uint64_t notReceiptedMB, uint64_t limitSizeMB, uint64_t minSizeMB);
    QVPoolStatusEvent(const QVPoolStatusEvent& other) = default;
    ~QVPoolStatusEvent() override = default;

    // Handler operation 5 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    // Elements (9911,1051) to (9911,1057); a missing one leaves its field.
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    void setPoolID(int32_t value) { m_poolId = value; }
    void setTotalMB(uint64_t value) { m_totalMB = value; }
    void setFreeMB(uint64_t value) { m_freeMB = value; }
    void setReceiptedMB(uint64_t value) { m_receiptedMB = value; }
    void setNotReceiptedMB(uint64_t value) { m_notReceiptedMB = value; }
    void setLimitSizeMB(uint64_t value) { m_limitSizeMB = value; }
    void setMinSizeMB(uint64_t value) { m_minSizeMB = value; }
    int32_t getPoolID() const { return m_poolId; }
    uint64_t getTotalMB() const { return m_totalMB; }
    uint64_t getFreeMB() const { return m_freeMB; }
    uint64_t getReceiptedMB() const { return m_receiptedMB; }
    uint64_t getNotReceiptedMB() const { return m_notReceiptedMB; }
    uint64_t getLimitSizeMB() const { return m_limitSizeMB; }
    uint64_t getMinSizeMB() const { return m_minSizeMB; }

private:
    int32_t m_poolId = 0;
    uint64_t m_totalMB = 0;
    uint64_t m_freeMB = 0;
    uint64_t m_receiptedMB = 0;
    uint64_t m_notReceiptedMB = 0;
    uint64_t m_limitSizeMB = 0;
    uint64_t m_minSizeMB = 0;
};
