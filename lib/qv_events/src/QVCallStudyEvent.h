#pragma once
// Asks the workstation to open a study: an ordered list of key/value pairs
// ("ai_id", "pa_id", "Username", ...). Keys may repeat ("pa_id" once per
// patient id); readers walk the list from the front. The pairs have no
// dataset form.

#include "BQVEvent.h"

#include <utility>
#include <vector>

using ValuePair = std::pair<TQVString, TQVString>;
using ValuePairList = std::vector<ValuePair>;

class QVCallStudyEvent : public BQVEvent
{
public:
    QVCallStudyEvent(EQVEventType type, int16_t category);
    QVCallStudyEvent(const QVCallStudyEvent& other);
    ~QVCallStudyEvent() override = default;

    // Handler operation 14 with the event itself.
    void accept(IQVEventHandler* handler) override;
    // Reading appends the pairs to those the event holds.
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    virtual ValuePairList& getValuePairs() { return m_valuePairs; }
    const ValuePairList& getValuePairs() const { return m_valuePairs; }
    // Replaces the pairs with a copy of the list, in its order.
    virtual void setValuePairs(const ValuePairList& pairs);

private:
    ValuePairList m_valuePairs;
};
