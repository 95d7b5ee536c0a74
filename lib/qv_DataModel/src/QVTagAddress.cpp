/*
 * Builds and takes apart the step lists that locate a node in a nested dataset, and prints them.
 * The constructors, append calls and the + operators add steps at the back, while prependNamed
 * puts one in front, so the outermost step stays first. Operations that read or remove a step
 * check for an empty list first and go through one shared function to throw.
 */
#include "QVTagAddress.h"

#include "QVDataModelException.h"
#include "QVStringSplitter.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctagkey.h>

#include <ios>

QVTagAddressElement::QVTagAddressElement(const TQVString& name, int index)
    : m_index(index), m_name(name)
{
}

QVTagAddressElement::QVTagAddressElement(unsigned short group, unsigned short element, int index)
    : m_group(group), m_element(element), m_index(index)
{
}

std::ostream& operator<<(std::ostream& os, const QVTagAddressElement& step)
{
    // Hex applies only to group and element, without zero padding: group 0x0010 prints as 10.
    // Switching back to decimal also keeps later output on the stream decimal. An index of -1
    // prints as 4294967295.
    os << std::hex << "(" << step.getGroup() << ", " << step.getElement() << std::dec
       << ") - Name=[" << step.getName() << "] - Index=["
       << static_cast<uint32_t>(step.getIndex()) << "]";
    return os;
}

bool QVIsPrivateGroup(unsigned short group)
{
    // A fixed list, not the DICOM odd-group rule: 0x0011 gives false here.
    switch (group) {
    case 0x3333:
    case 0x9911:
    case 0x9913:
    case 0x9915:
    case 0x9917:
    case 0x9919:
        return true;
    default:
        return false;
    }
}

QVTagAddress::QVTagAddress(unsigned short group, unsigned short element, int index)
{
    m_steps.emplace_back(group, element, index);
}

QVTagAddress::QVTagAddress(const DcmTagKey& key, int index)
{
    m_steps.emplace_back(key.getGroup(), key.getElement(), index);
}

QVTagAddress::QVTagAddress(const TQVString& path, int index)
{
    const QVStringSplitter splitter(path, "/", false);
    const auto& tokens = splitter.getTokens();
    // "a/b/c" with index 2 becomes a[0], b[0], c[2].
    for (size_t i = 0; i < tokens.size(); ++i)
        m_steps.emplace_back(tokens[i], i + 1 == tokens.size() ? index : 0);
}

void QVTagAddress::append(unsigned short group, unsigned short element, int index)
{
    m_steps.emplace_back(group, element, index);
}

void QVTagAddress::appendElement(const QVTagAddressElement& step)
{
    m_steps.push_back(step);
}

void QVTagAddress::prependNamed(const TQVString& name, int index)
{
    m_steps.emplace_front(name, index);
}

namespace {
[[noreturn]] void throwEmptyAddress(const char* operation, int line)
{
    throw QVDataModelException(TQVString(operation) + " on an empty tag address", __FILE__, line);
}
} // namespace

QVTagAddressElement QVTagAddress::popFront()
{
    if (m_steps.empty())
        throwEmptyAddress("popFront", __LINE__);
    // Copied before the pop, which destroys the list node.
    QVTagAddressElement step = m_steps.front();
    m_steps.pop_front();
    return step;
}

QVTagAddressElement QVTagAddress::popBack()
{
    if (m_steps.empty())
        throwEmptyAddress("popBack", __LINE__);
    QVTagAddressElement step = m_steps.back();
    m_steps.pop_back();
    return step;
}

const QVTagAddressElement& QVTagAddress::lastElement() const
{
    if (m_steps.empty())
        throwEmptyAddress("lastElement", __LINE__);
    // The reference holds until this step is removed; adding steps does not disturb a std::list
    // node.
    return m_steps.back();
}

bool QVTagAddress::isPrivateLeaf() const
{
    // A named step has group 0 and so is not private.
    return QVIsPrivateGroup(lastElement().getGroup());
}

QVTagAddress operator+(const QVTagAddress& a, const QVTagAddress& b)
{
    QVTagAddress result(a);
    for (const auto& step : b)
        result.appendElement(step);
    return result;
}

QVTagAddress operator+(const QVTagAddress& a, const QVTagAddressElement& step)
{
    QVTagAddress result(a);
    result.appendElement(step);
    return result;
}

std::ostream& operator<<(std::ostream& os, const QVTagAddress& address)
{
    for (const auto& step : address)
        os << step;
    return os;
}
