/*
 * Presents one DCMTK element through the typed getters and setters of the data model. The object
 * either owns its node or points at one that belongs elsewhere; m_owns decides whether the
 * destructor deletes it. getString() and setString() translate through m_codec, so callers see
 * decoded text while the node keeps the bytes of its character set. The node can be missing: the
 * date, time and byte-array getters then throw, and the other getters answer a default value.
 */
#include "QVDicomDataElement.h"

#include "QVDataModelException.h"
#include "QVLog.h"
#include "QVValueType.h"

#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrdt.h>
#include <dcmtk/dcmdata/dcvrtm.h>

#include <limits>
#include <sstream>

namespace {

DcmTag tagOf(const QVTagAddressElement& step, bool privateLeaf)
{
    const DcmTagKey key(step.getGroup(), step.getElement());
    // The creator is part of the dictionary look-up that gives a private tag its value
    // representation; the key alone would not find the private entry.
    return privateLeaf ? DcmTag(key, QVDicomDataElement::PrivateCreator) : DcmTag(key);
}

// Date parsing of a range part: DICOM forms (old ones accepted) that also
// make a valid ISO date.
bool parseDate(const std::string& text, OFDate& date)
{
    if (DcmDate::getOFDateFromString(text.c_str(), text.size(), date, OFTrue).bad())
        return false;
    OFString iso;
    return date.getISOFormattedDate(iso, OFTrue);
}

} // namespace

QVDicomDataElement::QVDicomDataElement(const QVTagAddress& address, const TQVString& value)
    : BQVDataElement(address, VT_NONE), m_owns(true)
{
    // The base starts with VT_NONE because the type follows from the VR that the dictionary gives
    // for the tag. If no node can be made it stays VT_NONE, and the object behaves as an empty
    // element.
    const DcmTag tag = tagOf(address.lastElement(), address.isPrivateLeaf());
    DcmElement* node = nullptr;
    if (DcmItem::newDicomElementWithVR(node, tag).good() && node != nullptr) {
        m_node = node;
        m_node->putString(value.c_str());
        setValueType(valueTypeOf(m_node->getVR()));
    } else {
        delete node;
        QV_LOG(QV_LOG_WARN, "No DICOM element can be made for " << address);
    }
}

QVDicomDataElement::QVDicomDataElement(DcmElement* node, bool owns, const QVTagAddress& address,
                                       const QVDicomTextCodec& codec)
    : BQVDataElement(address, VT_NONE), m_owns(owns), m_node(node), m_codec(codec)
{
    // Without an address the node is named by its own group and element number, which says nothing
    // about a sequence it may sit in.
    if (address.isEmpty() && node != nullptr)
        setTagAddress(QVTagAddress(node->getGTag(), node->getETag(), 0));
    if (node != nullptr)
        setValueType(valueTypeOf(node->getVR()));
}

// A copy owns its clone even when the source only pointed at its node, so it does not depend on
// the source's node. The bytes are recoded to UTF-8 because m_codec is not taken over from the
// source.
QVDicomDataElement::QVDicomDataElement(const QVDicomDataElement& other)
    : BQVDataElement(other), m_owns(true)
{
    if (other.m_node == nullptr)
        return;
    // The unique_ptr holds the clone until the recoding is done: if that throws, this destructor
    // does not run and the clone would leak.
    std::unique_ptr<DcmElement> copy(dynamic_cast<DcmElement*>(other.m_node->clone()));
    if (!copy)
        throw QVDataModelException("Copy Offis Element failed.", __FILE__, __LINE__);
    QVDicomTextCodec::recode(*copy, other.m_codec, QVDicomTextCodec::utf8());
    m_node = copy.release();
}

QVDicomDataElement::~QVDicomDataElement()
{
    if (m_owns)
        delete m_node;
}

uint8_t QVDicomDataElement::valueTypeOf(DcmEVR vr)
{
    switch (vr) {
    case EVR_AE:
    case EVR_CS:
    case EVR_LO:
    case EVR_LT:
    case EVR_SH:
    case EVR_ST:
    case EVR_UI:
        return VT_STRING;
    case EVR_SS:
        return VT_SINT16;
    case EVR_US:
        return VT_UINT16;
    // IS and DS are stored as text but are classed by meaning: IS joins SL as a 32-bit number, DS
    // joins FD as a double.
    case EVR_IS:
    case EVR_SL:
        return VT_SINT32;
    case EVR_UL:
        return VT_UINT32;
    case EVR_FL:
        return VT_FLOAT32;
    case EVR_DS:
    case EVR_FD:
        return VT_FLOAT64;
    case EVR_DA:
        return VT_DATE;
    case EVR_TM:
        return VT_TIME;
    case EVR_DT:
        return VT_DATETIME;
    case EVR_PN:
        return VT_PERSONNAME;
    default:
        // AS, AT, OB, OD, OF, OL, OV, OW, SQ, SV, UC, UN, UR, UT, UV and
        // DCMTK's internal VRs.
        return VT_NONE;
    }
}

// Hands the duty to delete the node to someone else. The codec changes with it, as the bytes are
// now read in the character set of the new holder; nothing is recoded here, so they must already
// be in that form.
void QVDicomDataElement::disownDcmElement(const QVDicomTextCodec& codec)
{
    m_owns = false;
    m_codec = codec;
}

void QVDicomDataElement::reclaimDcmElement(const QVDicomTextCodec& codec)
{
    m_owns = true;
    m_codec = codec;
}

bool QVDicomDataElement::storedText(std::string& bytes) const
{
    char* text = nullptr;
    Uint32 length = 0;
    // DCMTK hands back a pointer into the node, so the bytes are copied at once. An empty value
    // counts as no text.
    if (m_node == nullptr || m_node->getString(text, length).bad() || text == nullptr || length == 0)
        return false;
    bytes.assign(text, length);
    return true;
}

TQVString QVDicomDataElement::getString() const
{
    if (m_node == nullptr)
        return TQVString();
    std::string bytes;
    // A text element gives its whole value, including the backslashes between several values. A
    // binary number has no stored text and falls through to getOFString(), which formats the first
    // value only: a US element with 5 and 7 gives "5".
    if (storedText(bytes))
        return m_codec.decode(bytes, DcmVR(m_node->getVR()));
    OFString first;
    if (m_node->getOFString(first, 0, OFTrue).good())
        return TQVString(std::string(first.c_str(), first.size()));
    return TQVString();
}

int16_t QVDicomDataElement::getSint16() const
{
    // The result of the DCMTK call is not checked: an empty element, or a VR that cannot give this
    // type, answers the preset 0. The other getters that ask DCMTK for a number work the same way.
    Sint16 value = 0;
    if (m_node != nullptr)
        m_node->getSint16(value, 0);
    return value;
}

uint16_t QVDicomDataElement::getUint16() const
{
    Uint16 value = 0;
    if (m_node != nullptr)
        m_node->getUint16(value, 0);
    return value;
}

int32_t QVDicomDataElement::getSint32() const
{
    Sint32 value = 0;
    if (m_node != nullptr)
        m_node->getSint32(value, 0);
    return value;
}

uint32_t QVDicomDataElement::getUint32() const
{
    Uint32 value = 0;
    if (m_node != nullptr)
        m_node->getUint32(value, 0);
    return value;
}

int64_t QVDicomDataElement::getLong() const
{
    // Widens a 32-bit number, the counterpart of the range that setLong() accepts.
    return static_cast<int64_t>(getSint32());
}

int64_t QVDicomDataElement::getInt64() const
{
    std::string bytes;
    if (!storedText(bytes))
        return 0xFFFFFFFFFLL; // no text value: 36 one-bits
    return static_cast<int64_t>(TQVString(bytes).toUInt64());
}

float QVDicomDataElement::getFloat32() const
{
    Float32 value = 0;
    if (m_node != nullptr)
        m_node->getFloat32(value, 0);
    return value;
}

double QVDicomDataElement::getFloat64() const
{
    Float64 value = 0;
    if (m_node != nullptr)
        m_node->getFloat64(value, 0);
    return value;
}

void QVDicomDataElement::throwNotADate(int line) const
{
    // Takes the line of the calling getter so that the exception points there. It does not return,
    // so the getters can use their pointer after the check.
    throw QVDataModelException("Attempted date access of non-date DataElement.", __FILE__, line);
}

QVDate QVDicomDataElement::getDate() const
{
    auto* date = dynamic_cast<DcmDate*>(m_node);
    if (date == nullptr)
        throwNotADate(__LINE__);
    OFDate value;
    // Only a wrong element type throws; a date text that cannot be read gives a default QVDate.
    if (date->getOFDate(value, 0, OFTrue).bad())
        return QVDate();
    return QVDate(value);
}

QVDate QVDicomDataElement::getDateStart() const
{
    if (dynamic_cast<DcmDate*>(m_node) == nullptr)
        throwNotADate(__LINE__);
    std::string text;
    storedText(text);
    // The value may be a range: in "20240101-20240131" the dash is at 8 and the start is the text
    // before it. Without a dash the whole text is used, so a single day is both start and end.
    const size_t dash = text.find('-');
    OFDate value;
    if (!parseDate(dash == std::string::npos ? text : text.substr(0, dash), value))
        throw QVDataModelException("getDateStart failed.", __FILE__, __LINE__);
    return QVDate(value);
}

QVDate QVDicomDataElement::getDateEnd() const
{
    if (dynamic_cast<DcmDate*>(m_node) == nullptr)
        throwNotADate(__LINE__);
    std::string text;
    storedText(text);
    const size_t dash = text.find('-');
    // Fewer than seven characters after the dash count as an open end. "20240101-" has its dash at
    // 8 and a size of 9, which is below 16; "20240101-20240131" has a size of 17 and is parsed
    // from index 9.
    if (dash != std::string::npos && text.size() < dash + 8)
        return QVDate(OFDate::getCurrentDate()); // open end: up to today
    OFDate value;
    if (!parseDate(dash == std::string::npos ? text : text.substr(dash + 1), value))
        throw QVDataModelException("getDateEnd failed.", __FILE__, __LINE__);
    return QVDate(value);
}

QVDateTime QVDicomDataElement::getDateTime() const
{
    auto* dateTime = dynamic_cast<DcmDateTime*>(m_node);
    if (dateTime == nullptr)
        throwNotADate(__LINE__);
    OFDateTime value;
    // The status is not checked here or in getTime(), so a text that cannot be read raises no
    // exception.
    dateTime->getOFDateTime(value, 0);
    return QVDateTime(value);
}

OFTime QVDicomDataElement::getTime() const
{
    auto* time = dynamic_cast<DcmTime*>(m_node);
    if (time == nullptr)
        throwNotADate(__LINE__);
    OFTime value;
    time->getOFTime(value, 0, OFTrue);
    return value;
}

const uint8_t* QVDicomDataElement::getUint8Array(uint32_t& length) const
{
    if (m_node == nullptr)
        throw QVDataModelException("Invalid value (NULL)", __FILE__, __LINE__);
    Uint8* bytes = nullptr;
    // The pointer leads into the node's own memory: the caller must not free it and may use it
    // only while the node lives unchanged.
    if (m_node->getUint8Array(bytes).bad())
        throw QVDataModelException("Error getting Uint8Array value.", __FILE__, __LINE__);
    length = m_node->getLength();
    return bytes;
}

uint32_t QVDicomDataElement::getLength() const
{
    return m_node != nullptr ? m_node->getLength() : 0;
}

void QVDicomDataElement::setString(const TQVString& value)
{
    if (m_node == nullptr)
        return;
    // The byte count is taken from the encoded text, since a character can need a different number
    // of bytes in the node's character set than in the value passed in.
    const std::string bytes = m_codec.encode(value, DcmVR(m_node->getVR()));
    m_node->putString(bytes.c_str(), static_cast<Uint32>(bytes.size()));
}

void QVDicomDataElement::setSint16(int16_t value)
{
    // Only the first value is replaced; further values of the element stay. A VR that does not
    // take this type refuses the call, and the caller is not told. The setters for the other
    // number types up to 32 bits and for floats do the same.
    if (m_node != nullptr)
        m_node->putSint16(value, 0);
}

void QVDicomDataElement::setUint16(uint16_t value)
{
    if (m_node != nullptr)
        m_node->putUint16(value, 0);
}

void QVDicomDataElement::setSint32(int32_t value)
{
    if (m_node != nullptr)
        m_node->putSint32(value, 0);
}

void QVDicomDataElement::setUint32(uint32_t value)
{
    if (m_node != nullptr)
        m_node->putUint32(value, 0);
}

void QVDicomDataElement::setLong(int64_t value)
{
    // The element holds a 32-bit number; a value that does not fit is refused
    // rather than cut to its low bits.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        std::ostringstream text;
        text << "Value " << value << " does not fit a 32-bit DataElement [" << getTagAddress() << "]";
        throw QVDataModelException(text.str(), __FILE__, __LINE__);
    }
    // The check above makes this cast exact: 2147483648, one more than the largest 32-bit value,
    // has already thrown.
    setSint32(static_cast<int32_t>(value));
}

void QVDicomDataElement::setInt64(int64_t value)
{
    // The number is stored as unsigned text, which getInt64() reads back as unsigned and casts: -1
    // is written as 18446744073709551615 and returns as -1.
    const TQVString text(static_cast<unsigned long long>(value));
    if (m_node == nullptr || m_node->putString(text.c_str()).bad())
        QV_LOG(QV_LOG_ERROR, "Failed set Uint64 Value for DataElement [" << getTagAddress() << "]");
}

void QVDicomDataElement::setFloat32(float value)
{
    if (m_node != nullptr)
        m_node->putFloat32(value, 0);
}

void QVDicomDataElement::setFloat64(double value)
{
    if (m_node != nullptr)
        m_node->putFloat64(value, 0);
}

void QVDicomDataElement::setDate(const QVDate& value)
{
    // In a date-time element the date is stored with midnight as its time. Any other kind of node
    // is left unchanged without an error, whereas getDate() throws for it.
    if (auto* date = dynamic_cast<DcmDate*>(m_node))
        date->setOFDate(value);
    else if (auto* dateTime = dynamic_cast<DcmDateTime*>(m_node))
        dateTime->setOFDateTime(OFDateTime(value, OFTime(0, 0, 0)));
}

void QVDicomDataElement::setDateTime(const QVDateTime& value)
{
    // A plain date element keeps the date part, and the time of day is dropped.
    if (auto* date = dynamic_cast<DcmDate*>(m_node))
        date->setOFDate(value.getDate());
    else if (auto* dateTime = dynamic_cast<DcmDateTime*>(m_node))
        dateTime->setOFDateTime(value);
}

void QVDicomDataElement::setTime(const OFTime& value)
{
    // Only a time element accepts the value; a date-time element is left as it is.
    if (auto* time = dynamic_cast<DcmTime*>(m_node))
        time->setOFTime(value);
}

std::unique_ptr<IQVDataElement> QVDicomDataElement::clone() const
{
    // Going through the copy constructor gives the clone a node of its own with UTF-8 text,
    // whatever character set the source uses.
    return std::make_unique<QVDicomDataElement>(*this);
}

bool QVDicomDataElement::isEmpty() const
{
    // Emptiness is judged by the length in bytes, so an object without a node counts as empty too.
    return getLength() == 0;
}
