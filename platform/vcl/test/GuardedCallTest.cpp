/*
 * Runs GuardedCall with bodies that throw different types and reads the log through a LogCapture
 * made before the call. The table fixes the message for each kind of exception and a false return.
 * The single tests cover a body that does not throw, a message changed on the way out and texts
 * given separately for each clause; the last one looks at Exception alone.
 */
#include "GuardedCall.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

struct GuardCase
{
    const char* label;
    std::function<void()> body;
    const char* expected;  // the whole message of the ERROR line
};

void PrintTo(const GuardCase& c, std::ostream* os)
{
    *os << c.label;
}

class GuardedCallTest : public testing::TestWithParam<GuardCase>
{
};

TEST_P(GuardedCallTest, LogsTheClauseTextAtErrorAndReturns)
{
    LogCapture log;
    const bool completed = GuardedCall("Tack", GetParam().body);
    EXPECT_FALSE(completed);
    const std::string text = log.text();
    const std::string expected = std::string("\t") + LogLevelTag(QV_LOG_ERROR) + "\t";
    // The tab is part of the search, so a message that merely begins with the expected text does
    // not pass.
    const size_t at = text.find(std::string(GetParam().expected) + "\t");
    ASSERT_NE(at, std::string::npos) << text;
    // The message is the whole field: the level tag and the thread field come before it.
    const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // With no newline after the match, find gives npos and substr stops at the end of the text.
    const std::string line = text.substr(lineStart, text.find('\n', at) - lineStart);
    EXPECT_NE(line.find(expected), std::string::npos) << line;
    EXPECT_EQ(line[line.find(GetParam().expected) - 1], '\t') << line;
}

// The file name and number given to QVSystemException must not show up in the message, and a
// thrown int has no text to append.
INSTANTIATE_TEST_SUITE_P(
    Clauses, GuardedCallTest,
    testing::Values(
        GuardCase{"QVException", [] { throw QVException("lost connection"); },
                  "Tack qv exception: lost connection"},
        GuardCase{"QVSystemException", [] { throw QVSystemException("no file", "f.cpp", 7); },
                  "Tack qv exception: no file"},
        GuardCase{"Exception", [] { throw Exception("Zugriff verweigert"); },
                  "Tack bo exception: Zugriff verweigert"},
        GuardCase{"EIniFileException", [] { throw EIniFileException("Unable to write"); },
                  "Tack bo exception: Unable to write"},
        GuardCase{"StdException", [] { throw std::out_of_range("index 5"); },
                  "Tack bo exception: index 5"},
        GuardCase{"Integer", [] { throw 42; }, "Tack unknown exception"}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.label); });

TEST(GuardedCall, AChangedMessageIsLogged)
{
    LogCapture log;
    GuardedCall("Tack", [] {
        try {
            throw Exception("first");
        } catch (Exception& e) {
            // The bare throw passes on the same object, so a change made through the reference
            // survives.
            e.Message = "second";
            throw;
        }
    });
    EXPECT_NE(log.text().find("Tack bo exception: second"), std::string::npos);
}

TEST(GuardedCall, ABodyWithoutExceptionRunsOnceAndLogsNothing)
{
    LogCapture log;
    int runs = 0;
    EXPECT_TRUE(GuardedCall("Tack", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log.text(), "");
}

TEST(GuardedCall, OneWordingForTheFirstTwoClauses)
{
    LogCapture log;
    const GuardTexts texts{"AddNewDirectory exception: ", "AddNewDirectory exception: ",
                           "AddNewDirectory exception"};
    GuardedCall(texts, [] { throw QVException("a"); });
    GuardedCall(texts, [] { throw Exception("b"); });
    GuardedCall(texts, [] { throw 'c'; });
    const std::string text = log.text();
    EXPECT_NE(text.find("AddNewDirectory exception: a\t"), std::string::npos) << text;
    EXPECT_NE(text.find("AddNewDirectory exception: b\t"), std::string::npos) << text;
    // This text is also the start of the other two, so without the tab the search would match
    // their lines as well.
    EXPECT_NE(text.find("AddNewDirectory exception\t"), std::string::npos) << text;
}

TEST(Exception, WhatFollowsTheMessage)
{
    Exception e("one");
    // what() follows Message as it stands now, not the text given to the constructor.
    e.Message = "two";
    EXPECT_STREQ(e.what(), "two");
}

} // namespace
