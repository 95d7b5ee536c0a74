/*
 * Reports the state of a storage pool as an id and six sizes. The sizes are handled in loops, and
 * their order (total, free, receipted, not receipted, limit, minimum) is repeated in each list
 * here. That order decides the position in the stream and the element number in the dataset, so a
 * change in one list must be made in all of them.
 */
#include "QVPoolStatusEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"
#include "QVLog.h"

namespace {

constexpr uint16_t kPoolIdElement = 0x1051;
// The six sizes lie at the elements after the pool id, in their order.
constexpr uint16_t kPoolFirstSizeElement = 0x1052;
// Used for the trace lines alone; entry i names the size stored at element 0x1052 + i.
const char* const kPoolSizeNames[6] = {"TotalMB",        "FreeMB",      "ReceiptedMB",
                                       "NotReceiptedMB", "LimitSizeMB", "MinSizeMB"};

} // namespace

QVPoolStatusEvent::QVPoolStatusEvent(EQVEventType type, int16_t category, int32_t poolId, uint64_t totalMB,
                                     uint64_t freeMB, uint64_t receiptedMB, uint64_t notReceiptedMB,
                                     uint64_t limitSizeMB, uint64_t minSizeMB)
    : BQVEvent(type, category, TQVString(), 0)
{
    setPoolID(poolId);
    setTotalMB(totalMB);
    setFreeMB(freeMB);
    setReceiptedMB(receiptedMB);
    setNotReceiptedMB(notReceiptedMB);
    setLimitSizeMB(limitSizeMB);
    setMinSizeMB(minSizeMB);
}

void QVPoolStatusEvent::accept(IQVEventHandler* handler)
{
    handler->handlePoolStatusEvent(this);
}

std::unique_ptr<IQVEvent> QVPoolStatusEvent::clone() const
{
    return std::make_unique<QVPoolStatusEvent>(*this);
}

void QVPoolStatusEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    os << m_poolId << ' ';
    for (const uint64_t size : {m_totalMB, m_freeMB, m_receiptedMB, m_notReceiptedMB, m_limitSizeMB, m_minSizeMB})
        os << size << ' ';
}

// Takes the fields in the order writeToStream puts them. If the text ends after the third size,
// the stream fails there and the last three sizes keep their previous values.
void QVPoolStatusEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    qvevent::readField(is, m_poolId);
    for (uint64_t* size : {&m_totalMB, &m_freeMB, &m_receiptedMB, &m_notReceiptedMB, &m_limitSizeMB, &m_minSizeMB})
        qvevent::readField(is, *size);
}

void QVPoolStatusEvent::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
    QV_LOG(QV_LOG_TRACE, "DCMDATASET QVPoolStatusEvent: Adding PoolID");
    qvevent::insertText(dataset, qvevent::eventElement(kPoolIdElement), TQVString(static_cast<int>(m_poolId)));
    // The index picks value, name and element together: i = 2 is the receipted size, stored at
    // 0x1054, and the last one lands at 0x1057.
    const uint64_t sizes[6] = {m_totalMB, m_freeMB, m_receiptedMB, m_notReceiptedMB, m_limitSizeMB, m_minSizeMB};
    for (int i = 0; i < 6; ++i) {
        QV_LOG(QV_LOG_TRACE, "DCMDATASET QVPoolStatusEvent: Adding " << kPoolSizeNames[i]);
        qvevent::insertText(dataset, qvevent::eventElement(static_cast<uint16_t>(kPoolFirstSizeElement + i)),
                            TQVString(static_cast<unsigned long long>(sizes[i])));
    }
}

void QVPoolStatusEvent::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
    // A missing id leaves the current one in place.
    qvevent::readSint32(dataset, qvevent::eventElement(kPoolIdElement), m_poolId);
    // The sizes from their texts as 64-bit values, so that sizes beyond
    // 32 bits come back whole.
    uint64_t* const sizes[6] = {&m_totalMB,       &m_freeMB,      &m_receiptedMB,
                                &m_notReceiptedMB, &m_limitSizeMB, &m_minSizeMB};
    for (int i = 0; i < 6; ++i) {
        int64_t value = 0;
        // Each size stands alone: one that is missing or has no digits keeps its old value, and
        // the loop goes on to the next.
        if (qvevent::readInt64(dataset, qvevent::eventElement(static_cast<uint16_t>(kPoolFirstSizeElement + i)),
                               value))
            *sizes[i] = static_cast<uint64_t>(value);
    }
}
