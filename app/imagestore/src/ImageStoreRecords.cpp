#include "ImageStoreRecords.h"

#include <QImage>

#include <cstring>

SerieBilder::SerieBilder() = default;

SerieBilder::~SerieBilder() = default;

DataChange::DataChange() = default;

DataChange::~DataChange() = default;

tagDATA& tagDATA::operator=(const tagDATA& other)
{
    if (this != &other)
        SetName(other.Name());
    return *this;
}

tagDATA::~tagDATA()
{
    if (m_index != nullptr)
        m_index->Remove(Name());
}

std::string_view tagDATA::Name() const
{
    return std::string_view(FileName.m_chars, ::strnlen(FileName.m_chars, SIZE));
}

bool tagDATA::SetName(std::string_view name)
{
    // A load names each image twice; the same name again changes nothing
    // (the characters behind the name are always zero).
    if (name.size() < SIZE && name == Name())
        return true;
    if (m_index != nullptr)
        m_index->Remove(Name());
    size_t length = name.size();
    const bool fits = length < SIZE;
    if (!fits) {
        length = SIZE - 1;
        // Never end inside a UTF-8 sequence: drop continuation bytes and the
        // lead byte they belong to.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u)
            --length;
    }
    // The source may lie inside the record's own name.
    std::memmove(FileName.m_chars, name.data(), length);
    std::memset(FileName.m_chars + length, 0, SIZE - length);
    if (m_index != nullptr)
        m_index->Add(Name());
    return fits;
}

void tagDATA::JoinIndex(FileNameIndex* index)
{
    if (m_index == index)
        return;
    if (m_index != nullptr)
        m_index->Remove(Name());
    m_index = index;
    if (m_index != nullptr)
        m_index->Add(Name());
}

void FileNameIndex::Add(std::string_view name)
{
    if (name.empty())
        return;
    const auto found = m_counts.find(name);
    if (found != m_counts.end())
        ++found->second;
    else
        m_counts.emplace(std::string(name), 1);
}

void FileNameIndex::Remove(std::string_view name)
{
    if (name.empty())
        return;
    const auto found = m_counts.find(name);
    if (found == m_counts.end())
        return;
    if (--found->second == 0)
        m_counts.erase(found);
}

bool FileNameIndex::Holds(std::string_view name) const
{
    return !name.empty() && m_counts.find(name) != m_counts.end();
}
