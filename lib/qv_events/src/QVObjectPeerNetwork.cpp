/*
 * Holds both ends of a network connection and moves them through the stream and dataset forms. The
 * stream has no field names, so writer and reader must keep one order, which is also that of the
 * constructor's parameters. The dataset finds each value by its own element, so order does not
 * matter there. Either way, a field that cannot be read keeps its old value.
 */
#include "QVObjectPeerNetwork.h"

#include "IQVDataset.h"
#include "QVEventText.h"
#include "QVException.h"

// Three of the four texts stand side by side in the parameters, in another order than the members,
// so swapped arguments would still compile.
QVObjectPeerNetwork::QVObjectPeerNetwork(TQVString sourceIp, uint16_t number16, TQVString destinationAeTitle,
                                         TQVString sourceAeTitle, TQVString destinationIp, int64_t number64)
    : BQVObjectPeer(Network), m_sourceIp(std::move(sourceIp)), m_destinationIp(std::move(destinationIp)),
      m_sourceAeTitle(std::move(sourceAeTitle)), m_destinationAeTitle(std::move(destinationAeTitle)),
      m_number16(number16), m_number64(number64)
{
}

std::unique_ptr<IQVObjectPeer> QVObjectPeerNetwork::clone() const
{
    return std::make_unique<QVObjectPeerNetwork>(*this);
}

void QVObjectPeerNetwork::assign(const IQVObjectPeer* source)
{
    // Both checks come before the first assignment, so an exception never leaves a half-copied
    // peer.
    if (source == nullptr)
        throw QVException("Failed to assign Network peer - source is NULL", __FILE__, __LINE__);
    const auto* network = dynamic_cast<const QVObjectPeerNetwork*>(source);
    if (network == nullptr)
        throw QVException("Failed to assign Network peer - source is not a network peer", __FILE__, __LINE__);
    if (network == this)
        return;
    m_sourceIp = network->m_sourceIp;
    m_destinationIp = network->m_destinationIp;
    m_sourceAeTitle = network->m_sourceAeTitle;
    m_destinationAeTitle = network->m_destinationAeTitle;
    m_number16 = network->m_number16;
    m_number64 = network->m_number64;
}

void QVObjectPeerNetwork::writeToStream(std::ostream& os) const
{
    BQVObjectPeer::writeToStream(os);
    qvevent::writeSizedText(os, m_sourceIp);
    os << ' ' << m_number16 << ' ';
    qvevent::writeSizedText(os, m_destinationAeTitle);
    os << ' ';
    qvevent::writeSizedText(os, m_sourceAeTitle);
    os << ' ';
    qvevent::writeSizedText(os, m_destinationIp);
    // Written as unsigned, so -1 goes out as 18446744073709551615; the reader must use the same
    // unsigned form.
    os << ' ' << static_cast<uint64_t>(m_number64) << ' ';
}

void QVObjectPeerNetwork::readFromStream(std::istream& is)
{
    BQVObjectPeer::readFromStream(is);
    qvevent::useClassicLocale(is);
    qvevent::readField(is, m_sourceIp);
    // A number above 65535 does not fit and fails the stream. Failure sticks, so the later fields
    // are then left alone as well.
    qvevent::readField(is, m_number16);
    qvevent::readField(is, m_destinationAeTitle);
    qvevent::readField(is, m_sourceAeTitle);
    qvevent::readField(is, m_destinationIp);
    // Read as unsigned because values from 2^63 up would overflow a signed read and fail the
    // stream. The cast turns 18446744073709551615 back into -1.
    uint64_t number = 0;
    if (is >> number)
        m_number64 = static_cast<int64_t>(number);
}

void QVObjectPeerNetwork::writeToDataset(IQVDataset* dataset) const
{
    BQVObjectPeer::writeToDataset(dataset);
    qvevent::insertText(dataset, peerElement(0x1042), m_sourceIp);
    qvevent::insertText(dataset, peerElement(0x1043), m_destinationIp);
    qvevent::insertText(dataset, peerElement(0x1044), m_sourceAeTitle);
    qvevent::insertText(dataset, peerElement(0x1045), m_destinationAeTitle);
    qvevent::insertText(dataset, peerElement(0x1046), TQVString(static_cast<unsigned short>(m_number16)));
    qvevent::insertText(dataset, peerElement(0x1047),
                        TQVString(static_cast<unsigned long long>(static_cast<uint64_t>(m_number64))));
}

void QVObjectPeerNetwork::readFromDataset(IQVDataset* dataset)
{
    BQVObjectPeer::readFromDataset(dataset);
    qvevent::readText(dataset, peerElement(0x1042), m_sourceIp);
    qvevent::readText(dataset, peerElement(0x1043), m_destinationIp);
    qvevent::readText(dataset, peerElement(0x1044), m_sourceAeTitle);
    qvevent::readText(dataset, peerElement(0x1045), m_destinationAeTitle);
    int32_t number16 = 0;
    // Only the low 16 bits are kept: 65616 becomes 80.
    if (qvevent::readSint32(dataset, peerElement(0x1046), number16))
        m_number16 = static_cast<uint16_t>(number16 & 0xFFFF);
    qvevent::readInt64(dataset, peerElement(0x1047), m_number64);
}
