#pragma once
// An object-carrying event that also says where the object is (its peer),
// with two date-times, a flag and a number. The event owns its peer.
//
// The text form of an event without a peer writes the peer kind 255, which
// the reader takes as "no peer, no fields".

#include "BQVSingleObjectEvent.h"
#include "IQVObjectPeer.h"
#include "QVDate.h"

class BQVTransferObjectEvent : public BQVSingleObjectEvent
{
public:
    static constexpr uint8_t NoPeerKind = 255;

    BQVTransferObjectEvent(EQVEventType type, int16_t category, int8_t flag,
                           const IQVObjectFormat* format = nullptr, const IQVObjectPeer* peer = nullptr);
    BQVTransferObjectEvent(const BQVTransferObjectEvent& other);
    ~BQVTransferObjectEvent() override = default;

    // Handler operation 3 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    // The event's own peer (it keeps it), or null.
    IQVObjectPeer* getPeer() const { return m_peer.get(); }
    // Replaces the peer by a clone of the given one (none for null).
    void setPeer(const IQVObjectPeer* peer);

    const QVDateTime& getFirstDateTime() const { return m_firstDateTime; }
    void setFirstDateTime(const QVDateTime& value) { m_firstDateTime = value; }
    const QVDateTime& getSecondDateTime() const { return m_secondDateTime; }
    void setSecondDateTime(const QVDateTime& value) { m_secondDateTime = value; }
    int8_t getFlag() const { return m_flag; }
    void setFlag(int8_t flag) { m_flag = flag; }
    int64_t getNumber() const { return m_number; }
    void setNumber(int64_t number) { m_number = number; }

private:
    std::unique_ptr<IQVObjectPeer> m_peer;
    QVDateTime m_firstDateTime;
    QVDateTime m_secondDateTime;
    int8_t m_flag;
    int64_t m_number = 0;
};
