#pragma once
// Splits a text at any of a set of single delimiter characters.

#include "TQVString.h"

#include <vector>

class QVStringSplitter
{
public:
    QVStringSplitter(const TQVString& text, const TQVString& delimiters, bool keepEmpty);
    QVStringSplitter(const char* text, const TQVString& delimiters, bool keepEmpty);
    QVStringSplitter(const QVStringSplitter& other) = default;
    QVStringSplitter& operator=(const QVStringSplitter& other) = default;
    virtual ~QVStringSplitter() = default;

    // Replaces the text and splits it again.
    void setText(const TQVString& text);

    unsigned getTokenCount() const { return static_cast<unsigned>(m_tokens.size()); }
    // The token at index, or an empty text when index is not below the count.
    TQVString getToken(unsigned index) const;
    std::vector<TQVString>& getTokens() { return m_tokens; }
    const std::vector<TQVString>& getTokens() const { return m_tokens; }

    const TQVString& getText() const { return m_text; }
    const TQVString& getDelimiters() const { return m_delimiters; }
    bool getKeepEmpty() const { return m_keepEmpty; }

private:
    void split();

    TQVString m_text;
    TQVString m_delimiters;
    bool m_keepEmpty;
    std::vector<TQVString> m_tokens;
};
