#include "TItemData.h"

#include "IQVDataset.h"
#include "SeriesImageRow.h"
#include "TElTree.h"
#include "TListView.h"

#include <cstring>
#include <memory_resource>
#include <string_view>

namespace {

// A packed text's length: one byte below 255, else 255 and four bytes.
size_t ReadItemTextLength(std::string_view packed, size_t& at)
{
    const auto first = static_cast<unsigned char>(packed[at++]);
    if (first < 0xFF) {
        return first;
    }
    uint32_t length = 0;
    std::memcpy(&length, packed.data() + at, sizeof length);
    at += sizeof length;
    return length;
}

template <class Packed>
void AppendItemTextLength(Packed& packed, size_t length)
{
    if (length < 0xFF) {
        packed.push_back(static_cast<char>(length));
        return;
    }
    packed.push_back(static_cast<char>(0xFF));
    const auto value = static_cast<uint32_t>(length);
    packed.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The records are made where the tree items are, side by side with the
// items of their row.
std::pmr::memory_resource& ItemDataPool()
{
    return TElTreeBlocks();
}

} // namespace

void* TItemData::operator new(std::size_t size)
{
    return ItemDataPool().allocate(size, alignof(TItemData));
}

void TItemData::operator delete(void* record, std::size_t size)
{
    ItemDataPool().deallocate(record, size, alignof(TItemData));
}

TItemData::TItemData(IQVDataset* row) : m_dataset(row) {}

// The texts are packed as entries of the texts that are set (not empty):
// the field's number, its length, its bytes. A series record mostly sets two
// short texts, which then fit the string's own buffer; an entry for each of
// the fourteen texts would not.
TQVString TItemData::text(TextField field) const
{
    size_t at = 0;
    while (at < m_texts.size()) {
        const auto entryField = static_cast<unsigned char>(m_texts[at++]);
        const size_t length = ReadItemTextLength({m_texts.data(), m_texts.size()}, at);
        if (entryField == field) {
            return TQVString(m_texts.data() + at, length);
        }
        at += length;
    }
    return TQVString();
}

void TItemData::setText(TextField field, const TQVString& value)
{
    size_t at = 0;
    while (at < m_texts.size()) {
        const size_t start = at;
        const auto entryField = static_cast<unsigned char>(m_texts[at++]);
        const size_t oldLength = ReadItemTextLength({m_texts.data(), m_texts.size()}, at);
        if (entryField != field) {
            at += oldLength;
            continue;
        }
        if (value.empty()) {
            m_texts.erase(start, at - start + oldLength);
            return;
        }
        // Replaced where it lies.
        std::string head(1, static_cast<char>(field));
        AppendItemTextLength(head, value.size());
        m_texts.replace(start, at - start + oldLength, head.size() + value.size(), '\0');
        std::memcpy(m_texts.data() + start, head.data(), head.size());
        std::memcpy(m_texts.data() + start + head.size(), value.data(), value.size());
        return;
    }
    if (value.empty()) {
        return;
    }
    m_texts.push_back(static_cast<char>(field));
    AppendItemTextLength(m_texts, value.size());
    m_texts.append(value.data(), value.size());
}

TItemData::~TItemData()
{
    ClearImageItems();
    while (!HangingDatasets.empty()) {
        delete HangingDatasets.front();
        HangingDatasets.pop_front();
    }
    while (!PresentationStates.empty()) {
        delete PresentationStates.front();
        PresentationStates.pop_front();
    }
}

TListItem* TItemData::TakeImageItem(std::list<TListItem*>::iterator at)
{
    TListItem* entry = *at;
    ImageItems.erase(at);
    if (m_imageItemTakings)
        ++*m_imageItemTakings;
    return entry;
}

void TItemData::ShareImageColumns(TListItem& entry)
{
    if (!m_sharedImageColumns)
        m_sharedImageColumns = std::make_unique<SharedEntryColumns>();
    m_sharedImageColumns->Share(entry);
}

TItemData::ImageItemsWatch TItemData::WatchImageItems()
{
    if (!m_imageItemTakings)
        m_imageItemTakings = std::make_shared<uint32_t>(0);
    return ImageItemsWatch(m_imageItemTakings);
}

void TItemData::ClearImageItems()
{
    if (m_imageItemTakings)
        ++*m_imageItemTakings;
    while (!ImageItems.empty()) {
        TListItem* entry = ImageItems.front();
        ImageItems.pop_front();
        if (entry) {
            delete static_cast<IQVDataset*>(entry->Data);
            entry->Data = nullptr;
            // An entry that still sits in a list is taken out of it there;
            // the entries of the record live outside any list.
            if (entry->ListView()) {
                entry->Delete();
            } else {
                delete entry;
            }
        }
    }
}

int32_t TItemData::GetImageRemainder() const
{
    return m_imageTotal - m_imageStart;
}

int32_t TItemData::GetImageCount() const
{
    return m_imageRange ? m_imageStart : GetImageRemainder();
}
