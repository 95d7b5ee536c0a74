/*
 * Runs a table of texts through QuoteSqlText and compares each with its SQL literal: wrapped in
 * apostrophes, with inner ones doubled, so a lone apostrophe gives four.
 */
#include "SqlText.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreSqlText, QuotesTheTextAndDoublesEveryApostrophe)
{
    const struct
    {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"Zoom", "'Zoom'"},
        {"", "''"},
        {"Patient's", "'Patient''s'"},
        {"'", "''''"},
        {"a''b", "'a''''b'"},
        {"x'); delete from ViewerTools; --", "'x''); delete from ViewerTools; --'"},
        {"M\xc3\xbcller", "'M\xc3\xbcller'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteSqlText(c.text), c.quoted) << c.text;
}

} // namespace
