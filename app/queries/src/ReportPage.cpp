/*
 * Builds the HTML page for a report: the text is escaped, its line marks become break tags, and
 * the result is wrapped in a styled DIV. The zoom is a separate lookup from the font size.
 */
#include "ReportPage.h"

#include <string>
#include <string_view>

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The search resumes behind the inserted text, so a replacement is never searched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

TQVString ReportPageText(const TQVString& text)
{
    std::string page;
    page.reserve(text.size());
    for (const char c : static_cast<const std::string&>(text)) {
        switch (c) {
        case '&': page += "&amp;"; break;
        case '<': page += "&lt;"; break;
        case '>': page += "&gt;"; break;
        case '"': page += "&quot;"; break;
        default: page += c; break;
        }
    }
    // Runs after the escaping, which would otherwise turn the break tags into visible text. Longer
    // marks go first: replacing ".br" at the start would leave the backslashes around it on the
    // page.
    for (const std::string_view mark : {"\\.br\\", "\\.br", ".br\\", ".br"})
        ReplaceAll(page, mark, "<BR>");
    return TQVString(page);
}

TQVString ReportPage(const TQVString& text, const TQVString& fontName, int32_t fontSize)
{
    std::string page = "<HTML><HEAD><STYLE>DIV {\tword-wrap: break-word;       /* Internet Explorer 5.5+ */   font-family: \"";
    page += static_cast<const std::string&>(fontName);
    page += "\";    font-size: ";
    page += std::to_string(fontSize);
    page += "pt; }</STYLE></HEAD><BODY><DIV>";
    page += static_cast<const std::string&>(ReportPageText(text));
    page += "</DIV></BODY></HTML>";
    return TQVString(page);
}

int32_t ReportZoomPercent(int32_t defaultFontSize)
{
    switch (defaultFontSize) {
    case 10: return 100;
    case 12: return 125;
    case 14: return 150;
    case 16: return 200;
    case 18: return 250;
    case 20: return 300;
    case 22: return 350;
    default: return 100;
    }
}
