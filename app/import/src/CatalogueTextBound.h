#pragma once
// The bytes of a Catalogue.xml on their way to the XML reader, every text
// and attribute value but a series' file list cut at a bound as they come:
// the reader holds a text as one token, and a patient's name of 32 MB would
// be read whole (and the windows wait) before it is cut to the few hundred
// characters a row shows. A file list is no such text: its entries are the
// rows, a series of 200,000 files has one of megabytes.
//
// Texts are cut between characters, never inside a character reference
// ("&amp;"); comments lose their content (the reader only sees that they are
// there); markup is passed as it is. The text is ISO-8859-1: a byte is a
// character.

#include <cstddef>
#include <string>
#include <string_view>

class CatalogueTextBound
{
public:
    explicit CatalogueTextBound(size_t bound) : m_bound(bound) {}

    // The chunk's bytes as the reader is to see them, appended to `out`.
    void Pass(std::string_view chunk, std::string& out);

    // The texts cut so far, and the longest of them as it was.
    size_t Cut() const { return m_cut; }
    size_t Longest() const { return m_longest; }

private:
    enum class State
    {
        Text,
        // After "<": what kind of markup is told by the next bytes.
        Open,
        // "<!" and up to 7 more bytes: a comment, a CDATA section or a declaration.
        Bang,
        TagName,
        Tag,
        Quoted,
        Comment,
        CData,
        Instruction,
    };

    void text(char c, std::string& out);
    void endText();
    void openTag(std::string& out);

    size_t m_bound;
    State m_state = State::Text;
    // Whether the text being passed is bounded (not a file list), its length
    // so far, and whether a character reference is open in it.
    bool m_bounded = true;
    size_t m_length = 0;
    size_t m_referenceLength = 0;
    bool m_inReference = false;
    bool m_textCut = false;
    std::string m_name;
    bool m_endTag = false;
    std::string m_bang;
    char m_quote = 0;
    // The byte before in a tag: "/" before ">" closes an empty element.
    char m_previous = 0;
    // Of a comment ("--"), a CDATA section ("]]") or an instruction ("?"):
    // the bytes of its end seen so far.
    size_t m_closing = 0;
    bool m_inFiles = false;
    size_t m_cut = 0;
    size_t m_longest = 0;
};
