#pragma once
// The part every peer shares: its kind. In the dataset form the event's one
// peer lives in item 0 of the peer sequence (9911,1040).

#include "IQVObjectPeer.h"
#include "QVTagAddress.h"

class BQVObjectPeer : public virtual IQVObjectPeer
{
public:
    explicit BQVObjectPeer(EQVObjectPeer kind) : m_kind(kind) {}
    BQVObjectPeer(const BQVObjectPeer&) = default;
    BQVObjectPeer& operator=(const BQVObjectPeer&) = delete;
    ~BQVObjectPeer() override = default;

    EQVObjectPeer getKind() const override { return m_kind; }
    // Reads nothing: the event has read the kind already.
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) const override;

    // The kind that comes next in a text (an unsigned 16-bit number, low 8
    // bits) with the one blank after it.
    static uint8_t readKindFromStream(std::istream& is);
    // The peer kind element; false when it is missing.
    static bool readKindFromDataset(IQVDataset* dataset, uint8_t& kind);

    // (9911,1000,0) (FFFE,E000,0) (9911,1040,0) (FFFE,E000,0) (9911,element,0)
    static QVTagAddress peerElement(uint16_t element);

private:
    EQVObjectPeer m_kind;
};
