/*
 * Splits a person name, typed or in DICOM form, into five components and puts them together again
 * for display. The constructor trims and parses the text once; comparison and output then work on
 * the components alone. ShownPersonName builds on this for DICOM values with several component
 * groups separated by "=".
 */
#include "QVPersonName.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvrpn.h>

namespace {
const char* const kBlanks = " \t\r\n";
}

QVPersonName::QVPersonName(const TQVString& text) : m_text(text)
{
    m_text.trim(kBlanks);
    parse();
}

// The first separator kind found decides, in the order "^", comma, blank, so "Doe, Jane Q" splits
// at the comma and gives the given name "Jane Q". Components that are not reached stay empty.
void QVPersonName::parse()
{
    if (m_text.empty())
        return;

    if (m_text.find('^') != std::string::npos) {
        OFString family, given, middle, prefix, suffix;
        DcmPersonName::getNameComponentsFromString(m_text.c_str(), family, given, middle, prefix, suffix);
        m_familyName = family.c_str();
        m_givenName = given.c_str();
        m_middleName = middle.c_str();
        m_namePrefix = prefix.c_str();
        m_nameSuffix = suffix.c_str();
    } else if (m_text.find(',') != std::string::npos) {
        // Up to four commas separate the components; whatever follows the
        // fourth, commas included, is the suffix.
        TQVString* const parts[] = {&m_familyName, &m_givenName, &m_middleName, &m_namePrefix, &m_nameSuffix};
        size_t start = 0;
        for (size_t i = 0; i < 5; ++i) {
            // The fifth part never looks for a comma: "A,B,C,D,E,F" gives the suffix "E,F".
            const size_t comma = i < 4 ? m_text.find(',', start) : std::string::npos;
            if (comma == std::string::npos) {
                *parts[i] = m_text.substr(start);
                break;
            }
            *parts[i] = m_text.substr(start, comma - start);
            start = comma + 1;
        }
    } else if (const size_t blank = m_text.find(' '); blank != std::string::npos) {
        // Only the first blank splits: "Doe Jane Q" gives family name "Doe" and given name "Jane
        // Q".
        m_familyName = m_text.substr(0, blank);
        m_givenName = m_text.substr(blank + 1);
    } else {
        m_familyName = m_text;
    }

    m_familyName.trim(kBlanks);
    m_givenName.trim(kBlanks);
    m_middleName.trim(kBlanks);
    m_namePrefix.trim(kBlanks);
    m_nameSuffix.trim(kBlanks);
}

// The original text is not compared, so "Doe^Jane", "Doe, Jane" and "Doe Jane" are equal.
bool QVPersonName::operator==(const QVPersonName& other) const
{
    return m_familyName == other.m_familyName && m_givenName == other.m_givenName
           && m_middleName == other.m_middleName && m_namePrefix == other.m_namePrefix
           && m_nameSuffix == other.m_nameSuffix;
}

std::ostream& operator<<(std::ostream& os, const QVPersonName& name)
{
    bool first = true;
    // The middle name comes before the given name: "Doe^Jane^Q^Dr" is written as "Dr Doe Q Jane".
    for (const TQVString* part : {&name.GetNamePrefix(), &name.GetFamilyName(), &name.GetMiddleName(),
                                  &name.GetGivenName(), &name.GetNameSuffix()}) {
        if (part->empty())
            continue;
        if (!first)
            os << ' ';
        os << *part;
        first = false;
    }
    return os;
}

// Returns family and given name of the first component group that has either. For "=Doe^Jane" the
// first group is empty, start moves to 1 and the result is "Doe Jane". The last group is returned
// even when empty.
TQVString ShownPersonName(const TQVString& value)
{
    for (size_t start = 0; start <= value.size();) {
        const size_t end = value.find('=', start);
        const QVPersonName name(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        TQVString shown = name.GetFamilyName();
        if (!name.GetGivenName().empty())
            shown += (shown.empty() ? "" : " ") + name.GetGivenName();
        if (!shown.empty() || end == std::string::npos)
            return shown;
        start = end + 1;
    }
    return {};
}

bool IsPersonNameElement(uint16_t group, uint16_t element)
{
    // DcmTag takes the VR from DCMTK's data dictionary, so a tag the dictionary does not list as
    // PN gives false.
    return DcmTag(group, element).getEVR() == EVR_PN;
}
