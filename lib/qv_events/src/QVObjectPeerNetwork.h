#pragma once
// A network partner: addresses and AE titles of both ends and two numbers.

#include "BQVObjectPeer.h"
#include "TQVString.h"

class QVObjectPeerNetwork : public BQVObjectPeer
{
public:
    QVObjectPeerNetwork(TQVString sourceIp, uint16_t number16, TQVString destinationAeTitle,
                        TQVString sourceAeTitle, TQVString destinationIp, int64_t number64);
    QVObjectPeerNetwork(const QVObjectPeerNetwork&) = default;
    ~QVObjectPeerNetwork() override = default;

    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) const override;
    std::unique_ptr<IQVObjectPeer> clone() const override;
    // Takes the texts and numbers of another network peer. Null, or a peer of
    // another kind, raises QVException and leaves this peer as it was.
    void assign(const IQVObjectPeer* source);

    const TQVString& getSourceIp() const { return m_sourceIp; }
    const TQVString& getDestinationIp() const { return m_destinationIp; }
    const TQVString& getSourceAeTitle() const { return m_sourceAeTitle; }
    const TQVString& getDestinationAeTitle() const { return m_destinationAeTitle; }
    uint16_t getNumber16() const { return m_number16; }
    int64_t getNumber64() const { return m_number64; }

private:
    TQVString m_sourceIp;
    TQVString m_destinationIp;
    TQVString m_sourceAeTitle;
    TQVString m_destinationAeTitle;
    uint16_t m_number16;
    int64_t m_number64;
};
