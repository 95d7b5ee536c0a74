/*
 * Copies the catalogue's bytes through a state machine, one byte at a time, and drops what a text
 * or attribute value has beyond the bound. The state lives in the members, so a chunk may end
 * anywhere, even inside a tag name or "]]>", but one object must get the chunks of one document in
 * order. Pass finds the markup; text() counts and cuts each byte of content, and endText() closes
 * that count. The name "Files" in a start tag lifts the bound for the text after it.
 */
#include "CatalogueTextBound.h"

#include <algorithm>

namespace {

// A character reference is a few bytes ("&#x10FFFF;"); a longer one is
// none, and the reader refuses the text anyway.
constexpr size_t LongestReference = 16;
const char* const FilesElement = "Files";
const std::string_view CommentStart = "--";
const std::string_view CDataStart = "[CDATA[";

bool IsNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

} // namespace

void CatalogueTextBound::text(char c, std::string& out)
{
    // Dropped bytes count too, so endText() learns the length the text had: with a bound of 4,
    // "abcdef" passes "abcd" and ends at length 6.
    ++m_length;
    if (c == '&') {
        m_inReference = true;
        m_referenceLength = 0;
    }
    // A reference started inside the bound is passed whole.
    const bool reference = m_inReference && ++m_referenceLength <= LongestReference;
    // Looked at only after `reference` is set, so the ";" still passes with its reference.
    if (c == ';')
        m_inReference = false;
    if (!m_bounded || m_length <= m_bound || reference) {
        out += c;
        return;
    }
    // Counts the text once, at its first dropped byte.
    if (!m_textCut)
        ++m_cut;
    m_textCut = true;
}

void CatalogueTextBound::endText()
{
    if (m_textCut)
        m_longest = std::max(m_longest, m_length);
    m_length = 0;
    m_inReference = false;
    m_textCut = false;
}

// Writes the start of the tag held back since "<". The byte that ended the name is not written
// here but by the Tag state.
void CatalogueTextBound::openTag(std::string& out)
{
    m_previous = 0;
    out += '<';
    if (m_endTag)
        out += '/';
    out += m_name;
}

void CatalogueTextBound::Pass(std::string_view chunk, std::string& out)
{
    out.reserve(out.size() + std::min(chunk.size(), m_bound * 4));
    for (const char c : chunk) {
        switch (m_state) {
        case State::Text:
            if (c == '<') {
                // A CDATA section goes on with the text; any other markup ends it.
                m_state = State::Open;
                // Nothing is written yet: the "<" goes out once the next bytes tell the kind of
                // markup.
                continue;
            }
            text(c, out);
            continue;
        case State::Open:
            if (c == '!') {
                m_state = State::Bang;
                m_bang.clear();
                continue;
            }
            endText();
            if (c == '?') {
                out += "<?";
                m_state = State::Instruction;
                m_closing = 0;
                continue;
            }
            // The "/" stays out of the name, so start and end tags compare alike with "Files";
            // openTag() puts it back.
            m_endTag = c == '/';
            m_name.clear();
            if (!m_endTag)
                m_name += c;
            m_state = State::TagName;
            continue;
        case State::Bang:
            m_bang += c;
            if (m_bang == CommentStart) {
                endText();
                out += "<!--";
                m_state = State::Comment;
                m_closing = 0;
            } else if (m_bang == CDataStart) {
                // No endText() here: the section's bytes add to the length of the text before it.
                out += "<![CDATA[";
                m_state = State::CData;
                m_closing = 0;
            } else if (CommentStart.substr(0, m_bang.size()) != m_bang && CDataStart.substr(0, m_bang.size()) != m_bang) {
                // A declaration: markup as it is.
                endText();
                out += "<!" + m_bang;
                // The byte c went out with m_bang, so a ">" has already closed the declaration.
                m_state = c == '>' ? State::Text : State::Tag;
                m_bounded = !m_inFiles;
            }
            continue;
        case State::TagName:
            if (!IsNameEnd(c)) {
                m_name += c;
                continue;
            }
            openTag(out);
            // The text after a file list's start tag is the list; after its
            // end tag, or any other tag, a text to bound.
            if (m_name == FilesElement)
                m_inFiles = !m_endTag;
            else if (!m_endTag)
                m_inFiles = false;
            m_state = State::Tag;
            // The byte that ended the name may be "/" or ">", which the tag has to handle itself.
            [[fallthrough]];
        case State::Tag: {
            out += c;
            const char previous = m_previous;
            m_previous = c;
            if (c == '"' || c == '\'') {
                // Only the same quote ends the value; a ">" or the other quote inside is content.
                m_quote = c;
                m_state = State::Quoted;
                endText();
                m_bounded = true;
            } else if (c == '>') {
                // An empty element ("<Files/>") holds no list.
                if (previous == '/')
                    m_inFiles = false;
                m_state = State::Text;
                m_bounded = !m_inFiles;
                endText();
            }
            continue;
        }
        case State::Quoted:
            if (c == m_quote) {
                endText();
                out += c;
                m_state = State::Tag;
                continue;
            }
            text(c, out);
            continue;
        case State::Comment:
            // Its content is left out; "-->" ends it.
            if (c == '-') {
                ++m_closing;
            } else if (c == '>' && m_closing >= 2) {
                out += "-->";
                m_state = State::Text;
                m_bounded = !m_inFiles;
            } else {
                m_closing = 0;
            }
            continue;
        case State::CData:
            if (c == ']') {
                // Held back as a count until the next byte tells whether the brackets are content
                // or the end.
                ++m_closing;
                continue;
            }
            if (c == '>' && m_closing >= 2) {
                // The last two brackets belong to the end, earlier ones to the text: "a]]]>" gives
                // "a]" and then "]]>".
                for (size_t i = 2; i < m_closing; ++i)
                    text(']', out);
                out += "]]>";
                m_state = State::Text;
                continue;
            }
            for (; m_closing > 0; --m_closing)
                text(']', out);
            text(c, out);
            continue;
        case State::Instruction:
            out += c;
            if (c == '>' && m_closing > 0) {
                m_state = State::Text;
                m_bounded = !m_inFiles;
            }
            // Set after the test above, so only a ">" directly behind "?" ends the instruction.
            m_closing = c == '?' ? 1 : 0;
            continue;
        }
    }
}
