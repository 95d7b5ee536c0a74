/*
 * Stores a list of texts behind the transfer part, as a counted sequence in the text form and as
 * numbered items in the dataset form. The writers store the count because the readers use it to
 * know how many entries to look for. Order is kept by the position in the text or by the item
 * index in the dataset.
 */
#include "QVRouteEvent.h"

#include "IQVDataset.h"
#include "IQVEventHandler.h"
#include "QVEventText.h"

#include <algorithm>

namespace {

constexpr uint16_t kRouteCountElement = 0x1012;

// (9911,1000,0) (FFFE,E000,0) (9911,1090,i) (FFFE,E000,0) (9911,1091,0)
QVTagAddress routeEntryAddress(int32_t index)
{
    QVTagAddress address = qvevent::eventItem();
    address.append(0x9911, 0x1090, index);
    address.append(0xFFFE, 0xE000, 0);
    address.append(0x9911, 0x1091, 0);
    return address;
}

} // namespace

QVRouteEvent::QVRouteEvent(EQVEventType type, int16_t category) : BQVTransferObjectEvent(type, category, 0) {}

// IQVEvent is a virtual base, which the most derived class initialises; it is default-constructed
// here, not copied from other.
QVRouteEvent::QVRouteEvent(const QVRouteEvent& other)
    : IQVEvent(), BQVTransferObjectEvent(other), m_route(other.m_route)
{
    setTime(other.getTime());
}

void QVRouteEvent::accept(IQVEventHandler* handler)
{
    handler->handleRouteEvent(this);
}

std::unique_ptr<IQVEvent> QVRouteEvent::clone() const
{
    return std::make_unique<QVRouteEvent>(*this);
}

void QVRouteEvent::writeToStream(std::ostream& os) const
{
    BQVTransferObjectEvent::writeToStream(os);
    os << static_cast<uint32_t>(m_route.size()) << ' ';
    for (const TQVString& entry : m_route) {
        qvevent::writeSizedText(os, entry);
        os << ' ';
    }
}

void QVRouteEvent::readFromStream(std::istream& is)
{
    BQVTransferObjectEvent::readFromStream(is);
    uint32_t count = 0;
    if (!(is >> count))
        count = 0;
    // A count above the bound fails the stream before an entry is read, so the route stays as it
    // was.
    if (count > qvevent::MaxTextCount) {
        is.setstate(std::ios::failbit);
        return;
    }
    qvevent::skipOne(is);
    // The entry the text breaks off in is kept, none after it.
    for (uint32_t i = 0; i < count && is; ++i) {
        TQVString entry = qvevent::readSizedText(is);
        qvevent::skipOne(is);
        m_route.push_back(std::move(entry));
    }
}

void QVRouteEvent::writeToDataset(IQVDataset* dataset)
{
    BQVTransferObjectEvent::writeToDataset(dataset);
    qvevent::insertText(dataset, qvevent::eventElement(kRouteCountElement),
                        TQVString(static_cast<unsigned int>(m_route.size())));
    // Indexes start at 0: three entries give the count 3 and items 0, 1 and 2, the range
    // readFromDataset walks.
    int32_t index = 0;
    for (const TQVString& entry : m_route)
        qvevent::insertText(dataset, routeEntryAddress(index++), entry);
}

void QVRouteEvent::readFromDataset(IQVDataset* dataset)
{
    BQVTransferObjectEvent::readFromDataset(dataset);
    int32_t count = 0;
    qvevent::readSint32(dataset, qvevent::eventElement(kRouteCountElement), count);
    // Items beyond the bound of text counts are not looked for.
    count = std::min(count, static_cast<int32_t>(qvevent::MaxTextCount));
    // A zero or negative count reads nothing. An item that is not found leaves no gap: with count
    // 3 and item 1 missing, items 0 and 2 become neighbours in the list.
    for (int32_t i = 0; i < count; ++i) {
        TQVString entry;
        if (qvevent::readText(dataset, routeEntryAddress(i), entry))
            m_route.push_back(std::move(entry));
    }
}
