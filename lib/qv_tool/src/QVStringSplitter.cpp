/*
 * Cuts a text into tokens held beside it. Both constructors and setText run the same split, which
 * rebuilds the whole list.
 */
#include "QVStringSplitter.h"

QVStringSplitter::QVStringSplitter(const TQVString& text, const TQVString& delimiters, bool keepEmpty)
    : m_text(text), m_delimiters(delimiters), m_keepEmpty(keepEmpty)
{
    split();
}

QVStringSplitter::QVStringSplitter(const char* text, const TQVString& delimiters, bool keepEmpty)
    : m_text(text), m_delimiters(delimiters), m_keepEmpty(keepEmpty)
{
    split();
}

void QVStringSplitter::setText(const TQVString& text)
{
    m_text = text;
    split();
}

TQVString QVStringSplitter::getToken(unsigned index) const
{
    return index < m_tokens.size() ? m_tokens[index] : TQVString();
}

void QVStringSplitter::split()
{
    m_tokens.clear();
    size_t pos = 0;
    for (;;) {
        const size_t d = m_text.find_first_of(m_delimiters, pos);
        const size_t end = d == TQVString::npos ? m_text.size() : d;
        // "a,,b" at "," gives "a", "", "b" when empties are kept, otherwise "a", "b". With empties
        // kept, an empty text still yields one empty token.
        if (end > pos || m_keepEmpty)
            m_tokens.emplace_back(m_text.substr(pos, end - pos));
        if (d == TQVString::npos)
            break;
        pos = d + 1;
    }
}
