/*
 * Moves a transfer event between memory, its text form and its dataset form. Every read and write
 * lets the base class do its part first and then handles the fields added here. A peer is stored
 * behind its kind: a reader takes the kind, has the factory make a peer for it and lets that peer
 * read its own fields. The text form is positional, so its reader and writer must keep the same
 * order, while the dataset form finds each field by its element.
 */
#include "BQVTransferObjectEvent.h"

#include "BQVEventFactory.h"
#include "BQVObjectPeer.h"
#include "IQVDataset.h"
#include "IQVEventHandler.h"
#include "QVEventText.h"

namespace {

// Both dataset methods use these numbers through eventElement, so a changed value no longer finds
// the field in datasets written before.
constexpr uint16_t kFirstDateTimeElement = 0x1031;
constexpr uint16_t kSecondDateTimeElement = 0x1032;
constexpr uint16_t kTransferFlagElement = 0x1033;
constexpr uint16_t kTransferNumberElement = 0x1006;

} // namespace

BQVTransferObjectEvent::BQVTransferObjectEvent(EQVEventType type, int16_t category, int8_t flag,
                                               const IQVObjectFormat* format, const IQVObjectPeer* peer)
    : BQVSingleObjectEvent(type, category, format), m_flag(flag)
{
    setPeer(peer);
}

// IQVEvent is a virtual base, so the most derived class has to construct it; it holds no data that
// would need copying. The peer is cloned because each event owns its own.
BQVTransferObjectEvent::BQVTransferObjectEvent(const BQVTransferObjectEvent& other)
    : IQVEvent(), BQVSingleObjectEvent(other), m_peer(other.m_peer ? other.m_peer->clone() : nullptr),
      m_firstDateTime(other.m_firstDateTime), m_secondDateTime(other.m_secondDateTime), m_flag(other.m_flag),
      m_number(other.m_number)
{
}

void BQVTransferObjectEvent::accept(IQVEventHandler* handler)
{
    handler->handleTransferObjectEvent(this);
}

std::unique_ptr<IQVEvent> BQVTransferObjectEvent::clone() const
{
    return std::make_unique<BQVTransferObjectEvent>(*this);
}

// The clone is made before the assignment deletes the old peer, so passing the event's own
// getPeer() works.
void BQVTransferObjectEvent::setPeer(const IQVObjectPeer* peer)
{
    m_peer = peer != nullptr ? peer->clone() : nullptr;
}

void BQVTransferObjectEvent::writeToStream(std::ostream& os) const
{
    BQVSingleObjectEvent::writeToStream(os);
    // A peer writes its kind itself. Without one, 255 takes the kind's place, widened to 16 bits
    // because a uint8_t would go out as a character.
    if (m_peer)
        m_peer->writeToStream(os);
    else
        os << static_cast<uint16_t>(NoPeerKind) << ' ';
    os << ' ';
    os << static_cast<int>(m_flag) << ' ';
    qvevent::writeDateTime(os, m_firstDateTime);
    os << ' ';
    qvevent::writeDateTime(os, m_secondDateTime);
    os << ' ';
    // Written as unsigned: -1 goes out as 18446744073709551615, and the reader's cast back gives
    // -1 again.
    os << static_cast<uint64_t>(m_number) << ' ';
}

void BQVTransferObjectEvent::readFromStream(std::istream& is)
{
    // Dropped first, so that a read that stops early does not leave the peer of the earlier
    // content.
    m_peer.reset();
    BQVSingleObjectEvent::readFromStream(is);
    if (!is)
        return;
    const uint8_t kind = BQVObjectPeer::readKindFromStream(is);
    if (!is)
        return;
    if (kind != NoPeerKind) {
        m_peer = BQVEventFactory::instance().createPeer(static_cast<IQVObjectPeer::EQVObjectPeer>(kind));
        if (!m_peer) {
            // A kind without a prototype: its fields cannot be told apart.
            is.setstate(std::ios::failbit);
            return;
        }
        m_peer->readFromStream(is);
    }
    // Read as a number and cut to its low 8 bits, so both -1 and 255 give the flag -1. If
    // extraction fails, the flag keeps its value.
    int32_t flag = 0;
    if (is >> flag)
        m_flag = static_cast<int8_t>(flag & 0xFF);
    qvevent::readDateTime(is, m_firstDateTime);
    qvevent::readDateTime(is, m_secondDateTime);
    uint64_t number = 0;
    if (is >> number)
        m_number = static_cast<int64_t>(number);
}

void BQVTransferObjectEvent::writeToDataset(IQVDataset* dataset)
{
    BQVSingleObjectEvent::writeToDataset(dataset);
    // Year first, which the reader's ISO parser takes back.
    qvevent::insertText(dataset, qvevent::eventElement(kFirstDateTimeElement), qvevent::dateTimeText(m_firstDateTime));
    qvevent::insertText(dataset, qvevent::eventElement(kSecondDateTimeElement),
                        qvevent::dateTimeText(m_secondDateTime));
    qvevent::insertText(dataset, qvevent::eventElement(kTransferFlagElement), TQVString(static_cast<int>(m_flag)));
    qvevent::insertText(dataset, qvevent::eventElement(kTransferNumberElement),
                        TQVString(static_cast<unsigned long long>(static_cast<uint64_t>(m_number))));
    // Without a peer this step writes nothing; the 255 of the text form is not used here.
    if (m_peer)
        m_peer->writeToDataset(dataset);
}

void BQVTransferObjectEvent::readFromDataset(IQVDataset* dataset)
{
    BQVSingleObjectEvent::readFromDataset(dataset);
    TQVString text;
    // An element that cannot be read leaves the date-time as it was.
    if (qvevent::readText(dataset, qvevent::eventElement(kFirstDateTimeElement), text))
        qvevent::parseDateTimeText(text, m_firstDateTime);
    if (qvevent::readText(dataset, qvevent::eventElement(kSecondDateTimeElement), text))
        qvevent::parseDateTimeText(text, m_secondDateTime);
    int32_t flag = 0;
    if (qvevent::readSint32(dataset, qvevent::eventElement(kTransferFlagElement), flag))
        m_flag = static_cast<int8_t>(flag & 0xFF);
    // The whole 64-bit value from the element's text.
    qvevent::readInt64(dataset, qvevent::eventElement(kTransferNumberElement), m_number);
    // The start value 0 is also the Network kind, so only hasKind tells a missing kind from a real
    // one.
    uint8_t kind = 0;
    const bool hasKind = BQVObjectPeer::readKindFromDataset(dataset, kind);
    m_peer.reset();
    if (hasKind) {
        m_peer = BQVEventFactory::instance().createPeer(static_cast<IQVObjectPeer::EQVObjectPeer>(kind));
        // Unlike in the text form, an unknown kind is no failure: the event just ends up without a
        // peer, and no later field depends on it.
        if (m_peer)
            m_peer->readFromDataset(dataset);
    }
}
