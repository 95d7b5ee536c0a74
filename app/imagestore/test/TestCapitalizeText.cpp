// A name as image reading shows it: the case of whole UTF-8 characters
// changes, never of single bytes.

#include "CapitalizeText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct CapitalCase
{
    const char* text;
    const char* expected;
};

// Test names stay ASCII: other bytes are shown as \xNN.
void PrintTo(const CapitalCase& c, std::ostream* os)
{
    static const char* digits = "0123456789ABCDEF";
    if (*c.text == '\0')
        *os << "empty";
    for (const char* p = c.text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80 && byte > 0x20)
            *os << *p;
        else
            *os << "\\x" << digits[byte >> 4] << digits[byte & 15];
    }
}

class CapitalizeTable : public ::testing::TestWithParam<CapitalCase>
{
};

TEST_P(CapitalizeTable, WorksOnCharacters)
{
    EXPECT_EQ(CapitalizeText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CapitalizeTable,
                         ::testing::Values(CapitalCase{"MÜLLER", "Müller"}, CapitalCase{"müller", "Müller"},
                                           CapitalCase{"ÄRZTIN", "Ärztin"}, CapitalCase{"émile", "Émile"},
                                           CapitalCase{"o'BRIEN", "O'brien"}, CapitalCase{"a", "A"},
                                           CapitalCase{"ü", "Ü"}, CapitalCase{"", ""},
                                           CapitalCase{"123ABC", "123abc"},
                                           // a malformed first byte passes as it is
                                           CapitalCase{"\xFF" "ABC", "\xFF" "abc"},
                                           CapitalCase{"\xC3", "\xC3"}));

} // namespace
