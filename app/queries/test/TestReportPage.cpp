// The page the report window makes of a report's text: line marks, escaping,
// the font, and the zoom by the default font size.

#include "ReportPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportPage, LineMarksBecomeBreaksAndMarkupStaysText)
{
    struct Case
    {
        const char* text;
        const char* page;
    };
    const Case cases[] = {
        {"Line one\\.br\\Line two.br", "Line one<BR>Line two<BR>"},
        {"a\\.brb.br\\c.brd", "a<BR>b<BR>c<BR>d"},
        // The longer marks go first: "\.br\" is one break, not a break and a
        // backslash.
        {"x\\.br\\.br\\y", "x<BR><BR>y"},
        {"a<b & c", "a&lt;b &amp; c"},
        {"<script>alert(\"x\")</script>", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"},
        {"&lt;", "&amp;lt;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(ReportPageText(c.text)), c.page);
    }
}

TEST(ReportPage, ThePageHoldsTheTextInTheFontAndSize)
{
    const std::string page = ReportPage("Line one\\.br\\Line two.br", "Arial", 14 + 2);
    const std::string expected = std::string("<HTML><HEAD><STYLE>DIV {") + "\t" +
                                 "word-wrap: break-word;       /* Internet Explorer 5.5+ */   font-family: " + "\"" +
                                 "Arial" + "\"" + ";    font-size: " + "16" + "pt; }</STYLE></HEAD><BODY><DIV>" +
                                 "Line one<BR>Line two<BR>" + "</DIV></BODY></HTML>";
    EXPECT_EQ(page, expected);
    EXPECT_EQ(page.find('\0'), std::string::npos);
}

TEST(ReportPage, TheZoomFollowsTheDefaultFontSize)
{
    const std::pair<int32_t, int32_t> cases[] = {{10, 100}, {12, 125}, {14, 150}, {16, 200}, {18, 250},
                                                 {20, 300}, {22, 350}, {13, 100}, {0, 100},  {24, 100}};
    for (const auto& [size, percent] : cases)
        EXPECT_EQ(ReportZoomPercent(size), percent) << size;
}

} // namespace
