// Status events, their study, series and entry records, the status query
// with its CORBA server settings, and the settings group on its own.

#include "EventsTestSupport.h"
#include "QVConfigRepository.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "TQVFilename.h"
#include "TQVPath.h"

#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using devodirtest::LogCapture;
using evtest::readText;
using evtest::textOf;

// Checks the status events from the inside out: entries, series, whole events with their studies,
// the status query and the server settings it carries. Studies hold series and series hold
// entries, each list written behind its count and each text behind its length, so a reader depends
// on the exact order. The text form carries this whole tree and, for a query, the settings after
// it; the dataset form carries only the header and the event text. Reading an event adds studies
// to those present, while reading a series replaces its entries.
QVDateTime statusDateTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, double seconds)
{
    QVDateTime value;
    // EXPECT and not ASSERT: a fatal check returns without a value and is only allowed in void
    // functions.
    EXPECT_TRUE(value.setDateTime(year, month, day, hour, minute, seconds, 0.0));
    return value;
}

// Field by field and in list order.
void expectSameStudies(const std::vector<QVStudyStatusInfo>& actual, const std::vector<QVStudyStatusInfo>& expected)
{
    // The size check must come first, since the loop indexes expected by the size of actual. A
    // failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t s = 0; s < actual.size(); ++s) {
        EXPECT_EQ(actual[s].getStudyInstanceUID(), expected[s].getStudyInstanceUID()) << s;
        const auto& series = actual[s].getSeriesStatusInfos();
        const auto& expectedSeries = expected[s].getSeriesStatusInfos();
        ASSERT_EQ(series.size(), expectedSeries.size()) << s;
        for (size_t r = 0; r < series.size(); ++r) {
            EXPECT_EQ(series[r].getText1(), expectedSeries[r].getText1());
            EXPECT_EQ(series[r].getText2(), expectedSeries[r].getText2());
            EXPECT_TRUE(series[r].getDateTime() == expectedSeries[r].getDateTime())
                << series[r].getDateTime().toString();
            const auto& entries = series[r].getStatusInfos();
            const auto& expectedEntries = expectedSeries[r].getStatusInfos();
            ASSERT_EQ(entries.size(), expectedEntries.size());
            for (size_t e = 0; e < entries.size(); ++e) {
                EXPECT_EQ(entries[e].getCategory(), expectedEntries[e].getCategory());
                EXPECT_EQ(entries[e].getStatus(), expectedEntries[e].getStatus());
                EXPECT_EQ(entries[e].getUser(), expectedEntries[e].getUser());
            }
        }
    }
}

// Two studies, the first with one series of two entries.
BQVStatusEvent twoStudies()
{
    QVSeriesStatusInfo series;
    series.setText1("erster Text");
    series.setText2("zweiter");
    series.setDateTime(statusDateTime(2019, 12, 16, 10, 5, 7.5));
    // Two blanks inside the user name and the empty name of the next entry survive because the
    // reader takes a text by its length, here 9, and not by blanks.
    series.addStatusInfo(QVStatusInfo(1, 1, "Dr  Meier"));
    series.addStatusInfo(QVStatusInfo(2, 0, ""));
    QVStudyStatusInfo first;
    first.setStudyInstanceUID("1.2.840.1");
    first.addSeriesStatus(series);
    QVStudyStatusInfo second;
    second.setStudyInstanceUID("1.2.840.2");
    BQVStatusEvent event(QVEventType(36), 1, "Befundet");
    event.addStudyStatus(first);
    event.addStudyStatus(second);
    return event;
}

TEST(StatusRecords, EntryTextAndDefaults)
{
    std::ostringstream out;
    QVStatusInfo(1, 1, "Dr A").writeToStream(out);
    EXPECT_EQ(out.str(), "1 1 4 Dr A ");
    const QVStatusInfo fresh;
    EXPECT_EQ(fresh.getCategory(), -1);
    EXPECT_EQ(fresh.getStatus(), -1);
    EXPECT_EQ(fresh.getUser(), "Default");
}

TEST(StatusRecords, SeriesWritesText2FirstAndTwoBlanksAfterTheSeconds)
{
    QVSeriesStatusInfo series;
    series.setText1("A");
    series.setText2("BB");
    series.setDateTime(statusDateTime(2019, 12, 16, 10, 5, 7));
    series.addStatusInfo(QVStatusInfo(1, 1, "X"));
    std::ostringstream out;
    out << series;
    // After the length-prefixed texts BB and A comes the date-time, then the count 1 and the entry
    // as category 1, status 1, length 1 and X.
    EXPECT_EQ(out.str(), "2 BB 1 A 2019 12 16 10 5 7  1 1 1 1 X ");

    QVSeriesStatusInfo read;
    // This entry must be gone after the read; if reading added to the list, the size below would
    // be 2.
    read.addStatusInfo(QVStatusInfo(5, 5, "replaced"));
    std::istringstream in(out.str());
    read.readFromStream(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(read.getText1(), "A");
    EXPECT_EQ(read.getText2(), "BB");
    EXPECT_TRUE(read.getDateTime() == series.getDateTime());
    // The series reader replaces its entries.
    ASSERT_EQ(read.getStatusInfos().size(), 1u);
    EXPECT_EQ(read.getStatusInfos()[0].getUser(), "X");
}

TEST(StatusEvent, RoundTripsFieldByField)
{
    const BQVStatusEvent event = twoStudies();
    const std::string text = textOf(event);
    // rfind with start 0 finds the literal only at position 0, so this tests how the text begins.
    // After the event text come the study count 2, the first UID, one series with its two texts
    // and date-time, and the count of two entries.
    EXPECT_EQ(text.rfind("36 1 0  0 0 8 Befundet 2 9 1.2.840.1 1 7 zweiter 11 erster Text 2019 12 16 10 5 7.5  2 "
                         "1 1 9 Dr  Meier 2 0 0  9 1.2.840.2 0 ",
                         0),
              0u)
        << text;
    BQVStatusEvent read(QVEventType(36), 1, "");
    // The capture starts after the text was written, so an empty log speaks for the reading alone.
    LogCapture log(QV_LOG_TRACE);
    ASSERT_TRUE(readText(read, text));
    EXPECT_EQ(read.getEventText(), "Befundet");
    expectSameStudies(read.getStudyStatusInfos(), event.getStudyStatusInfos());
    EXPECT_EQ(log.text(), "");
}

TEST(StatusEvent, ShortTextsAndRepeatedReads)
{
    const std::string header = "36 1 0  0 0 4 Test ";
    {
        // The text ends after the event text: no records, no log line.
        LogCapture log(QV_LOG_TRACE);
        BQVStatusEvent read(QVEventType(36), 1, "");
        readText(read, header);
        EXPECT_EQ(read.getEventText(), "Test");
        EXPECT_TRUE(read.getStudyStatusInfos().empty());
        EXPECT_EQ(log.text(), "");
    }
    {
        // Two studies announced, one given: the second is appended empty.
        BQVStatusEvent read(QVEventType(36), 1, "");
        // Count 2, UID 1.2 with length 3 and no series; the text ends where the second UID's
        // length should be. readText returns false, yet the records read so far stay in the event.
        EXPECT_FALSE(readText(read, header + "2 3 1.2 0 "));
        ASSERT_EQ(read.getStudyStatusInfos().size(), 2u);
        EXPECT_EQ(read.getStudyStatusInfos()[0].getStudyInstanceUID(), "1.2");
        EXPECT_EQ(read.getStudyStatusInfos()[1].getStudyInstanceUID(), "");
        EXPECT_TRUE(read.getStudyStatusInfos()[1].getSeriesStatusInfos().empty());
    }
    {
        // A second read appends its records after the first ones.
        const BQVStatusEvent event = twoStudies();
        BQVStatusEvent read(QVEventType(36), 1, "");
        readText(read, textOf(event));
        readText(read, textOf(event));
        const std::vector<QVStudyStatusInfo>& once = event.getStudyStatusInfos();
        std::vector<QVStudyStatusInfo> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        expectSameStudies(read.getStudyStatusInfos(), twice);
    }
    {
        // An entry cut short keeps the defaults it has not read; the second
        // one announced is not read at all.
        BQVStatusEvent read(QVEventType(36), 1, "");
        // One study, one series with two empty texts and zeros for the date-time, two entries
        // announced, and only the 7 of the first one given.
        EXPECT_FALSE(readText(read, header + "1 3 1.2 1 0  0  0 0 0 0 0 0  2 7 "));
        const auto& entries = read.getStudyStatusInfos().at(0).getSeriesStatusInfos().at(0).getStatusInfos();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].getCategory(), 7);
        EXPECT_EQ(entries[0].getStatus(), -1);
        // The user is empty here, not the "Default" of a fresh entry, while the status keeps its
        // -1.
        EXPECT_EQ(entries[0].getUser(), "");
    }
}

TEST(StatusEvent, DatasetFormHoldsOnlyTheHeaderAndTheText)
{
    evtest::loadProgramDictionaries();
    // The arguments after the address are host, port as text, name, trace level and maximum
    // message size.
    const QVConfigCorbaServer server("__dummy__", QVTagAddress(TQVString("Server"), 0), "pacs", "1051", "Status",
                                     2, 4096, false);
    QVStatusQueryEvent event(QVEventType(35), 1, server, "Abfrage");
    // With a study in the event, finding no study elements in the dataset shows that the records
    // are really left out.
    event.addStudyStatus(twoStudies().getStudyStatusInfos()[0]);
    QVDicomDataset dataset;
    LogCapture log(QV_LOG_TRACE);
    event.writeToDataset(&dataset);
    EXPECT_EQ(log.count("DCMDATASET QVSimpleEvent: Adding EventText"), 1u) << log.text();
    EXPECT_EQ(dataset.getElementValue(qvevent::eventElement(0x1071)), "Abfrage");
    // Header elements and the text: nothing of the records or the settings.
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(dataset.getDcmDataset()->findAndGetSequence(DcmTagKey(0x9911, 0x1000), sequence).good());
    ASSERT_EQ(sequence->card(), 1u);
    std::vector<Uint16> elements;
    DcmItem* item = sequence->getItem(0);
    for (unsigned long i = 0; i < item->card(); ++i) {
        const DcmTagKey tag = item->getElement(i)->getTag();
        // Elements below 0x1000, where DICOM keeps the private creator entries, are left out of
        // the list.
        if (tag.getElement() >= 0x1000)
            elements.push_back(tag.getElement());
    }
    EXPECT_EQ(elements, (std::vector<Uint16>{0x1002, 0x1003, 0x1004, 0x1005, 0x1007, 0x1071}));

    QVStatusQueryEvent read(QVEventType(35), 1, server, "");
    read.readFromDataset(&dataset);
    EXPECT_EQ(read.getEventText(), "Abfrage");
    EXPECT_TRUE(read.getStudyStatusInfos().empty());
}

TEST(StatusQueryEvent, KeepsItsSettingsThroughTheTextForm)
{
    const QVConfigCorbaServer server("__dummy__", QVTagAddress(TQVString("Server"), 0), "pacs server", "1051",
                                     "Status", 2, 4096, false);
    QVStatusQueryEvent event(QVEventType(35), 1, server, "Abfrage");
    event.addStudyStatus(twoStudies().getStudyStatusInfos()[0]);
    const std::string text = textOf(event);
    // Host, name, port, message size and trace level: the constructor takes the trace level 2
    // before the size 4096, the text has them the other way round.
    const std::string settings = "11 pacs server 6 Status 1051 4096 2 ";
    // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GT(text.size(), settings.size());
    EXPECT_EQ(text.substr(text.size() - settings.size()), settings);
    const std::unique_ptr<IQVEvent> read = evtest::registeredFactory().createEvent(QVEventType(35));
    ASSERT_TRUE(readText(*read, text));
    const auto& query = dynamic_cast<QVStatusQueryEvent&>(*read);
    const QVConfigCorbaServer& corba = query.getCorbaServer();
    EXPECT_EQ(corba.getHost(), "pacs server");
    EXPECT_EQ(corba.getName(), "Status");
    EXPECT_EQ(corba.getPort(), 1051);
    EXPECT_EQ(corba.getMaxMessageSize(), 4096);
    EXPECT_EQ(corba.getTraceLevel(), 2);
    EXPECT_TRUE(corba.isValueSet());
    expectSameStudies(query.getStudyStatusInfos(), event.getStudyStatusInfos());
    EXPECT_EQ(textOf(query), text);
}

TEST(ConfigCorbaServer, TextFormAndBack)
{
    const QVConfigCorbaServer server("__dummy__", QVTagAddress(TQVString("StatusProcessorClientSide"), 0),
                                     "localhost", "1050", "StatusProcessorClientSide", 0, 16384, false);
    EXPECT_FALSE(server.isValueSet());
    std::ostringstream out;
    out << server;
    EXPECT_EQ(out.str(), "9 localhost 25 StatusProcessorClientSide 1050 16384 0 ");

    QVConfigCorbaServer read("__dummy__", QVTagAddress(TQVString("Other"), 0), "", "0", "", 9, 9, false);
    std::istringstream in("9 localhost 25 StatusProcessorClientSide 1050 16384 0 ");
    in >> read;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(read.getHost(), "localhost");
    EXPECT_EQ(read.getName(), "StatusProcessorClientSide");
    EXPECT_EQ(read.getPort(), 1050);
    EXPECT_EQ(read.getMaxMessageSize(), 16384);
    EXPECT_EQ(read.getTraceLevel(), 0);
    EXPECT_TRUE(read.isValueSet());
    // A copy keeps the values and the flag.
    const QVConfigCorbaServer copy(read);
    EXPECT_EQ(copy.getPort(), 1050);
    EXPECT_TRUE(copy.isValueSet());

    // A text that breaks off stores nothing.
    QVConfigCorbaServer cut("__dummy__", QVTagAddress(TQVString("Other"), 0), "h", "1", "n", 3, 4, false);
    // The text has host, name and port but no message size or trace level. Host and port still
    // keep their old values, so the reader must hold back what it has read until all five values
    // are there.
    std::istringstream shortText("2 ab 2 cd 77 ");
    cut.readFromStream(shortText);
    EXPECT_EQ(cut.getHost(), "h");
    EXPECT_EQ(cut.getPort(), 1);
    EXPECT_FALSE(cut.isValueSet());
}

TEST(ConfigCorbaServer, PortOutsideSixteenBitsRaises)
{
    // 65536 is the first value past the 16-bit range and 65535 the last one accepted; -1 shows
    // that the lower end is checked as well. The constructor itself raises, as it turns the port
    // text into a number.
    for (const char* port : {"70000", "-1", "65536"}) {
        EXPECT_EQ(devodirtest::messageOf([&] {
                      QVConfigCorbaServer("__dummy__", QVTagAddress(TQVString("S"), 0), "h", port, "n", 0, 0, false);
                  }),
                  "Conversion Error.")
            << port;
    }
    EXPECT_EQ(QVConfigCorbaServer("__dummy__", QVTagAddress(TQVString("S"), 0), "h", "65535", "n", 0, 0, false)
                  .getPort(),
              65535);
}

TEST(ConfigCorbaServer, ValuesComeFromTheConfigurationAndTheirDefaults)
{
    devodirtest::TempFolder dir;
    // The temporary stream closes the file at the end of this statement, so the content is written
    // before the folder is registered.
    std::ofstream(std::string(dir.file("CORBA.xml")))
        << "<CORBA><StatusProcessorClientSide><Host>ris.klinik</Host><Port>2809</Port>"
           "<MaxMessageSize>65536</MaxMessageSize><Name>RIS Status</Name></StatusProcessorClientSide></CORBA>";
    // Only the folder part of the path counts, so no file x is needed. The registration has to
    // precede the constructor, which looks up the values.
    QVConfigRepository::instance().registerFolder(TQVPath(TQVFilename(dir.file("x")).getDirectory()));

    // "CORBA" matches the file name and the address its section. The values given here are
    // defaults and differ from those in the file, so each getter shows where its value came from.
    QVConfigCorbaServer server("CORBA", QVTagAddress(TQVString("StatusProcessorClientSide"), 0), "localhost", "1050",
                               "StatusProcessorClientSide", 3, 16384, false);
    EXPECT_EQ(server.getHost(), "ris.klinik");
    EXPECT_EQ(server.getPort(), 2809);
    EXPECT_EQ(server.getMaxMessageSize(), 65536);
    EXPECT_EQ(server.getName(), "RIS Status");
    EXPECT_EQ(server.getTraceLevel(), 3); // not in the file
    std::ostringstream out;
    out << server;
    EXPECT_EQ(out.str(), "10 ris.klinik 10 RIS Status 2809 65536 3 ");

    // Values read from a text win over the configuration's.
    QVConfigCorbaServer read("CORBA", QVTagAddress(TQVString("StatusProcessorClientSide"), 0), "localhost", "1050",
                             "x", 3, 16384, false);
    std::istringstream in("4 host 4 name 7 8 9 ");
    in >> read;
    EXPECT_EQ(read.getHost(), "host");
    EXPECT_EQ(read.getPort(), 7);
    EXPECT_EQ(read.getMaxMessageSize(), 8);
    EXPECT_EQ(read.getTraceLevel(), 9);
    // The repository is one shared instance; without clearing it, later tests would still have
    // this test's folder registered. The checks above are EXPECTs, so a failed one does not keep
    // this line from running.
    QVConfigRepository::instance().clear();
}

TEST(StatusEvents, AcceptCallsTheOperationOfEachClass)
{
    const QVConfigCorbaServer server("__dummy__", QVTagAddress(TQVString("S"), 0), "h", "1", "n", 0, 0, false);
    QVSimpleEvent simple(QVEventType(2), 1, "x");
    BQVStatusEvent status(QVEventType(36), 1, "x");
    QVStatusQueryEvent query(QVEventType(35), 1, server, "x");
    // The rows give the event, the expected operation number and the expected pointer; the simple
    // event is expected as an IQVEvent, the other two as their own class.
    evtest::expectAcceptCalls({
        {&simple, 2, static_cast<IQVEvent*>(&simple)},
        {&status, 9, static_cast<BQVStatusEvent*>(&status)},
        {&query, 10, static_cast<QVStatusQueryEvent*>(&query)},
    });
}

} // namespace
