#include "DicomTextsToUtf8.h"

#include "Cp1252.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcspchrs.h>
#include <dcmtk/dcmdata/dcvr.h>

#include <iconv.h>

#include <memory>
#include <type_traits>
#include <vector>

const char* const UnconvertedCharacter = "\xEF\xBF\xBD";

namespace {

constexpr char Escape = '\x1B';
const char* const Utf8Set = "ISO_IR 192";
// The default repertoire as a term of code extensions: the second term of a
// reduced set that keeps only its first, so that escape sequences are still
// followed.
const char* const DefaultExtension = "ISO 2022 IR 6";
const char* const ExtensionPrefix = "ISO 2022 IR ";
const char* const SingleSetPrefix = "ISO_IR ";

std::string Trimmed(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

std::vector<std::string> Terms(std::string_view set)
{
    std::vector<std::string> terms;
    size_t start = 0;
    for (;;) {
        const size_t at = set.find('\\', start);
        terms.push_back(Trimmed(set.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
        if (at == std::string_view::npos)
            return terms;
        start = at + 1;
    }
}

std::string Joined(const std::vector<std::string>& terms)
{
    std::string set;
    for (size_t i = 0; i < terms.size(); ++i)
        set += (i == 0 ? "" : "\\") + terms[i];
    return set;
}

// A converter into UTF-8 from the set, null when the library cannot select it.
std::unique_ptr<DcmSpecificCharacterSet> Selected(const std::string& set)
{
    auto converter = std::make_unique<DcmSpecificCharacterSet>();
    if (converter->selectCharacterSet(set.c_str(), Utf8Set).bad())
        return nullptr;
    return converter;
}

// An escape sequence at the start of the bytes: ESC, intermediate bytes
// (0x20..0x2F), a final byte (0x30..0x7E). Its length (up to where it breaks
// off when it has no final byte), and what it designates.
struct EscapeSequence
{
    size_t Length = 1;
    // It designates a code element to G1 (the bytes from 0x80), else to G0.
    bool ToG1 = false;
    // The code element has two bytes a character.
    bool MultiByte = false;
};

EscapeSequence ReadEscape(std::string_view bytes)
{
    EscapeSequence sequence;
    size_t at = 1;
    bool designatorSeen = false;
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) {
        const char c = bytes[at];
        if (c == '$') {
            sequence.MultiByte = true;
        } else if (!designatorSeen) {
            designatorSeen = true;
            sequence.ToG1 = c == ')' || c == '-' || c == '*' || c == '.' || c == '+' || c == '/';
        }
        ++at;
    }
    if (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x7E)
        ++at;
    sequence.Length = at;
    return sequence;
}

// What is left of bytes no code element the library has can convert: their
// ASCII letters (in a single-byte G0), and one U+FFFD for every other
// character. Whether any character was marked.
bool AppendUnconverted(std::string_view bytes, bool multiByteG0, bool multiByteG1, std::string& out)
{
    bool marked = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80 && (!multiByteG0 || c <= 0x20)) {
            if (c >= 0x20 || c == '\t')
                out += static_cast<char>(c);
            continue;
        }
        const bool pair = c < 0x80 ? multiByteG0 : multiByteG1;
        if (pair && i + 1 < bytes.size())
            ++i;
        out += UnconvertedCharacter;
        marked = true;
    }
    return marked;
}

// Japanese kanji (JIS X 0208, "ISO 2022 IR 87"), which the library leaves
// to iconv under a name glibc does not know: a piece that designates them
// into G0 read as ISO-2022-JP, which glibc has, ended by the escape back to
// ASCII. False (nothing appended) for any other piece or bytes iconv refuses.
bool AppendJapaneseKanji(std::string_view piece, std::string& out)
{
    constexpr std::string_view KanjiIntoG0[] = {"\x1b$B", "\x1b$@"};
    if (piece.substr(0, 3) != KanjiIntoG0[0] && piece.substr(0, 3) != KanjiIntoG0[1])
        return false;
    const auto closer = [](iconv_t open) {
        if (open != reinterpret_cast<iconv_t>(-1))
            ::iconv_close(open);
    };
    const std::unique_ptr<std::remove_pointer_t<iconv_t>, decltype(closer)> converter(
        ::iconv_open("UTF-8", "ISO-2022-JP"), closer);
    if (converter.get() == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input(piece);
    input += "\x1b(B";
    // Two bytes of kanji become three of UTF-8.
    std::string output(input.size() * 2 + 8, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* outAt = output.data();
    size_t outLeft = output.size();
    if (::iconv(converter.get(), &in, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    out.append(output.data(), output.size() - outLeft);
    return true;
}

} // namespace

bool IsPlainAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80 || c == Escape)
            return false;
    return true;
}

DicomTextConverter::DicomTextConverter(std::string characterSet) : m_characterSet(std::move(characterSet))
{
    const std::vector<std::string> terms = Terms(m_characterSet);
    bool empty = true;
    for (const std::string& term : terms)
        empty = empty && term.empty();
    m_converts = !empty && !(terms.size() == 1 && terms[0] == Utf8Set);
}

DicomTextConverter::~DicomTextConverter() = default;

DcmSpecificCharacterSet* DicomTextConverter::reduced()
{
    if (m_reducedTried)
        return m_reduced.get();
    m_reducedTried = true;
    std::vector<std::string> terms = Terms(m_characterSet);
    if (terms.size() == 1) {
        // A single term of code extensions ("ISO 2022 IR 100" alone) is the
        // set without them.
        std::string& term = terms[0];
        if (term.rfind(ExtensionPrefix, 0) == 0)
            term = term == DefaultExtension ? std::string()
                                            : SingleSetPrefix + term.substr(std::string(ExtensionPrefix).size());
        m_reduced = term.empty() ? nullptr : Selected(term);
        return m_reduced.get();
    }
    // The terms after the first that the library has; each tried beside the
    // default repertoire.
    m_reducedExtended = true;
    std::vector<std::string> kept{terms[0]};
    for (size_t i = 1; i < terms.size(); ++i)
        if (!terms[i].empty() && Selected("\\" + terms[i]) != nullptr)
            kept.push_back(terms[i]);
    // Only the default repertoire is left: nothing to convert with.
    if (kept.size() == 1 && kept[0].empty())
        return nullptr;
    if (kept.size() == 1)
        kept.push_back(DefaultExtension);
    m_reduced = Selected(Joined(kept));
    if (m_reduced == nullptr && kept[0].rfind(SingleSetPrefix, 0) == 0) {
        // A first term written without code extensions ("ISO_IR 100"
        // before "ISO 2022 IR 87"), as some writers do.
        kept[0] = ExtensionPrefix + kept[0].substr(std::string(SingleSetPrefix).size());
        m_reduced = Selected(Joined(kept));
    }
    if (m_reduced == nullptr && !kept[0].empty()) {
        // The first term is what the library lacks: the default repertoire
        // stands in for it.
        kept[0].clear();
        if (kept.size() > 2 || kept[1] != DefaultExtension)
            m_reduced = Selected(Joined(kept));
    }
    return m_reduced.get();
}

bool DicomTextConverter::convertPiece(std::string_view bytes, std::string& out)
{
    DcmSpecificCharacterSet* converter = reduced();
    if (converter == nullptr)
        return false;
    // Without code extensions the library would take an escape sequence as
    // text.
    if (!m_reducedExtended && bytes.find(Escape) != std::string_view::npos)
        return false;
    // A piece holds no delimiter: none are given, nor does the library then
    // warn of the escape sequences of a name's first component group.
    OFString result;
    if (converter->convertString(bytes.data(), bytes.size(), result).bad())
        return false;
    out.append(result.c_str(), result.size());
    return true;
}

std::string DicomTextConverter::pieceByPiece(std::string_view bytes, const OFString& delimiters, bool& whole)
{
    std::string out;
    // Whether the code elements designated since the value's start or its
    // last delimiter have two bytes a character: what cannot be converted
    // is marked once for each character.
    bool multiByteG0 = false;
    bool multiByteG1 = false;
    // Each piece is converted from its own escape sequence on, as the
    // library converts a whole value: an escape sequence switches to its
    // code element alone.
    const bool declaresKanji = m_characterSet.find("ISO 2022 IR 87") != std::string::npos;
    const auto convert = [&](std::string_view piece, bool escaped) {
        if (piece.empty())
            return;
        if (convertPiece(piece, out))
            return;
        // A set the library does not know at all, without code extensions:
        // its bytes read as Windows-1252, as texts of no known set are.
        if (!m_reducedExtended && reduced() == nullptr && piece.find(Escape) == std::string_view::npos) {
            out += Cp1252ToUtf8(piece, true);
            whole = false;
            return;
        }
        if (escaped && declaresKanji && AppendJapaneseKanji(piece, out))
            return;
        std::string_view text = piece;
        if (escaped)
            text.remove_prefix(ReadEscape(piece).Length);
        if (AppendUnconverted(text, multiByteG0, multiByteG1, out))
            whole = false;
    };
    size_t start = 0;
    bool escaped = false;
    size_t at = 0;
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == Escape) {
            convert(bytes.substr(start, at - start), escaped);
            const EscapeSequence sequence = ReadEscape(bytes.substr(at));
            (sequence.ToG1 ? multiByteG1 : multiByteG0) = sequence.MultiByte;
            start = at;
            escaped = true;
            at += sequence.Length;
            continue;
        }
        // A delimiter ends a piece and returns to the initial code elements;
        // in a code element of two bytes a character its byte is no
        // delimiter.
        if (!multiByteG0 && delimiters.find(c) != OFString_npos) {
            convert(bytes.substr(start, at - start), escaped);
            out += c;
            multiByteG0 = multiByteG1 = false;
            escaped = false;
            start = at + 1;
        }
        ++at;
    }
    convert(bytes.substr(start), escaped);
    return out;
}

std::string DicomTextConverter::ToUtf8(std::string_view bytes, const OFString& delimiters, bool& whole)
{
    if (!m_converts || IsPlainAscii(bytes))
        return std::string(bytes);
    if (!m_fullTried) {
        m_fullTried = true;
        m_full = Selected(Joined(Terms(m_characterSet)));
    }
    if (m_full != nullptr) {
        OFString result;
        // A set without code extensions passes an escape sequence through:
        // that is no conversion either.
        if (m_full->convertString(bytes.data(), bytes.size(), result, delimiters).good() &&
            result.find(Escape) == OFString_npos)
            return std::string(result.c_str(), result.size());
    }
    return pieceByPiece(bytes, delimiters, whole);
}

namespace {

void ConvertItem(DcmItem& item, DicomTextConverter& outer, DicomTextsConverted& done)
{
    // An item of its own set is converted by it, and so are the items in it
    // that have none.
    OFString own;
    const bool hasOwn = item.findAndGetOFStringArray(DCM_SpecificCharacterSet, own, OFFalse).good();
    std::unique_ptr<DicomTextConverter> ownConverter;
    if (hasOwn)
        ownConverter = std::make_unique<DicomTextConverter>(own.c_str());
    DicomTextConverter& converter = hasOwn ? *ownConverter : outer;
    bool converted = false;
    for (DcmObject* object = item.nextInContainer(nullptr); object != nullptr; object = item.nextInContainer(object)) {
        if (auto* sequence = dynamic_cast<DcmSequenceOfItems*>(object)) {
            for (DcmObject* inner = sequence->nextInContainer(nullptr); inner != nullptr;
                 inner = sequence->nextInContainer(inner))
                if (auto* innerItem = dynamic_cast<DcmItem*>(inner))
                    ConvertItem(*innerItem, converter, done);
            continue;
        }
        auto* element = dynamic_cast<DcmElement*>(object);
        if (element == nullptr || !converter.Converts() || !element->isAffectedBySpecificCharacterSet())
            continue;
        char* value = nullptr;
        Uint32 length = 0;
        if (element->getString(value, length).bad() || value == nullptr || length == 0)
            continue;
        const std::string_view bytes(value, length);
        if (IsPlainAscii(bytes))
            continue;
        bool whole = true;
        const std::string text = converter.ToUtf8(bytes, DcmVR(element->getVR()).getDelimiterChars(), whole);
        element->putString(text.c_str(), static_cast<Uint32>(text.size()));
        converted = true;
        ++done.Values;
        if (!whole && done.InPart++ == 0)
            done.CharacterSet = converter.CharacterSet();
    }
    // The texts are UTF-8 now; ASCII ones needed no conversion.
    if (converted || (hasOwn && converter.Converts()))
        item.putAndInsertString(DCM_SpecificCharacterSet, Utf8Set);
}

} // namespace

DicomTextsConverted ItemTextsToUtf8(DcmItem& item, const OFString& outerCharacterSet)
{
    DicomTextsConverted done;
    DicomTextConverter outer(outerCharacterSet.c_str());
    ConvertItem(item, outer, done);
    return done;
}
