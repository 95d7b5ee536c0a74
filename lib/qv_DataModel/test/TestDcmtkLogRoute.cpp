// DCMTK's own messages routed into the program's log: each level where it
// belongs, the notice of a stop the reader asked for left out, and nothing on
// the terminal.

#include "DataModelTestSupport.h"
#include "DcmtkLogRoute.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/oflog/oflog.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using devodirtest::OpenedLog;

// DCMTK's console appender back in place afterwards, as other tests of the
// process expect it.
class DcmtkLogRoute : public ::testing::Test
{
protected:
    void TearDown() override { OFLog::configure(OFLogger::WARN_LOG_LEVEL); }
};

struct RouteCase {
    const char* threshold; // KV_LOGLEVEL
    int dcmtkLevel;
    const char* expected; // the log's level tag, or "" when left out
};

TEST_F(DcmtkLogRoute, EachLevelLandsWhereTheProgramsLogWantsItAndNothingReachesTheTerminal)
{
    const RouteCase cases[] = {
        {"INFO", OFLogger::FATAL_LOG_LEVEL, "[ERROR]"},  {"INFO", OFLogger::ERROR_LOG_LEVEL, "[ERROR]"},
        {"INFO", OFLogger::WARN_LOG_LEVEL, "[WARN ]"},   {"INFO", OFLogger::INFO_LOG_LEVEL, ""},
        {"DEBUG", OFLogger::INFO_LOG_LEVEL, "[DEBUG]"},  {"DEBUG", OFLogger::DEBUG_LOG_LEVEL, ""},
        {"TRACE", OFLogger::DEBUG_LOG_LEVEL, "[DEBUG]"}, {"TRACE", OFLogger::TRACE_LOG_LEVEL, ""},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(std::string(c.threshold) + " " + std::to_string(c.dcmtkLevel));
        OpenedLog log(c.threshold);
        RouteDcmtkLogToProgramLog();
        ::testing::internal::CaptureStderr();
        // As DCMTK's own log macros do: the logger's level first.
        const OFLogger logger = OFLog::getLogger("dcmtk.routetest");
        if (logger.isEnabledFor(static_cast<OFLogger::LogLevel>(c.dcmtkLevel)))
            logger.forcedLog(c.dcmtkLevel, "level message", "DcmtkSource.cc", 18);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const std::string text = log.content();
        const size_t line = text.find("dcmtk.routetest: level message");
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(line, std::string::npos) << text;
        } else {
            ASSERT_NE(line, std::string::npos) << text;
            const size_t start = text.rfind('\n', line) + 1;
            EXPECT_NE(text.substr(start, line - start).find(c.expected), std::string::npos) << text;
            EXPECT_NE(text.find("[ FILE:DcmtkSource.cc  LINE:18 ]", line), std::string::npos) << text;
        }
    }
}

TEST_F(DcmtkLogRoute, AReadThatStopsWhereTheCallerAskedLogsNothing)
{
    OpenedLog log("TRACE");
    RouteDcmtkLogToProgramLog();
    ::testing::internal::CaptureStderr();
    DcmFileFormat file;
    const OFCondition status =
        file.loadFileUntilTag(devodirtest::pydicomFile("CT_small.dcm").string().c_str(), EXS_Unknown,
                              EGL_noChange, DCM_MaxReadLength, ERM_autoDetect, DCM_SOPInstanceUID);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(status.good()) << status.text();
    EXPECT_TRUE(file.getDataset()->tagExists(DCM_SOPClassUID));
    EXPECT_FALSE(file.getDataset()->tagExists(DCM_PatientName));
    EXPECT_EQ(log.content().find("skipping rest of dataset"), std::string::npos) << log.content();
    // Other warnings of the same reader still come through.
    OFLog::getLogger("dcmtk.dcmdata").forcedLog(OFLogger::WARN_LOG_LEVEL, "DcmItem: another warning");
    EXPECT_EQ(log.count("[WARN ]", "dcmtk.dcmdata: DcmItem: another warning"), 1u) << log.content();
}

// A read's warnings on its own thread are one line with their count; a
// thread outside the scope logs as before.
TEST_F(DcmtkLogRoute, TheWarningsOfOneReadAreOneLineWithTheirCount)
{
    OpenedLog log("INFO");
    RouteDcmtkLogToProgramLog();
    const OFLogger logger = OFLog::getLogger("dcmtk.readtest");
    {
        DcmtkMessagesOfOneRead read("/media/NULLEN");
        for (int i = 0; i < 1000; ++i)
            logger.forcedLog(OFLogger::WARN_LOG_LEVEL, "Element (0000,0000) found twice", "dcitem.cc", 1);
        EXPECT_EQ(read.Count(), 1000u);
        EXPECT_EQ(log.content().find("found twice"), std::string::npos) << "told only when the read ends";
    }
    {
        DcmtkMessagesOfOneRead once("/media/IM1");
        logger.forcedLog(OFLogger::ERROR_LOG_LEVEL, "one problem", "dcitem.cc", 2);
    }
    DcmtkMessagesOfOneRead none("/media/IM2");
    const std::string text = log.content();
    EXPECT_NE(text.find("DCMTK reported 1000 problems reading /media/NULLEN; the first: dcmtk.readtest: Element "
                        "(0000,0000) found twice"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[ERROR]"), std::string::npos) << text;
    EXPECT_NE(text.find("dcmtk.readtest: one problem (reading /media/IM1)"), std::string::npos) << text;
    size_t lines = 0;
    for (size_t at = text.find("found twice"); at != std::string::npos; at = text.find("found twice", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(text.find("IM2"), std::string::npos);
}

} // namespace
