#pragma once
// Every event shares this header (type key, category, name, time, status)
// and can travel as text or as a dataset. Derived events put their fields
// behind the header, so their serialisers call this one first; that way a
// reader can always look at the header before it knows the concrete type.
//
// Text form: each field followed by one blank; strings as sized texts.
// Dataset form: elements inside item 0 of (9911,1000).

#include "IQVEvent.h"

class BQVEvent : public virtual IQVEvent
{
public:
    BQVEvent(EQVEventType type, int16_t category, TQVString name, int64_t time);
    BQVEvent(const BQVEvent& other) = default;
    BQVEvent& operator=(const BQVEvent&) = delete;
    ~BQVEvent() override = default;

    int16_t getCategory() const override { return m_category; }
    EQVEventType getType() const override { return m_type; }
    void setType(EQVEventType type) override { m_type = type; }
    // Empty here; each concrete class calls its handler operation.
    void accept(IQVEventHandler* handler) override;
    TQVString getName() const override { return m_name; }
    void setName(TQVString name) override { m_name = std::move(name); }
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    void setTime(int64_t time) override { m_time = time; }
    int64_t getTime() const override { return m_time; }
    void setStatus(int32_t status) override { m_status = status; }
    int32_t getStatus() const override { return m_status; }

private:
    EQVEventType m_type;
    int16_t m_category;
    int64_t m_time;
    TQVString m_name;
    int32_t m_status = 0;
};
