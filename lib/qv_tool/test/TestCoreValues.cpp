/*
 * Checks the value types: QVSizedChar and its stream form with a leading size, QVStringSplitter,
 * and the date types. The stream tests compare the written text and read values back. Malformed
 * inputs come from parameter lists and must put the stream into its fail state. What is left then
 * differs: the byte buffer ends up empty, while the date and time keep their previous value.
 */
#include "DevodirTestSupport.h"
#include "QVDate.h"
#include "QVSizedChar.h"
#include "QVStringSplitter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using devodirtest::ScopedCLocale;

namespace {

// Built from pointer and size so that inner NULs count. The null check is needed because getData()
// is null for an empty buffer.
std::string bytesOf(const QVSizedChar& b)
{
    return b.getData() == nullptr ? std::string() : std::string(b.getData(), static_cast<size_t>(b.getSize()));
}

// ------------------------------------------------------------- QVSizedChar

TEST(CoreSizedChar, HoldsRawBytesWithATerminatingNul)
{
    QVSizedChar buffer;
    EXPECT_EQ(buffer.getData(), nullptr);
    EXPECT_EQ(buffer.getSize(), 0);
    const char raw[] = {'a', '\0', 'b', ' ', '\n'};
    EXPECT_EQ(buffer.set(raw, 5), 5);
    EXPECT_EQ(bytesOf(buffer), std::string(raw, 5));
    // The NUL lies behind the five counted bytes: index 5 can be read but is not part of
    // getSize().
    EXPECT_EQ(buffer.getData()[5], '\0');
    // As text it stops at the first NUL.
    EXPECT_EQ(TQVString(buffer), "a");
    TQVString assigned;
    assigned = buffer;
    EXPECT_EQ(assigned, "a");
    EXPECT_EQ(TQVString(QVSizedChar()), "");
}

TEST(CoreSizedChar, CopiesAreDeepAndSelfAssignmentKeepsTheBytes)
{
    QVSizedChar original(TQVString("abc"));
    QVSizedChar copy(original);
    // Changing the original after copying shows that the two buffers share no memory.
    original.set("xy", 2);
    EXPECT_EQ(bytesOf(copy), "abc");
    EXPECT_NE(copy.getData(), original.getData());
    // Assigning through a reference to the same object is still self-assignment; code that freed
    // the old bytes before copying would lose them here.
    QVSizedChar& alias = copy;
    copy = alias;
    EXPECT_EQ(bytesOf(copy), "abc");
    copy = QVSizedChar();
    EXPECT_EQ(copy.getData(), nullptr);
}

TEST(CoreSizedChar, StreamFormRoundTripsEveryByte)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    QVSizedChar out;
    out.set(all.data(), static_cast<int>(all.size()));
    std::stringstream stream;
    stream << out << QVSizedChar() << QVSizedChar(TQVString("AB C"));
    // The form is the decimal size, one blank and the raw bytes, with nothing behind them. After
    // "256 " and the 256 bytes come "0 " for the empty buffer and "4 AB C" for the last, together
    // "0 4 AB C".
    EXPECT_EQ(stream.str().substr(0, 4), "256 ");
    EXPECT_EQ(stream.str().substr(4 + 256), "0 4 AB C");
    QVSizedChar a, b, c;
    // Only the size tells where a value ends, so blanks, line feeds and NULs among the bytes must
    // not stop the reading.
    stream >> a >> b >> c;
    EXPECT_FALSE(stream.fail());
    EXPECT_EQ(bytesOf(a), all);
    EXPECT_EQ(b.getSize(), 0);
    EXPECT_EQ(bytesOf(c), "AB C");
}

TEST(CoreSizedChar, ReadsExactlyTheAnnouncedBytes)
{
    std::istringstream in("3 abcdef");
    QVSizedChar buffer;
    in >> buffer;
    // Three bytes are taken after the blank, and "def" stays in the stream for the next read.
    EXPECT_EQ(bytesOf(buffer), "abc");
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "def");
}

TEST(CoreSizedChar, AnExhaustedStreamGivesAQuietEmptyBuffer)
{
    std::istringstream in("2 ab");
    QVSizedChar first, second;
    in >> first;
    EXPECT_EQ(bytesOf(first), "ab");
    // Old content is put in first to show that reading at the end of the stream clears it;
    // otherwise stale bytes could pass for a value that was read.
    second.set("old", 3);
    EXPECT_NO_THROW(in >> second);
    EXPECT_EQ(second.getData(), nullptr);
    EXPECT_EQ(TQVString(second), "");
}

struct Malformed
{
    // Becomes the suffix of the test's name, so it must be unique and consist of letters, digits
    // or underscores.
    const char* name;
    std::string input;
};

class CoreSizedCharMalformed : public ::testing::TestWithParam<Malformed>
{
};

TEST_P(CoreSizedCharMalformed, FailsTheStreamAndLeavesTheBufferEmpty)
{
    std::istringstream in(GetParam().input);
    QVSizedChar buffer;
    buffer.set("old", 3);
    EXPECT_NO_THROW(in >> buffer);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(buffer.getData(), nullptr);
    EXPECT_EQ(buffer.getSize(), 0);
}

// -4294967295 is 1 modulo 2^32 and would pass as a size of 1 if cut to 32 bits. OverTheLimit is
// the first size past MaxStreamSize; 1LL makes the sum at least 64 bits wide. Short announces ten
// bytes and has three, and NoSeparator ends before the blank that must follow the size.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CoreSizedCharMalformed,
    ::testing::Values(Malformed{"Negative", "-5 abcdef"},
                      Malformed{"NegativeWrapping", "-4294967295 abcdef"},
                      Malformed{"Oversized", "99999999999 abc"},
                      Malformed{"OverTheLimit", std::to_string(QVSizedChar::MaxStreamSize + 1LL) + " abc"},
                      Malformed{"Short", "10 abc"},
                      Malformed{"NoSeparator", "3"},
                      Malformed{"NotANumber", "x abc"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// -------------------------------------------------------- QVStringSplitter

TEST(CoreSplitter, SplitsAtEveryDelimiterCharacter)
{
    QVStringSplitter splitter("a,b;c", ",;", false);
    ASSERT_EQ(splitter.getTokenCount(), 3u);
    EXPECT_EQ(splitter.getToken(0), "a");
    EXPECT_EQ(splitter.getToken(1), "b");
    EXPECT_EQ(splitter.getToken(2), "c");
    // An index past the end gives an empty string and no error, so only getTokenCount() tells it
    // from an empty token.
    EXPECT_EQ(splitter.getToken(3), "");
}

TEST(CoreSplitter, EmptyTokensOnlyWithKeepEmpty)
{
    using Tokens = std::vector<TQVString>;
    EXPECT_EQ(QVStringSplitter("\\a\\\\b\\", "\\", false).getTokens(), (Tokens{"a", "b"}));
    // The text has four delimiters and therefore five fields, of which the first, the middle and
    // the last are empty.
    EXPECT_EQ(QVStringSplitter("\\a\\\\b\\", "\\", true).getTokens(), (Tokens{"", "a", "", "b", ""}));
    EXPECT_EQ(QVStringSplitter("", "\\", false).getTokenCount(), 0u);
    // With empty tokens kept, an empty text counts as one empty token, not as none.
    EXPECT_EQ(QVStringSplitter("", "\\", true).getTokens(), (Tokens{""}));
    // Without delimiter characters the whole text is one token.
    EXPECT_EQ(QVStringSplitter("abc", "", false).getTokens(), (Tokens{"abc"}));
}

TEST(CoreSplitter, SetTextReplacesTheTokensAndCopiesKeepThem)
{
    QVStringSplitter splitter(TQVString("a\\b\\c"), "\\", false);
    // Copied before setText(), so the copy must own its text and its tokens to keep them.
    const QVStringSplitter copy(splitter);
    splitter.setText("x\\y");
    EXPECT_EQ(splitter.getTokens(), (std::vector<TQVString>{"x", "y"}));
    EXPECT_EQ(copy.getTokens(), (std::vector<TQVString>{"a", "b", "c"}));
    EXPECT_EQ(copy.getText(), "a\\b\\c");
}

// ------------------------------------------------------ QVDate, QVDateTime

QVDateTime makeDateTime(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, double s)
{
    // The last argument is the time zone, fixed at 0 so that comparisons do not depend on the zone
    // of the machine.
    return QVDateTime(OFDate(y, mo, d), OFTime(h, mi, s, 0.0));
}

TEST(CoreDateTime, StreamFormWritesSixFieldsEachFollowedByABlank)
{
    std::ostringstream out;
    out << makeDateTime(2019, 12, 16, 10, 5, 7.5);
    EXPECT_EQ(out.str(), "2019 12 16 10 5 7.5 ");
}

TEST(CoreDateTime, StreamFormReadsBack)
{
    // The blank behind the sixth field separates the first value from the second, so values can be
    // written one after another.
    std::istringstream in("2019 12 16 10 5 7.5 2020 1 2 3 4 5 ");
    QVDateTime a, b;
    in >> a >> b;
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(a, makeDateTime(2019, 12, 16, 10, 5, 7.5));
    EXPECT_EQ(b, makeDateTime(2020, 1, 2, 3, 4, 5));
    // The stream form has no field for the time zone; a value that was read has zone 0.
    EXPECT_EQ(a.getTime().getTimeZone(), 0.0);
}

class CoreDateTimeMalformed : public ::testing::TestWithParam<const char*>
{
};

TEST_P(CoreDateTimeMalformed, FailsTheStreamAndKeepsTheValue)
{
    std::istringstream in(GetParam());
    QVDateTime value = makeDateTime(2001, 2, 3, 4, 5, 6);
    in >> value;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(value, makeDateTime(2001, 2, 3, 4, 5, 6));
}

// The inputs end too early, hold something that is not a number, or hold a number out of range,
// such as month 13, day 32, hour 25 or second 61. The last kind can be read in full, so the ranges
// must be checked before the old value is replaced.
INSTANTIATE_TEST_SUITE_P(Inputs, CoreDateTimeMalformed,
                         ::testing::Values("", "2019 12", "2019 12 16 10 5", "2019 x 16 10 5 7.5",
                                           "2019 13 16 10 5 7.5", "2019 12 32 10 5 7.5", "2019 12 16 25 5 7.5",
                                           "2019 12 16 10 5 61"));

TEST(CoreDateTime, DisplayTextHasUnpaddedSecondsWithTwoDecimals)
{
    EXPECT_EQ(makeDateTime(2019, 12, 16, 10, 5, 7.5).toString(), "16.12.2019 10:05:7.50");
    EXPECT_EQ(makeDateTime(2019, 2, 1, 0, 0, 0).toString(), "01.02.2019 00:00:0.00");
    // The seconds are rounded and not cut: 42.126 gives 42.13.
    EXPECT_EQ(makeDateTime(2019, 2, 1, 23, 59, 42.126).toString(), "01.02.2019 23:59:42.13");
}

TEST(CoreDateTime, DisplayTextIgnoresTheProcessLocale)
{
    ScopedCLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok()) << "the de_DE.UTF-8 locale is missing (scripts/setup generates it)";
    EXPECT_EQ(makeDateTime(2019, 12, 16, 10, 5, 7.5).toString(), "16.12.2019 10:05:7.50");
}

TEST(CoreDate, IsDcmtksDate)
{
    // Month 13 is accepted by the constructor without an error; only isValid() tells.
    const QVDate date(2019, 13, 1);
    EXPECT_FALSE(date.isValid());
    const QVDate leap(2020, 2, 29);
    EXPECT_TRUE(leap.isValid());
    EXPECT_LT(QVDate(2019, 1, 1), leap);
}

} // namespace
