#include "TItemData.h"

#include "IQVDataset.h"
#include "TListView.h"

#include <cstring>
#include <string_view>

namespace {

// A packed text's length: one byte below 255, else 255 and four bytes.
size_t ReadItemTextLength(const std::string& packed, size_t& at)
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

void AppendItemTextLength(std::string& packed, size_t length)
{
    if (length < 0xFF) {
        packed.push_back(static_cast<char>(length));
        return;
    }
    packed.push_back(static_cast<char>(0xFF));
    const auto value = static_cast<uint32_t>(length);
    packed.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

TItemData::TItemData(IQVDataset* row) : m_dataset(row) {}

TQVString TItemData::text(TextField field) const
{
    if (m_texts.empty()) {
        return TQVString();
    }
    size_t at = 0;
    for (int i = 0; i < field; ++i) {
        at += ReadItemTextLength(m_texts, at);
    }
    const size_t length = ReadItemTextLength(m_texts, at);
    return TQVString(m_texts.data() + at, length);
}

void TItemData::setText(TextField field, const TQVString& value)
{
    if (m_texts.empty()) {
        if (value.empty()) {
            return;
        }
        m_texts.assign(static_cast<size_t>(TextFieldCount), '\0'); // every text empty
    }
    size_t at = 0;
    for (int i = 0; i < field; ++i) {
        at += ReadItemTextLength(m_texts, at);
    }
    // The field's length and text are replaced where they lie: the records
    // of a tree set several texts each, and the string grows geometrically
    // instead of being made anew for every one.
    const size_t start = at;
    const size_t oldLength = ReadItemTextLength(m_texts, at);
    std::string prefix;
    AppendItemTextLength(prefix, value.size());
    m_texts.replace(start, at - start + oldLength, prefix.size() + value.size(), '\0');
    std::memcpy(m_texts.data() + start, prefix.data(), prefix.size());
    std::memcpy(m_texts.data() + start + prefix.size(), value.data(), value.size());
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

void TItemData::ClearImageItems()
{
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
