#pragma once
// A header made of named fields of raw bytes, ordered by name. Concrete
// headers decide which fields they read and write, and in which order.

#include "QVSizedChar.h"
#include "TQVString.h"

#include <initializer_list>
#include <istream>
#include <map>
#include <ostream>
#include <string>

class BQVHeaderInfo
{
public:
    virtual ~BQVHeaderInfo() = default;

    // Reads the header's fields; on malformed input the stream fails.
    virtual void read(std::istream& is) = 0;
    // Writes the header; answers the number of bytes written.
    virtual int write(std::ostream& os) = 0;

    // The field's value becomes a copy of `length` bytes.
    virtual void setField(const TQVString& name, const char* data, const int& length);
    virtual void setField(const TQVString& name, const std::string& value);
    virtual void setField(const TQVString& name, const QVSizedChar& value);
    // The stored value. Asking for an unknown name creates it, empty, so the
    // caller can always write through the reference.
    virtual QVSizedChar& getField(const TQVString& name);

protected:
    BQVHeaderInfo() = default;
    BQVHeaderInfo(const BQVHeaderInfo&) = default;
    BQVHeaderInfo& operator=(const BQVHeaderInfo&) = default;

    // Reads the named fields as sized items, in the order given.
    void readFields(std::istream& is, std::initializer_list<const char*> names);
    // Writes the named fields as sized items; answers the bytes written.
    int writeFields(std::ostream& os, std::initializer_list<const char*> names);

private:
    std::map<TQVString, QVSizedChar> m_fields;
};
