// Comparisons of an element's text with a rule: every value-type code under
// every mode, through the element operations and the comparer itself.

#include "DataModelTestSupport.h"
#include "QVCompareObjectFactory.h"
#include "QVDicomDataElement.h"
#include "QVException.h"
#include "QVValueType.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <gtest/gtest.h>

namespace {

struct CompareCase {
    uint8_t code;
    const char* left;  // the element's text
    const char* right; // the rule
    // Expected answer for modes 0 to 8 ('T' or 'F'); modes 1, 2 and 8 have
    // no meaning and answer false.
    const char* answers;
};

std::ostream& operator<<(std::ostream& os, const CompareCase& c)
{
    return os << "code " << int(c.code) << " [" << c.left << "] vs [" << c.right << "]";
}

bool elementAnswer(const IQVDataElement& element, const TQVString& rule, uint8_t code, short mode, bool& has)
{
    has = true;
    switch (mode) {
    case 0:
        return element.isEqual(rule, code);
    case 3:
        return element.isGreater(rule, code);
    case 4:
        return element.isGreaterOrEqual(rule, code);
    case 5:
        return element.isLike(rule, code);
    case 6:
        return element.isSmaller(rule, code);
    case 7:
        return element.isSmallerOrEqual(rule, code);
    default:
        has = false;
        return false;
    }
}

class CompareTable : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareTable, AnswersEveryMode)
{
    const CompareCase& c = GetParam();
    // Any element will do: the element's own code is not consulted.
    const QVDicomDataElement element(QVTagAddress(DCM_PatientID, 0), TQVString(c.left));
    ASSERT_EQ(element.getString(), c.left);
    const auto comparer = QVCompareObjectFactory::instance().createComparer(c.code);

    for (short mode = 0; mode <= 8; ++mode) {
        const bool expected = c.answers[mode] == 'T';
        const bool direct = comparer ? comparer->compare(c.left, c.right, mode) : false;
        EXPECT_EQ(direct, expected) << c << " mode " << mode << " (comparer)";
        bool has = false;
        const bool viaElement = elementAnswer(element, c.right, c.code, mode, has);
        if (has) {
            EXPECT_EQ(viaElement, expected) << c << " mode " << mode << " (element)";
        }
    }
}

//                                      modes: 012345678
INSTANTIATE_TEST_SUITE_P(
    DataModelCodes, CompareTable,
    ::testing::Values(
        // 0: no comparer
        CompareCase{VT_NONE, "5", "5", "FFFFFFFFF"},
        // 1: text, byte order, case-sensitive; like is a substring either way
        CompareCase{VT_STRING, "b", "a", "FFFTTFFFF"}, CompareCase{VT_STRING, "a", "B", "FFFTTFFFF"},
        CompareCase{VT_STRING, "CT", "CT,MR", "FFFFFTTTF"}, CompareCase{VT_STRING, "CT,MR", "MR", "FFFFFTTTF"},
        CompareCase{VT_STRING, "Müller", "Müller", "TFFFTTFTF"},
        // like with an empty rule is false, also for an empty text
        CompareCase{VT_STRING, "", "", "TFFFTFFTF"}, CompareCase{VT_STRING, "abc", "", "FFFTTFFFF"},
        // 2, 4: signed 32-bit, base prefixes: 010 is 8 (octal), 0x10 is 16
        CompareCase{VT_SINT16, "-5", "3", "FFFFFFTTF"}, CompareCase{VT_SINT32, "12", "10", "FFFTTFFFF"},
        CompareCase{VT_SINT32, "9", "010", "FFFTTFFFF"}, CompareCase{VT_SINT32, "16", "0x10", "TFFFTTFTF"},
        CompareCase{VT_SINT32, "abc", "0", "TFFFTTFTF"},
        // 3, 5: unsigned 32-bit; "-1" wraps to 4294967295
        CompareCase{VT_UINT16, "4294967295", "1", "FFFTTFFFF"},
        CompareCase{VT_UINT32, "-1", "4294967295", "TFFFTTFTF"}, CompareCase{VT_UINT32, "010", "9", "FFFTTFFFF"},
        // 6: signed 64-bit
        CompareCase{VT_INT64, "9223372036854775807", "-1", "FFFTTFFFF"},
        CompareCase{VT_INT64, "-9223372036854775807", "12", "FFFFFFTTF"},
        // 7, 8: doubles; like compares six significant digits
        CompareCase{VT_FLOAT32, "1.0000001", "1.0", "FFFTTTFFF"}, CompareCase{VT_FLOAT64, "2.5", "2.50", "TFFFTTFTF"},
        CompareCase{VT_FLOAT64, "-0.5", "0.25", "FFFFFFTTF"},
        // 9: dates YYYY-MM-DD; like only between valid dates
        CompareCase{VT_DATE, "2019-12-16", "2019-1-31", "FFFTTFFFF"},
        CompareCase{VT_DATE, "2019-12-16", "2019-12-16", "TFFFTTFTF"},
        CompareCase{VT_DATE, "2019-12", "2019-12-16", "FFFFFFTTF"},
        CompareCase{VT_DATE, "20191216", "2019-12-16", "FFFTTFFFF"},
        // 10: times HH:MM:SS, whole seconds
        CompareCase{VT_TIME, "14:30:00", "14:30:01", "FFFFFFTTF"},
        CompareCase{VT_TIME, "14:30:00.9", "14:30:00", "TFFFTTFTF"},
        CompareCase{VT_TIME, "25:00:00", "25:00:00", "TFFFTFFTF"},
        // 11: date-times have no comparer
        CompareCase{VT_DATETIME, "20191216101500", "20191216101500", "FFFFFFFFF"},
        // 12: person names: equal by components, like by stream form, no order
        CompareCase{VT_PERSONNAME, "Family^Given", "Family, Given", "TFFFFTFFF"},
        CompareCase{VT_PERSONNAME, "Alpha^Beta", "Zulu^Yankee", "FFFFFFFFF"},
        CompareCase{VT_PERSONNAME, "Zulu^Yankee", "Alpha^Beta", "FFFFFFFFF"},
        CompareCase{VT_PERSONNAME, "Family^Given^Middle", "Family", "FFFFFTFFF"},
        // above 12: no comparer
        CompareCase{13, "1", "1", "FFFFFFFFF"}, CompareCase{255, "1", "1", "FFFFFFFFF"}));

TEST(Compare, ANumberTooLargeForTheTypeRaisesConversionError)
{
    const QVDicomDataElement element(QVTagAddress(DCM_PatientID, 0), "99999999999");
    try {
        element.isEqual("1", VT_SINT32);
        FAIL() << "no exception";
    } catch (const QVException& e) {
        EXPECT_STREQ(e.what(), "Conversion Error.");
    }
    EXPECT_THROW(element.isGreater("1e400", VT_FLOAT64), QVException);
}

TEST(Compare, FactoryMakesAComparerOnlyForTheTypedCodes)
{
    for (int code = 0; code <= 20; ++code) {
        const bool expected = code >= 1 && code <= 12 && code != 11;
        EXPECT_EQ(QVCompareObjectFactory::instance().createComparer(static_cast<uint8_t>(code)) != nullptr,
                  expected)
            << code;
    }
}

TEST(CompareLog, WritesOneDebugLinePerComparison)
{
    dmtest::LogCapture log(QV_LOG_DEBUG);
    const QVDicomDataElement element(QVTagAddress(DCM_PatientID, 0), "12");
    EXPECT_TRUE(element.isGreater("10", VT_SINT32));
    EXPECT_FALSE(element.isSmaller("10", VT_SINT32));
    EXPECT_TRUE(element.isLike("1", VT_STRING));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Comparing: Mode[GREATER] Rule[10] Compare[12]."), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Comparing: Mode[SMALLER] Rule[10] Compare[12]."), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Comparing: Mode[LIKE] Rule[1] Compare[12]."), std::string::npos) << lines[2];
}

TEST(CompareLog, WritesNothingAtInfoOrWithoutComparer)
{
    const QVDicomDataElement element(QVTagAddress(DCM_PatientID, 0), "12");
    {
        dmtest::LogCapture log(QV_LOG_INFO);
        element.isEqual("12", VT_SINT32);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        dmtest::LogCapture log(QV_LOG_TRACE);
        EXPECT_FALSE(element.isEqual("12", VT_NONE));
        EXPECT_FALSE(element.isEqual("12", VT_DATETIME));
        EXPECT_TRUE(log.lines().empty());
    }
}

} // namespace
