/*
 * Implements an event that owns an ordered list of object formats behind the common header.
 * Formats are cloned on the way in, and getFormat clones on the way out, while getFormats lends
 * the owned objects. Both serialised forms hold the header, the format count and then the formats,
 * and both readers replace the list with objects made by the factory, so the format prototypes
 * must be registered before reading. An unknown kind ends the reading of a text, but costs a
 * dataset only that one item, because items there are addressed by index.
 */
#include "BQVSingleObjectEvent.h"

#include "BQVEventFactory.h"
#include "BQVObjectFormat.h"
#include "IQVDataset.h"
#include "IQVEventHandler.h"
#include "QVEventText.h"

#include <algorithm>

namespace {

constexpr uint16_t kFormatCountElement = 0x1011;

} // namespace

BQVSingleObjectEvent::BQVSingleObjectEvent(EQVEventType type, int16_t category, const IQVObjectFormat* format)
    : BQVEvent(type, category, TQVString(), 0)
{
    addFormat(format);
}

// IQVEvent is a virtual base, so this most derived class initialises it itself. The formats are
// cloned one by one, which keeps a clone of the event independent of its source.
BQVSingleObjectEvent::BQVSingleObjectEvent(const BQVSingleObjectEvent& other) : IQVEvent(), BQVEvent(other)
{
    m_formats.reserve(other.m_formats.size());
    for (const auto& format : other.m_formats)
        m_formats.push_back(format->clone());
}

void BQVSingleObjectEvent::accept(IQVEventHandler* handler)
{
    handler->handleEvent(this);
}

std::unique_ptr<IQVEvent> BQVSingleObjectEvent::clone() const
{
    return std::make_unique<BQVSingleObjectEvent>(*this);
}

std::unique_ptr<IQVObjectFormat> BQVSingleObjectEvent::getFormat() const
{
    if (m_formats.empty())
        return nullptr;
    return m_formats.front()->clone();
}

// The pointers stay owned by the event and die with it, or as soon as setFormat or one of the
// readers clears the list.
std::vector<IQVObjectFormat*> BQVSingleObjectEvent::getFormats() const
{
    std::vector<IQVObjectFormat*> formats;
    formats.reserve(m_formats.size());
    for (const auto& format : m_formats)
        formats.push_back(format.get());
    return formats;
}

void BQVSingleObjectEvent::addFormat(const IQVObjectFormat* format)
{
    // Null is ignored, so constructing with null or calling setFormat(nullptr) gives an event
    // without formats.
    if (format != nullptr)
        m_formats.push_back(format->clone());
}

void BQVSingleObjectEvent::setFormat(const IQVObjectFormat* format)
{
    m_formats.clear();
    addFormat(format);
}

void BQVSingleObjectEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    os << static_cast<int32_t>(m_formats.size()) << ' ';
    for (const auto& format : m_formats)
        format->writeToStream(os);
}

void BQVSingleObjectEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    int32_t count = 0;
    // A number out of range fails but still stores the nearest limit in count, so it is reset to
    // 0.
    if (!(is >> count))
        count = 0;
    m_formats.clear();
    // An excessive count refuses the whole list, which is already empty here; a negative one
    // passes and the loop does not run.
    if (count > static_cast<int32_t>(qvevent::MaxTextCount)) {
        is.setstate(std::ios::failbit);
        return;
    }
    const BQVEventFactory& factory = BQVEventFactory::instance();
    // The format the text breaks off in is kept, none after it.
    for (int32_t i = 0; i < count && is; ++i) {
        const uint8_t kind = BQVObjectFormat::readKindFromStream(is);
        std::unique_ptr<IQVObjectFormat> format =
            factory.createFormat(static_cast<IQVObjectFormat::EQVObjectFormat>(kind));
        if (!format) {
            // A kind without a prototype: what follows cannot be told apart.
            is.setstate(std::ios::failbit);
            return;
        }
        format->readFromStream(is);
        m_formats.push_back(std::move(format));
    }
}

void BQVSingleObjectEvent::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
    qvevent::insertText(dataset, qvevent::eventElement(kFormatCountElement),
                        TQVString(static_cast<int>(m_formats.size())));
    int32_t index = 0;
    for (const auto& format : m_formats) {
        // Renumbers by list position, because the index selects the dataset item. Formats read
        // from items 0 and 2 are written as items 0 and 1, which matches the count written above.
        format->setIndex(index++);
        format->writeToDataset(dataset);
    }
}

void BQVSingleObjectEvent::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
    int32_t count = 0;
    qvevent::readSint32(dataset, qvevent::eventElement(kFormatCountElement), count);
    m_formats.clear();
    // Items beyond the bound of text counts are not looked for.
    count = std::min(count, static_cast<int32_t>(qvevent::MaxTextCount));
    const BQVEventFactory& factory = BQVEventFactory::instance();
    for (int32_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        if (!BQVObjectFormat::readKindFromDataset(dataset, i, kind))
            continue;
        std::unique_ptr<IQVObjectFormat> format =
            factory.createFormat(static_cast<IQVObjectFormat::EQVObjectFormat>(kind));
        if (!format)
            continue;
        // Must precede the read, which builds its element paths from this index.
        format->setIndex(i);
        format->readFromDataset(dataset);
        m_formats.push_back(std::move(format));
    }
}
