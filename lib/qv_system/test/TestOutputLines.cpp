// A tool's output cut into lines piece by piece: lines that span pieces come
// whole, only the unfinished end is kept, and a line without end keeps no
// more than the longest line.

#include "QVOutputLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::vector<std::string>& pieces, QVOutputLines& lines)
{
    std::vector<std::string> got;
    for (const std::string& piece : pieces)
        lines.Add(piece, [&got](std::string_view line) { got.emplace_back(line); });
    return got;
}

TEST(OutputLines, LinesComeWholeWhereverThePiecesEnd)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        std::string pending;
    };
    const std::vector<Case> cases{
        {"one piece", {"a\nbb\n"}, {"a", "bb"}, ""},
        {"split inside a line",
         {"NumberOfCompl", "etedSubOperations: 9\nrest"},
         {"NumberOfCompletedSubOperations: 9"},
         "rest"},
        {"split at the line feed", {"a", "\n", "b\n"}, {"a", "b"}, ""},
        {"a line over three pieces", {"x", "y", "z\n"}, {"xyz"}, ""},
        {"carriage returns stay", {"I: a\r\n", "\r\n"}, {"I: a\r", "\r"}, ""},
        {"empty lines", {"\n\n", "\n"}, {"", "", ""}, ""},
        {"no line feed at all", {"abc", "def"}, {}, "abcdef"},
        {"nothing", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVOutputLines lines;
        EXPECT_EQ(c.lines, linesOf(c.pieces, lines));
        EXPECT_EQ(c.pending, lines.Pending());
    }
}

TEST(OutputLines, ALineLongerThanTheLongestIsCutAndTheRestOfItSkipped)
{
    const size_t longest = QVOutputLines::LongestLine;
    // Within one piece, and over many pieces without a line feed.
    QVOutputLines inOne;
    EXPECT_EQ((std::vector<std::string>{std::string(longest, 'a'), "b"}),
              linesOf({std::string(longest + 10, 'a') + "\nb\n"}, inOne));
    QVOutputLines overMany;
    std::vector<std::string> pieces(100, std::string(5119, 'x'));
    EXPECT_TRUE(linesOf(pieces, overMany).empty());
    EXPECT_EQ(longest, overMany.Pending().size());
    pieces = {"y\nnext\n"};
    EXPECT_EQ((std::vector<std::string>{std::string(longest, 'x'), "next"}), linesOf(pieces, overMany));
    EXPECT_TRUE(overMany.Pending().empty());
}

} // namespace
