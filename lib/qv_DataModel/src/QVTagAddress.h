#pragma once
// The address of one node inside a nested dataset: a list of steps, the first
// one outermost. A DICOM step is a tag (group, element) with an index that
// chooses an item of a sequence; an XML step is a name with an index that
// chooses among children of that name.

#include "TQVString.h"

#include <cstdint>
#include <list>
#include <ostream>

class DcmTagKey;

class QVTagAddressElement
{
public:
    // A named step; group and element 0.
    QVTagAddressElement(const TQVString& name, int index);
    // A DICOM step; the name stays empty.
    QVTagAddressElement(unsigned short group, unsigned short element, int index);
    QVTagAddressElement(const QVTagAddressElement&) = default;
    QVTagAddressElement& operator=(const QVTagAddressElement&) = default;
    virtual ~QVTagAddressElement() = default;

    unsigned short getGroup() const { return m_group; }
    unsigned short getElement() const { return m_element; }
    int getIndex() const { return m_index; }
    TQVString getName() const { return m_name; }

private:
    unsigned short m_group = 0;
    unsigned short m_element = 0;
    int32_t m_index = 0;
    TQVString m_name;
};

// "(<group hex>, <element hex>) - Name=[<name>] - Index=[<index as unsigned>]"
std::ostream& operator<<(std::ostream& os, const QVTagAddressElement& step);

class QVTagAddress
{
public:
    QVTagAddress() = default;
    QVTagAddress(unsigned short group, unsigned short element, int index);
    QVTagAddress(const DcmTagKey& key, int index);
    // Named steps from a "/"-separated text; empty parts make no step, and only
    // the last step carries the index.
    QVTagAddress(const TQVString& path, int index);
    QVTagAddress(const QVTagAddress&) = default;
    QVTagAddress& operator=(const QVTagAddress&) = default;
    virtual ~QVTagAddress() = default;

    void append(unsigned short group, unsigned short element, int index);
    void appendElement(const QVTagAddressElement& step);
    void prependNamed(const TQVString& name, int index);

    // The four operations below need at least one step; on an empty address
    // they raise QVDataModelException.
    QVTagAddressElement popFront();
    QVTagAddressElement popBack();
    const QVTagAddressElement& lastElement() const;
    // The last step lies in one of the system's private groups.
    bool isPrivateLeaf() const;

    bool isEmpty() const { return m_steps.empty(); }
    void clear() { m_steps.clear(); }
    size_t size() const { return m_steps.size(); }

    using const_iterator = std::list<QVTagAddressElement>::const_iterator;
    const_iterator begin() const { return m_steps.begin(); }
    const_iterator end() const { return m_steps.end(); }

private:
    std::list<QVTagAddressElement> m_steps;
};

// The system's own private groups: 3333, 9911, 9913, 9915, 9917, 9919.
bool QVIsPrivateGroup(unsigned short group);

QVTagAddress operator+(const QVTagAddress& a, const QVTagAddress& b);
QVTagAddress operator+(const QVTagAddress& a, const QVTagAddressElement& step);
// Every step in its step form, back to back.
std::ostream& operator<<(std::ostream& os, const QVTagAddress& address);
