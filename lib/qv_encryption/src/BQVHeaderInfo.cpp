/*
 * Keeps a header's named byte fields in a map and moves the listed ones to or from a stream, in
 * the caller's order and not the map's.
 */
#include "BQVHeaderInfo.h"

void BQVHeaderInfo::setField(const TQVString& name, const char* data, const int& length)
{
    m_fields[name].set(data, length);
}

void BQVHeaderInfo::setField(const TQVString& name, const std::string& value)
{
    const int length = static_cast<int>(value.size());
    m_fields[name].set(value.data(), length);
}

void BQVHeaderInfo::setField(const TQVString& name, const QVSizedChar& value)
{
    m_fields[name] = value;
}

QVSizedChar& BQVHeaderInfo::getField(const TQVString& name)
{
    return m_fields[name];
}

void BQVHeaderInfo::readFields(std::istream& is, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        QVSizedChar& field = getField(name);
        // Once the stream has failed, the remaining fields are emptied, so that none keeps a value
        // from an earlier read.
        if (!is) {
            field.clear();
            continue;
        }
        is >> field;
    }
}

int BQVHeaderInfo::writeFields(std::ostream& os, std::initializer_list<const char*> names)
{
    const std::streampos before = os.tellp();
    for (const char* name : names)
        os << getField(name);
    const std::streampos after = os.tellp();
    // tellp answers -1 on a failed stream or one without positions; the count is then 0.
    if (before == std::streampos(-1) || after == std::streampos(-1))
        return 0;
    return static_cast<int>(after - before);
}
