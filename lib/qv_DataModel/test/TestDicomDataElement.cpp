// The DICOM element: value types from the VR, private tags from the program's
// dictionary, typed reads and writes, date ranges and their errors.

#include "DataModelTestSupport.h"
#include "QVDataModelException.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVValueType.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

namespace {

// Checks the element wrapper around a DCMTK node: how a VR maps to a value type code, how text and
// typed values go in and out, and which misuse raises, is logged or is ignored. Elements are made
// from a tag address and a text, where the dictionary decides the VR, or through elementWithVR,
// where the test decides it. The private tags need the program's dictionaries, which the fixture
// loads before its tests. Table-driven cases cover the VR codes, the private elements sent through
// a stream, and the date ranges.
class DicomDataElement : public ::testing::Test
{
protected:
    // Runs once before the first test of a suite. The parameterized fixtures derived from this
    // class inherit it, so their private tags resolve as well.
    static void SetUpTestSuite() { dmtest::loadProgramDictionaries(); }
};

using devodirtest::messageOf;

// An element of the given VR for a tag whose dictionary VR does not matter.
std::unique_ptr<QVDicomDataElement> elementWithVR(DcmEVR vr, const TQVString& value)
{
    // Filled by DCMTK with a newly allocated node. The true passed to the wrapper below makes the
    // wrapper its owner, and the empty address is replaced by the node's own tag.
    DcmElement* node = nullptr;
    EXPECT_TRUE(DcmItem::newDicomElementWithVR(node, DcmTag(DcmTagKey(0x0011, 0x1010), DcmVR(vr))).good());
    auto element = std::make_unique<QVDicomDataElement>(node, true, QVTagAddress());
    element->setString(value);
    return element;
}

// One row of the VR table: the DCMTK VR and the value type code expected for it.
struct VrCase {
    DcmEVR vr;
    uint8_t code;
};

// Lets a failing case print its VR name instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const VrCase& c)
{
    return os << DcmVR(c.vr).getVRName();
}

// Does not derive from DicomDataElement, since the mapping depends on the VR alone and needs no
// dictionary.
class ValueTypeOfVR : public ::testing::TestWithParam<VrCase>
{
};

TEST_P(ValueTypeOfVR, FollowsTheTable)
{
    const VrCase& c = GetParam();
    EXPECT_EQ(QVDicomDataElement::valueTypeOf(c.vr), c.code) << DcmVR(c.vr).getVRName();
}

// Several VRs share a code: IS and SL both give 4, DS and FD both give 8. LT and ST count as text
// with code 1 while UT gives 0, so the text VRs cannot be treated as one group.
INSTANTIATE_TEST_SUITE_P(
    DataModelVRs, ValueTypeOfVR,
    ::testing::Values(VrCase{EVR_AE, 1}, VrCase{EVR_CS, 1}, VrCase{EVR_LO, 1}, VrCase{EVR_LT, 1}, VrCase{EVR_SH, 1},
                      VrCase{EVR_ST, 1}, VrCase{EVR_UI, 1}, VrCase{EVR_SS, 2}, VrCase{EVR_US, 3}, VrCase{EVR_IS, 4},
                      VrCase{EVR_SL, 4}, VrCase{EVR_UL, 5}, VrCase{EVR_FL, 7}, VrCase{EVR_DS, 8}, VrCase{EVR_FD, 8},
                      VrCase{EVR_DA, 9}, VrCase{EVR_TM, 10}, VrCase{EVR_DT, 11}, VrCase{EVR_PN, 12},
                      // everything else: 0, UT and AS included, and the VRs new in DCMTK 3.6.7
                      VrCase{EVR_AS, 0}, VrCase{EVR_AT, 0}, VrCase{EVR_OB, 0}, VrCase{EVR_OD, 0},
                      VrCase{EVR_OF, 0}, VrCase{EVR_OL, 0}, VrCase{EVR_OW, 0}, VrCase{EVR_SQ, 0},
                      VrCase{EVR_UC, 0}, VrCase{EVR_UR, 0}, VrCase{EVR_UT, 0}, VrCase{EVR_UN, 0},
                      VrCase{EVR_SV, 0}, VrCase{EVR_UV, 0}, VrCase{EVR_OV, 0}, VrCase{EVR_ox, 0},
                      VrCase{EVR_xs, 0}, VrCase{EVR_na, 0}, VrCase{EVR_UNKNOWN, 0}));

TEST_F(DicomDataElement, PrivateTagTakesItsVRFromTheDictionaryUnderTheCreator)
{
    const QVDicomDataElement marker(QVTagAddress(0x9913, 0x1030, 0), "IOD_START");
    ASSERT_NE(marker.getDcmElement(), nullptr);
    EXPECT_EQ(marker.getDcmElement()->getVR(), EVR_CS);
    EXPECT_STREQ(marker.getDcmElement()->getTag().getPrivateCreator(), "QUORVEL");
    EXPECT_EQ(marker.getValueType(), VT_STRING);
    EXPECT_EQ(marker.getString(), "IOD_START");

    // The address walks from a sequence through its item to the leaf. The VR comes from the last
    // step, here FL, and the text is converted to a float.
    QVTagAddress nested(0x9911, 0x1000, 0);
    nested.append(0xFFFE, 0xE000, 0);
    nested.append(0x9911, 0x10A9, 0);
    const QVDicomDataElement spacing(nested, "-0.7");
    EXPECT_EQ(spacing.getDcmElement()->getVR(), EVR_FL);
    EXPECT_EQ(spacing.getValueType(), VT_FLOAT32);
    EXPECT_FLOAT_EQ(spacing.getFloat32(), -0.7f);

    // Not a private leaf: no creator on the tag.
    const QVDicomDataElement name(QVTagAddress(DCM_PatientName, 0), "A^B");
    EXPECT_EQ(name.getDcmElement()->getTag().getPrivateCreator(), nullptr);
    EXPECT_EQ(name.getValueType(), VT_PERSONNAME);
}

// A tag the dictionary does not know still gets a node, so callers have to look at the value type
// and not at the pointer.
TEST_F(DicomDataElement, UnknownPrivateTagHasNoStandardVR)
{
    const QVDicomDataElement unknown(QVTagAddress(0x9915, 0x10FE, 0), "x");
    ASSERT_NE(unknown.getDcmElement(), nullptr);
    EXPECT_EQ(unknown.getValueType(), VT_NONE);
    EXPECT_FALSE(DcmVR(unknown.getDcmElement()->getVR()).isStandard());
}

// Each private element is read back the way its readers read it; the VR the
// dictionary gives must make that reading work.
struct PrivateReadCase {
    unsigned short group;
    unsigned short element;
    const char* written;
    // Names the getter used for the check. Uint16Low8 stands for readers that take the low byte of
    // a 16-bit value as a signed number.
    enum Getter { Text, Sint32, Uint16Low8, Float32 } getter;
    double expected; // for the numeric getters
};

std::ostream& operator<<(std::ostream& os, const PrivateReadCase& c)
{
    return os << std::hex << "(" << c.group << "," << c.element << ")" << std::dec;
}

// Joins the fixture that loads the dictionaries with the table parameter; without the dictionaries
// the private tags would have no usable VR.
class PrivateElementReadsBack : public DicomDataElement, public ::testing::WithParamInterface<PrivateReadCase>
{
};

TEST_P(PrivateElementReadsBack, ThroughItsReader)
{
    const PrivateReadCase& c = GetParam();
    QVDicomDataset dataset;
    const QVTagAddress address(c.group, c.element, 0);
    const QVDicomDataElement written(address, c.written);
    dataset.insertElement(&written);

    // Through the wire form, as a result from the server arrives.
    std::stringstream wire;
    dataset.writeDatasetToStream(wire);
    QVDicomDataset received;
    received.readDatasetFromStream(wire);
    // Looked up in the received dataset, so both the VR and the value have been through the
    // stream.
    const auto element = received.getElement(address);
    ASSERT_NE(element, nullptr);
    switch (c.getter) {
    case PrivateReadCase::Text:
        EXPECT_EQ(element->getString(), c.written);
        break;
    case PrivateReadCase::Sint32:
        // The number is the leading part of the text while the text itself stays whole: "12¦13"
        // reads as 12 and still gives back the full string.
        EXPECT_EQ(element->getSint32(), static_cast<int32_t>(c.expected));
        EXPECT_EQ(element->getString(), c.written);
        break;
    case PrivateReadCase::Uint16Low8:
        // For "-3" in a US element the 16 bits are 0xFFFD; the low byte 0xFD taken as int8_t is -3
        // again. Comparing the whole 16 bits would give 65533.
        EXPECT_EQ(static_cast<int8_t>(element->getUint16() & 0xFF), static_cast<int8_t>(c.expected));
        break;
    case PrivateReadCase::Float32:
        EXPECT_FLOAT_EQ(element->getFloat32(), static_cast<float>(c.expected));
        break;
    }
}

// The literal with the broken bar is split in two because a hexadecimal escape takes in the digits
// that follow it, so an unsplit "\xA613" would be one escape. The value 18446744073709551615 is
// read as text, as it is beyond the numeric getters used here.
INSTANTIATE_TEST_SUITE_P(
    DataModelReaders, PrivateElementReadsBack,
    ::testing::Values(
        PrivateReadCase{0x9911, 0x1002, "-3", PrivateReadCase::Uint16Low8, -3},
        PrivateReadCase{0x9911, 0x1003, "65535", PrivateReadCase::Sint32, 65535},
        PrivateReadCase{0x9911, 0x1007, "-2", PrivateReadCase::Sint32, -2},
        PrivateReadCase{0x9911, 0x1008, "18446744073709551615", PrivateReadCase::Text, 0},
        PrivateReadCase{0x9911, 0x1041, "4", PrivateReadCase::Uint16Low8, 4},
        PrivateReadCase{0x9911, 0x1082, "1", PrivateReadCase::Uint16Low8, 1},
        PrivateReadCase{0x9911, 0x10A0, "-125.5", PrivateReadCase::Float32, -125.5},
        PrivateReadCase{0x9911, 0x10AE, "512", PrivateReadCase::Sint32, 512},
        PrivateReadCase{0x9911, 0x10DD, "3", PrivateReadCase::Sint32, 3},
        PrivateReadCase{0x9913, 0x1006, "104", PrivateReadCase::Sint32, 104},
        PrivateReadCase{0x9913, 0x1030, "IOD_STOP", PrivateReadCase::Text, 0},
        PrivateReadCase{0x9913, 0x1032, "12\xC2\xA6" "13", PrivateReadCase::Sint32, 12},
        PrivateReadCase{0x9913, 0x1097, "8", PrivateReadCase::Sint32, 8},
        PrivateReadCase{0x9913, 0x10C4, "PR: Thorax ap", PrivateReadCase::Text, 0},
        PrivateReadCase{0x9917, 0x1039, "33", PrivateReadCase::Sint32, 33},
        PrivateReadCase{0x3333, 0x1003, "\\\\srv\\share\\2019\\", PrivateReadCase::Text, 0}));

// Start and end are checked separately because one side of a range can be readable while the other
// raises.
struct RangeCase {
    const char* value;
    const char* start; // ISO date, or "raise"
    const char* end;   // ISO date, "today" or "raise"
};

// The brackets make the case with the empty value visible in the test output.
std::ostream& operator<<(std::ostream& os, const RangeCase& c)
{
    return os << "[" << c.value << "]";
}

class DateRange : public DicomDataElement, public ::testing::WithParamInterface<RangeCase>
{
};

// OFTrue asks for the delimiters, so the result has the form 2020-01-01 that the table uses.
std::string iso(const OFDate& date)
{
    OFString text;
    date.getISOFormattedDate(text, OFTrue);
    return text.c_str();
}

// Each end is expected either to raise its own message or to give a date. The word "today" is
// resolved when the test runs, since an open range ends on the current date.
TEST_P(DateRange, GivesItsFirstAndLastDate)
{
    const RangeCase& c = GetParam();
    const QVDicomDataElement element(QVTagAddress(DCM_StudyDate, 0), c.value);
    if (std::string(c.start) == "raise")
        EXPECT_EQ(messageOf([&] { element.getDateStart(); }), "getDateStart failed.") << c.value;
    else
        EXPECT_EQ(iso(element.getDateStart()), c.start) << c.value;

    if (std::string(c.end) == "raise")
        EXPECT_EQ(messageOf([&] { element.getDateEnd(); }), "getDateEnd failed.") << c.value;
    else if (std::string(c.end) == "today")
        EXPECT_EQ(iso(element.getDateEnd()), iso(OFDate::getCurrentDate())) << c.value;
    else
        EXPECT_EQ(iso(element.getDateEnd()), c.end) << c.value;
}

// An end that is missing or incomplete, as in "20200101-2020", counts as open and gives today, but
// a missing start raises. A single date is both ends of its range. Month 13 and day 32 are
// refused, and the old form with dots is accepted.
INSTANTIATE_TEST_SUITE_P(DataModelRanges, DateRange,
                         ::testing::Values(RangeCase{"20200101-20201231", "2020-01-01", "2020-12-31"},
                                           RangeCase{"20200101", "2020-01-01", "2020-01-01"},
                                           RangeCase{"20200101-", "2020-01-01", "today"},
                                           RangeCase{"20200101-2020", "2020-01-01", "today"},
                                           RangeCase{"-20201231", "raise", "2020-12-31"},
                                           RangeCase{"2019.12.16", "2019-12-16", "2019-12-16"},
                                           RangeCase{"20201301-20201232", "raise", "raise"},
                                           RangeCase{"kein Datum", "raise", "raise"}, RangeCase{"", "raise", "raise"}));

// getDate does not raise on a range; it answers year, month and day 0. Callers that may meet a
// range have to use getDateStart and getDateEnd.
TEST_F(DicomDataElement, DateOfARangeIsTheEmptyDate)
{
    const QVDicomDataElement range(QVTagAddress(DCM_StudyDate, 0), "20200101-20201231");
    const QVDate date = range.getDate();
    EXPECT_EQ(date.getYear(), 0u);
    EXPECT_EQ(date.getMonth(), 0u);
    EXPECT_EQ(date.getDay(), 0u);

    const QVDicomDataElement single(QVTagAddress(DCM_StudyDate, 0), "20191216");
    EXPECT_EQ(iso(single.getDate()), "2019-12-16");
}

// The getters are strict about the VR: even a DA element refuses getTime and getDateTime, and all
// of them raise the same text.
TEST_F(DicomDataElement, DateAccessOfAnotherVRRaises)
{
    const std::string text = "Attempted date access of non-date DataElement.";
    const QVDicomDataElement date(QVTagAddress(DCM_StudyDate, 0), "20191216");
    const QVDicomDataElement time(QVTagAddress(DCM_StudyTime, 0), "143000");
    const QVDicomDataElement name(QVTagAddress(DCM_PatientName, 0), "A^B");
    EXPECT_EQ(messageOf([&] { date.getTime(); }), text);
    EXPECT_EQ(messageOf([&] { date.getDateTime(); }), text);
    EXPECT_EQ(messageOf([&] { time.getDate(); }), text);
    EXPECT_EQ(messageOf([&] { time.getDateStart(); }), text);
    EXPECT_EQ(messageOf([&] { name.getDateEnd(); }), text);
}

TEST_F(DicomDataElement, TimesAndDateTimesReadAndWrite)
{
    // The fraction belongs to the seconds: 143000.5 is 14:30 and 0.5 seconds, which is why
    // getSecond is compared as a double.
    QVDicomDataElement time(QVTagAddress(DCM_StudyTime, 0), "143000.5");
    const OFTime read = time.getTime();
    EXPECT_EQ(read.getHour(), 14u);
    EXPECT_EQ(read.getMinute(), 30u);
    EXPECT_DOUBLE_EQ(read.getSecond(), 0.5);
    time.setTime(OFTime(9, 5, 7));
    EXPECT_EQ(time.getTime().getHour(), 9u);

    QVDicomDataElement dateTime(QVTagAddress(DCM_AcquisitionDateTime, 0), "20191216101500");
    const QVDateTime value = dateTime.getDateTime();
    EXPECT_EQ(value.getDate().getYear(), 2019u);
    EXPECT_EQ(value.getTime().getMinute(), 15u);

    // Setting just the date of a DT element replaces the whole value, so the hour goes from 10 to
    // 0.
    dateTime.setDate(QVDate(2020, 2, 29));
    EXPECT_EQ(iso(dateTime.getDateTime().getDate()), "2020-02-29");
    EXPECT_EQ(dateTime.getDateTime().getTime().getHour(), 0u);

    QVDicomDataElement date(QVTagAddress(DCM_StudyDate, 0), "");
    // A DA element has no place for a time: the date part is stored and 05:06:07 is dropped.
    date.setDateTime(QVDateTime(OFDate(2021, 3, 4), OFTime(5, 6, 7)));
    EXPECT_EQ(date.getString(), "20210304");
    date.setDate(QVDate(2019, 12, 16));
    EXPECT_EQ(date.getString(), "20191216");
}

// Unlike the getters, the setters do not raise on a VR that cannot take the value. They leave the
// old value, so a caller gets no sign that nothing was written.
TEST_F(DicomDataElement, DateSettersIgnoreOtherVRs)
{
    QVDicomDataElement time(QVTagAddress(DCM_StudyTime, 0), "143000");
    EXPECT_NO_THROW(time.setDate(QVDate(2019, 12, 16)));
    EXPECT_NO_THROW(time.setDateTime(QVDateTime(OFDate(2019, 12, 16), OFTime(1, 2, 3))));
    EXPECT_EQ(time.getString(), "143000");
    QVDicomDataElement date(QVTagAddress(DCM_StudyDate, 0), "20191216");
    EXPECT_NO_THROW(date.setTime(OFTime(1, 2, 3)));
    EXPECT_EQ(date.getString(), "20191216");
}

// The marker 68719476735 is 2^36 - 1. It is the answer for an empty text and also for a US element
// holding 512, because this getter reads text values; callers compare with it to notice that there
// was no number.
TEST_F(DicomDataElement, Int64ReadsTheWholeTextOrAnswersTheMarker)
{
    const QVDicomDataElement thirteen(QVTagAddress(DCM_PatientID, 0), "1234567890123");
    EXPECT_EQ(thirteen.getInt64(), 1234567890123LL);
    const QVDicomDataElement empty(QVTagAddress(DCM_PatientID, 0), "");
    EXPECT_EQ(empty.getInt64(), 68719476735LL);
    auto rows = elementWithVR(EVR_US, "512");
    EXPECT_EQ(rows->getInt64(), 68719476735LL);
}

TEST_F(DicomDataElement, SetInt64WritesUnsignedDecimalAndLogsARefusal)
{
    QVDicomDataElement id(QVTagAddress(DCM_PatientID, 0), "");
    // The value is written as its unsigned 64-bit pattern, so -1 becomes 2^64 - 1.
    id.setInt64(-1);
    EXPECT_EQ(id.getString(), "18446744073709551615");

    dmtest::LogCapture log(QV_LOG_INFO);
    QVDicomDataElement rows(QVTagAddress(DCM_Rows, 0), "");
    // The decimal text is accepted by a numeric VR too, so 512 arrives as a binary US value and
    // logs nothing.
    rows.setInt64(512);
    EXPECT_EQ(rows.getUint16(), 512);
    QVDicomDataElement sequence(QVTagAddress(DCM_ReferencedSeriesSequence, 0), "");
    sequence.setInt64(1); // a sequence holds no text
    // The tag is printed in hexadecimal without leading zeros: (0008,1115) appears as (8, 1115).
    // The refusal is logged and not raised.
    EXPECT_EQ(log.count("Failed set Uint64 Value for DataElement [(8, 1115) - Name=[] - Index=[0]]"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(DicomDataElement, SetLongRefusesValuesBeyond32Bits)
{
    auto element = elementWithVR(EVR_SL, "");
    // The lowest and the highest value that 32 signed bits can hold are still accepted.
    element->setLong(-2147483648LL);
    EXPECT_EQ(element->getLong(), -2147483648LL);
    element->setLong(2147483647LL);
    EXPECT_EQ(element->getSint32(), 2147483647);

    // The low 32 bits of this number are 5, so a plain narrowing cast would store a believable
    // wrong value instead of failing.
    EXPECT_THROW(element->setLong(4294967296LL + 5), QVDataModelException);
    EXPECT_THROW(element->setLong(-2147483649LL), QVDataModelException);
    EXPECT_THROW(element->setLong(std::numeric_limits<int64_t>::max()), QVDataModelException);
    // The value stays as it was instead of taking the low bits.
    EXPECT_EQ(element->getSint32(), 2147483647);
}

TEST_F(DicomDataElement, NumericGettersAndSetters)
{
    auto us = elementWithVR(EVR_US, "");
    us->setUint16(513);
    EXPECT_EQ(us->getUint16(), 513);
    EXPECT_EQ(us->getString(), "513");
    auto ss = elementWithVR(EVR_SS, "");
    ss->setSint16(-7);
    EXPECT_EQ(ss->getSint16(), -7);
    auto ul = elementWithVR(EVR_UL, "");
    // Above 2147483647, so it comes back right just when no signed 32-bit step lies between setter
    // and getter.
    ul->setUint32(4000000000u);
    EXPECT_EQ(ul->getUint32(), 4000000000u);
    auto fl = elementWithVR(EVR_FL, "");
    fl->setFloat32(2.5f);
    EXPECT_FLOAT_EQ(fl->getFloat32(), 2.5f);
    auto fd = elementWithVR(EVR_FD, "");
    fd->setFloat64(-1.25);
    EXPECT_DOUBLE_EQ(fd->getFloat64(), -1.25);
    auto is = elementWithVR(EVR_IS, "42");
    EXPECT_EQ(is->getSint32(), 42);
    EXPECT_EQ(is->getLong(), 42);
    // Two values in one DS element: the number getter takes the first, the text getter gives both
    // with their separator.
    auto ds = elementWithVR(EVR_DS, "0.5\\0.25");
    EXPECT_DOUBLE_EQ(ds->getFloat64(), 0.5);
    EXPECT_EQ(ds->getString(), "0.5\\0.25");
    // A type the VR does not hold reads as 0, not as whatever was in memory.
    auto lo = elementWithVR(EVR_LO, "12");
    EXPECT_EQ(lo->getSint32(), 0);
    EXPECT_EQ(lo->getUint16(), 0);
    EXPECT_EQ(lo->getFloat64(), 0.0);
}

TEST_F(DicomDataElement, StringIsTheWholeValueOrTheFirstNumber)
{
    auto multi = elementWithVR(EVR_LO, "A\\B\\C");
    EXPECT_EQ(multi->getString(), "A\\B\\C");
    auto numbers = elementWithVR(EVR_US, "");
    const Uint16 values[] = {3, 4};
    // Goes to the DCMTK node directly, because setUint16 is given a single value and the test
    // needs two. For a binary VR getString then gives the first number and not a joined list.
    numbers->getDcmElement()->putUint16Array(values, 2);
    EXPECT_EQ(numbers->getString(), "3");
    auto sequence = elementWithVR(EVR_SQ, "");
    EXPECT_EQ(sequence->getString(), "");
}

TEST_F(DicomDataElement, ByteArrayOfTheValue)
{
    auto ob = elementWithVR(EVR_OB, "");
    const Uint8 bytes[] = {1, 2, 3, 4};
    ob->getDcmElement()->putUint8Array(bytes, 4);
    uint32_t length = 0;
    // The length comes back through the parameter; the test reads the bytes and does not free
    // them.
    const uint8_t* data = ob->getUint8Array(length);
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(data[3], 4);

    auto lo = elementWithVR(EVR_LO, "text");
    EXPECT_EQ(messageOf([&] { lo->getUint8Array(length); }), "Error getting Uint8Array value.");
    // A wrapper without a node. Reading bytes raises, while getString and isEmpty treat it as an
    // empty element.
    const QVDicomDataElement none(nullptr, false, QVTagAddress(0x0010, 0x0010, 0));
    EXPECT_EQ(messageOf([&] { none.getUint8Array(length); }), "Invalid value (NULL)");
    EXPECT_EQ(none.getString(), "");
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(DicomDataElement, EmptyUntilAValueIsSet)
{
    QVDicomDataset dataset;
    // The element is made for the address but not stored; it reaches the dataset when the caller
    // inserts it.
    auto element = dataset.createElement(QVTagAddress(DCM_PatientName, 0));
    EXPECT_TRUE(element->isEmpty());
    element->setString("Doe^John");
    EXPECT_FALSE(element->isEmpty());
    EXPECT_EQ(element->getLength(), 8u);
    EXPECT_EQ(dataset.getDcmDataset()->card(), 0u) << "createElement changed the dataset";
}

// An address given by the caller is kept; without one the wrapper takes group and element from the
// node and uses index 0, so getTagAddress has a last element to offer.
TEST_F(DicomDataElement, AnEmptyAddressBecomesTheNodesOwnTag)
{
    auto element = elementWithVR(EVR_LO, "x");
    const QVTagAddress& address = element->getTagAddress();
    ASSERT_EQ(address.size(), 1u);
    EXPECT_EQ(address.lastElement().getGroup(), 0x0011);
    EXPECT_EQ(address.lastElement().getElement(), 0x1010);
    EXPECT_EQ(address.lastElement().getIndex(), 0);
}

TEST_F(DicomDataElement, CloneOwnsASeparateNode)
{
    QVDicomDataset dataset;
    const QVDicomDataElement name(QVTagAddress(DCM_PatientName, 0), "Doe^John");
    dataset.insertElement(&name);

    auto wrapper = dataset.getElement(QVTagAddress(DCM_PatientName, 0));
    ASSERT_NE(wrapper, nullptr);
    // The wrapper does not own its node, which belongs to the dataset, but its clone gets a node
    // of its own. The steps below delete the wrapper, change the clone and delete it, and look at
    // the dataset after each.
    auto copy = wrapper->clone();
    wrapper.reset(); // deleting the wrapper leaves the element in the dataset
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Doe^John");

    copy->setString("Roe^Jane");
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Doe^John");
    EXPECT_EQ(copy->getString(), "Roe^Jane");
    auto* dicomCopy = dynamic_cast<QVDicomDataElement*>(copy.get());
    ASSERT_NE(dicomCopy, nullptr);
    EXPECT_TRUE(dicomCopy->ownsDcmElement());
    copy.reset(); // frees its own node only
    EXPECT_EQ(dataset.getElementValue(QVTagAddress(DCM_PatientName, 0)), "Doe^John");
}

} // namespace
