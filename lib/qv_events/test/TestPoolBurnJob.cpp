// The pool, burn and job status events in their text and dataset forms.

#include "EventsTestSupport.h"
#include "QVDicomDataset.h"

#include <gtest/gtest.h>

#include <locale>

namespace {

using devodirtest::LogCapture;
using evtest::readText;
using evtest::textOf;

// Checks the pool, burn and job status events by comparing their text with literals and by reading
// text or datasets into a second event. That event starts with values other than the expected
// ones, so a field that was not read shows up. The pool and job events carry their own fields
// through both forms, the burn event only through the text form. The last test stands outside the
// fixture and checks which operation accept calls for each class.
class PoolBurnJob : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { evtest::loadProgramDictionaries(); }
};

QVBurnStatusEvent burnEvent(float number, int8_t byte1, int8_t byte2)
{
    return QVBurnStatusEvent(QVEventType(40), 1, 77, "CD 1", "", number, true, false, byte1, byte2, "fertig");
}

TEST_F(PoolBurnJob, PoolTextForm)
{
    const QVPoolStatusEvent zeros(QVEventType(22), 1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(textOf(zeros), "22 1 0  0 0 0 0 0 0 0 0 0 ");
    const QVPoolStatusEvent sizes(QVEventType(22), 1, 3, 100, 40, 50, 10, 90, 5);
    // Seven different values fix the field order: pool ID, total, free, receipted, not receipted,
    // limit and minimum size.
    EXPECT_EQ(textOf(sizes), "22 1 0  0 0 3 100 40 50 10 90 5 ");

    const uint64_t big = uint64_t(1) << 32;
    // The ID is signed and may be negative; the sizes are unsigned 64-bit values, here one just
    // above the 32-bit range and the largest possible one.
    const QVPoolStatusEvent event(QVEventType(23), 1, -7, big, 40, 50, 10, 90, uint64_t(-1));
    EXPECT_EQ(textOf(event), "23 1 0  0 0 -7 4294967296 40 50 10 90 18446744073709551615 ");
    QVPoolStatusEvent read(QVEventType(22), 1, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(readText(read, textOf(event)));
    EXPECT_EQ(read.getPoolID(), -7);
    EXPECT_EQ(read.getTotalMB(), big);
    EXPECT_EQ(read.getFreeMB(), 40u);
    EXPECT_EQ(read.getReceiptedMB(), 50u);
    EXPECT_EQ(read.getNotReceiptedMB(), 10u);
    EXPECT_EQ(read.getLimitSizeMB(), 90u);
    EXPECT_EQ(read.getMinSizeMB(), uint64_t(-1));
}

TEST_F(PoolBurnJob, PoolDatasetFormKeepsSizesBeyond32Bits)
{
    const uint64_t big = uint64_t(1) << 32;
    QVPoolStatusEvent event(QVEventType(22), 1, -3, big, 40, 50, 10, 90, 5);
    QVDicomDataset dataset;
    // The capture has to exist before the write, which logs the trace lines collected below.
    LogCapture log(QV_LOG_TRACE);
    event.writeToDataset(&dataset);
    // One TRACE line per field, in field order.
    const std::string marker = "DCMDATASET QVPoolStatusEvent: Adding ";
    std::vector<std::string> added;
    for (const std::string& line : log.lines()) {
        const size_t at = line.find(marker);
        // The field name runs from the end of the marker to the next tab. With the 37-character
        // marker at 0 and the tab at 43, the length is 43 - 0 - 37 = 6, as for PoolID.
        if (at != std::string::npos)
            added.push_back(line.substr(at + marker.size(), line.find('\t', at) - at - marker.size()));
    }
    EXPECT_EQ(added, (std::vector<std::string>{"PoolID", "TotalMB", "FreeMB", "ReceiptedMB", "NotReceiptedMB",
                                                "LimitSizeMB", "MinSizeMB"}));
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1051)), "-3");
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1052)), "4294967296");

    QVPoolStatusEvent read(QVEventType(22), 1, 0, 0, 0, 0, 0, 0, 0);
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getPoolID(), -3);
    EXPECT_EQ(read.getTotalMB(), big);
    EXPECT_EQ(read.getMinSizeMB(), 5u);

    // Without (9911,1054) the receipted size stays; the rest is read.
    QVDicomDataset partial;
    for (uint16_t element : {0x1051, 0x1052, 0x1053, 0x1055, 0x1056, 0x1057})
        qvevent::insertText(&partial, qvevent::eventElement(element), "8");
    // 33 stands in the receipted field and differs from the other starting values and from the 8
    // in the dataset, so finding it again means the field was left alone.
    QVPoolStatusEvent kept(QVEventType(22), 1, 1, 1, 1, 33, 1, 1, 1);
    kept.readFromDataset(&partial);
    EXPECT_EQ(kept.getPoolID(), 8);
    EXPECT_EQ(kept.getTotalMB(), 8u);
    EXPECT_EQ(kept.getFreeMB(), 8u);
    EXPECT_EQ(kept.getReceiptedMB(), 33u);
    EXPECT_EQ(kept.getNotReceiptedMB(), 8u);
    EXPECT_EQ(kept.getMinSizeMB(), 8u);
}

TEST_F(PoolBurnJob, BurnTextForm)
{
    struct Case {
        float number;
        int8_t byte1;
        const char* text;
        float numberRead;
        int8_t byteRead;
    };
    // A negative byte is written as its 16-bit unsigned value: -56 becomes 65536 - 56 = 65480,
    // whose low byte 200 is -56 again when read as signed. The number is written with six
    // significant digits, so 1234567 comes back as 1234570.
    const Case cases[] = {
        {12.5f, -56, "40 1 0  77 0 4 CD 1 0  12.5 1 0 65480 3 6 fertig ", 12.5f, -56},
        {0.0f, 5, "40 1 0  77 0 4 CD 1 0  0 1 0 5 3 6 fertig ", 0.0f, 5},
        {1234567.0f, -128, "40 1 0  77 0 4 CD 1 0  1.23457e+06 1 0 65408 3 6 fertig ", 1234570.0f, -128},
        {-0.25f, 127, "40 1 0  77 0 4 CD 1 0  -0.25 1 0 127 3 6 fertig ", -0.25f, 127},
    };
    for (const Case& c : cases) {
        // textOf writes under a German locale: no decimal comma.
        EXPECT_EQ(textOf(burnEvent(c.number, c.byte1, 3)), c.text);
        QVBurnStatusEvent read(QVEventType(40), 1, 0, "x", "y", 9.0f, false, true, 0, 0, "z");
        ASSERT_TRUE(readText(read, c.text)) << c.text;
        EXPECT_EQ(read.getTime(), 77);
        EXPECT_EQ(read.getText1(), "CD 1");
        EXPECT_EQ(read.getText2(), "");
        EXPECT_EQ(read.getNumber(), c.numberRead) << c.text;
        EXPECT_TRUE(read.getFlag1());
        EXPECT_FALSE(read.getFlag2());
        EXPECT_EQ(read.getByte1(), c.byteRead);
        EXPECT_EQ(read.getByte2(), 3);
        EXPECT_EQ(read.getText3(), "fertig");
    }
    // A caller's precision does not change the number.
    std::ostringstream out;
    // With these settings the stream itself would print 12.50, so the writer must use its own
    // format and put the precision back to 2 afterwards.
    out.precision(2);
    out << std::fixed;
    burnEvent(12.5f, 0, 0).writeToStream(out);
    EXPECT_NE(out.str().find(" 12.5 1 0 "), std::string::npos) << out.str();
    EXPECT_EQ(out.precision(), 2);
}

TEST_F(PoolBurnJob, BurnDatasetKeepsOnlyTheHeader)
{
    QVBurnStatusEvent event = burnEvent(12.5f, -56, 3);
    event.setName("Brennen");
    QVDicomDataset dataset;
    event.writeToDataset(&dataset);
    // Name and time are taken from the dataset; the other fields checked below keep the values
    // given here, because the dataset form does not carry them.
    QVBurnStatusEvent read(QVEventType(40), 1, 0, "x", "y", 9.0f, false, true, 1, 2, "z");
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getName(), "Brennen");
    EXPECT_EQ(read.getTime(), 77);
    EXPECT_EQ(read.getText1(), "x");
    EXPECT_EQ(read.getNumber(), 9.0f);
    EXPECT_EQ(read.getByte1(), 1);
    EXPECT_EQ(read.getText3(), "z");
}

TEST_F(PoolBurnJob, JobValueAndName)
{
    // 4294967301 is 2^32 + 5; cut to 32 bits it would be 5.
    const uint64_t big = (uint64_t(1) << 32) + 5;
    QVJobStatusInfo event(QVEventType(37), 1, "Export", big);
    EXPECT_EQ(textOf(event), "37 1 6 Export 0 0 4294967301 ");
    const std::unique_ptr<IQVEvent> prototype = evtest::registeredFactory().createEvent(QVEventType(37));
    EXPECT_EQ(prototype->getName(), "");
    ASSERT_TRUE(readText(*prototype, textOf(event)));
    // Casting to a reference throws std::bad_cast for a wrong class, so no null check is needed.
    EXPECT_EQ(dynamic_cast<QVJobStatusInfo&>(*prototype).getValue(), big);

    QVDicomDataset dataset;
    event.writeToDataset(&dataset);
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1006)), "4294967301");
    QVJobStatusInfo read(QVEventType(37), 1, "", 0);
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getName(), "Export");
    EXPECT_EQ(read.getValue(), big);
}

TEST(PoolBurnJobAccept, CallsTheOperationOfEachClass)
{
    QVPoolStatusEvent pool(QVEventType(22), 1, 0, 0, 0, 0, 0, 0, 0);
    QVBurnStatusEvent burn = burnEvent(0, 0, 0);
    QVJobStatusInfo job(QVEventType(37), 1, "", 0);
    // Each row holds the event, the number of the expected operation and the expected pointer,
    // typed as the event's own class.
    evtest::expectAcceptCalls({
        {&pool, 5, static_cast<QVPoolStatusEvent*>(&pool)},
        {&burn, 12, static_cast<QVBurnStatusEvent*>(&burn)},
        {&job, 11, static_cast<QVJobStatusInfo*>(&job)},
    });
}

} // namespace
