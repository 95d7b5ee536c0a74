/*
 * Chooses one of three encodings from the Specific Character Set and converts text values between
 * it and UTF-8. decode and encode pass plain ASCII through unchanged and otherwise branch on the
 * kind; only named character sets need a converter. recode joins the two, going from the old
 * encoding through UTF-8 to the new one for each text value below a node.
 */
#include "QVDicomTextCodec.h"

#include "Cp1252.h"
#include "DicomTextsToUtf8.h"
#include "QVLog.h"
#include "QVStringSplitter.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcspchrs.h>

namespace {

TQVString trimmed(const TQVString& text)
{
    TQVString result(text);
    result.trim(" ");
    return result;
}

// The defined term DCMTK can convert into. Code extensions cannot be
// written, so a multi-valued set writes in its first character set, and an
// ISO 2022 term without extensions is its single-byte equivalent.
TQVString destinationTerm(const TQVString& specificCharacterSet)
{
    // "ISO 2022 IR 100\ISO 2022 IR 87" is cut to "ISO 2022 IR 100" here and leaves as "ISO_IR
    // 100".
    const QVStringSplitter values(specificCharacterSet, "\\", true);
    TQVString first = trimmed(values.getToken(0));
    // Has to come before the prefix test, which would turn this term into "ISO_IR 6".
    if (first == "ISO 2022 IR 6")
        return TQVString();
    static const char kPrefix[] = "ISO 2022 IR ";
    if (first.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0)
        return "ISO_IR " + first.substr(sizeof(kPrefix) - 1);
    return first;
}

} // namespace

QVDicomTextCodec QVDicomTextCodec::utf8()
{
    return QVDicomTextCodec(Kind::Utf8, TQVString());
}

QVDicomTextCodec QVDicomTextCodec::forCharacterSet(const TQVString& specificCharacterSet)
{
    const TQVString value = trimmed(specificCharacterSet);
    if (value.empty())
        return QVDicomTextCodec(Kind::Windows1252, TQVString());
    // UTF-8 named by a dataset becomes the same codec as utf8(), so the two compare equal and
    // recode between them does nothing.
    if (value == "ISO_IR 192")
        return QVDicomTextCodec(Kind::Utf8, TQVString());
    return QVDicomTextCodec(Kind::CharacterSet, value);
}

// OFFalse keeps the search out of nested items. The array form returns all values joined by
// backslashes, so decode gets the code extensions as well as the first set.
QVDicomTextCodec QVDicomTextCodec::forDataset(DcmItem* dataset)
{
    OFString value;
    if (dataset != nullptr
        && dataset->findAndGetOFStringArray(DCM_SpecificCharacterSet, value, OFFalse).good())
        return forCharacterSet(TQVString(value.c_str()));
    return QVDicomTextCodec(Kind::Windows1252, TQVString());
}

bool QVDicomTextCodec::operator==(const QVDicomTextCodec& other) const
{
    return m_kind == other.m_kind && m_characterSet == other.m_characterSet;
}

// This includes VRs such as UI, DA and DS, whose values are normally ASCII and so pass the
// conversions unchanged.
bool QVDicomTextCodec::isText(const DcmVR& vr)
{
    return vr.isaString();
}

TQVString QVDicomTextCodec::decode(std::string_view bytes, const DcmVR& vr) const
{
    if (m_kind == Kind::Utf8 || IsPlainAscii(bytes))
        return TQVString(std::string(bytes));
    if (m_kind == Kind::Windows1252)
        return Cp1252ToUtf8(bytes, true);

    // What cannot be converted is shown as far as it can be, never as its
    // escape sequences.
    DicomTextConverter converter(m_characterSet);
    bool whole = true;
    TQVString text(converter.ToUtf8(bytes, vr.getDelimiterChars(), whole));
    if (!whole)
        QV_LOG(QV_LOG_WARN, "Text in Specific Character Set [" << m_characterSet
                                 << "] converted only in part");
    return text;
}

std::string QVDicomTextCodec::encode(std::string_view text, const DcmVR& vr) const
{
    if (m_kind == Kind::Utf8 || IsPlainAscii(text))
        return std::string(text);
    if (m_kind == Kind::Windows1252)
        return Utf8ToCp1252(text);
    return encodeToCharacterSet(text, vr);
}

// Tries the whole text first and falls back to single characters only when that fails. If the
// character set cannot be selected at all, each character outside ASCII becomes "?".
std::string QVDicomTextCodec::encodeToCharacterSet(std::string_view text, const DcmVR& vr) const
{
    DcmSpecificCharacterSet converter;
    const bool selected = converter.selectCharacterSet("ISO_IR 192", destinationTerm(m_characterSet).c_str()).good();
    OFString result;
    if (selected && converter.convertString(text.data(), text.size(), result, vr.getDelimiterChars()).good())
        return std::string(result.c_str(), result.size());

    // Character by character, so that one missing character does not lose
    // the rest of the text.
    std::string out;
    size_t replaced = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        char32_t codePoint = 0;
        if (!NextUtf8(text, pos, codePoint)) {
            // Steps over one byte only, whatever NextUtf8 did to pos, so the loop moves on and a
            // valid character right after the bad byte is still found.
            pos = start + 1;
            out += '?';
            ++replaced;
            continue;
        }
        const std::string_view one = text.substr(start, pos - start);
        if (codePoint < 0x80) {
            // ASCII is copied without the converter, so it survives even when no character set was
            // selected.
            out.append(one);
        } else if (selected && converter.convertString(one.data(), one.size(), result).good()) {
            out.append(result.c_str(), result.size());
        } else {
            out += '?';
            ++replaced;
        }
    }
    // One line for the whole value, with the count. For example, "ü田" written to ISO_IR 100 keeps
    // the first character, replaces the second and reports 1.
    if (replaced > 0)
        QV_LOG(QV_LOG_WARN, replaced << " character(s) not in Specific Character Set [" << m_characterSet
                                     << "] written as \"?\"");
    return out;
}

// Changes values in place and does not set (0008,0005) for the new encoding; that is left to the
// caller. Items and sequences only recurse, and binary, empty or unreadable values stay as they
// are.
void QVDicomTextCodec::recode(DcmObject& node, const QVDicomTextCodec& from, const QVDicomTextCodec& to)
{
    if (from == to)
        return;
    if (auto* item = dynamic_cast<DcmItem*>(&node)) {
        for (unsigned long i = 0; i < item->card(); ++i)
            if (DcmElement* element = item->getElement(i))
                recode(*element, from, to);
        return;
    }
    if (auto* sequence = dynamic_cast<DcmSequenceOfItems*>(&node)) {
        for (unsigned long i = 0; i < sequence->card(); ++i)
            if (DcmItem* item = sequence->getItem(i))
                recode(*item, from, to);
        return;
    }
    auto* element = dynamic_cast<DcmElement*>(&node);
    const DcmVR vr(node.getVR());
    if (element == nullptr || !isText(vr))
        return;
    char* bytes = nullptr;
    Uint32 length = 0;
    if (element->getString(bytes, length).bad() || bytes == nullptr || length == 0)
        return;
    const std::string_view stored(bytes, length);
    if (IsPlainAscii(stored))
        return;
    // The result is a string of its own, so putString does not read from the element's buffer
    // while replacing it.
    const std::string recoded = to.encode(from.decode(stored, vr), vr);
    element->putString(recoded.c_str(), static_cast<Uint32>(recoded.size()));
}
