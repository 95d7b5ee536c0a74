#include "DcmtkLogRoute.h"

#include "QVLog.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/logger.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace {

namespace oflog = dcmtk::log4cplus;

// The gathering scope of each thread: DCMTK calls its appenders on the
// thread that logs, so a read's messages are told apart from another
// thread's by this alone.
thread_local DcmtkMessagesOfOneRead* ThreadGathering = nullptr;

const oflog::tstring RouteName = DCMTK_LOG4CPLUS_TEXT("devodir");

// What DCMTK says when a read stops at the tag its caller asked it to stop at
// (readUntilTag, loadFileUntilTag): the caller's own choice, never news.
constexpr std::string_view RequestedStopNotice = " encountered, skipping rest of dataset";

bool isRequestedStopNotice(const std::string& message)
{
    return message.size() >= RequestedStopNotice.size() &&
           message.compare(message.size() - RequestedStopNotice.size(), RequestedStopNotice.size(),
                           RequestedStopNotice) == 0;
}

class ProgramLogAppender : public oflog::Appender
{
public:
    ProgramLogAppender() { setName(RouteName); }
    ~ProgramLogAppender() override { destructorImpl(); }
    void close() override { closed = true; }

protected:
    void append(const oflog::spi::InternalLoggingEvent& event) override
    {
        const std::string message(event.getMessage().c_str(), event.getMessage().size());
        if (isRequestedStopNotice(message))
            return;
        const int32_t level = ProgramLevelOfDcmtkLevel(event.getLogLevel());
        if (::LogStream == nullptr || ::LogLevelThreshold > level)
            return;
        const std::string logger(event.getLoggerName().c_str(), event.getLoggerName().size());
        if (DcmtkMessagesOfOneRead* gathering = DcmtkMessagesOfOneRead::OfThisThread();
            gathering != nullptr && level >= QV_LOG_WARN) {
            gathering->Note(level, logger + ": " + message);
            return;
        }
        WriteLogLine(level, logger + ": " + message, event.getFile().c_str(), event.getLine());
    }
};

// The route is taken off before the process's static objects go, the log's
// stream among them.
void removeRoute()
{
    oflog::Logger::getRoot().removeAllAppenders();
}

} // namespace

int32_t ProgramLevelOfDcmtkLevel(int dcmtkLevel)
{
    if (dcmtkLevel >= oflog::ERROR_LOG_LEVEL)
        return QV_LOG_ERROR;
    if (dcmtkLevel >= oflog::WARN_LOG_LEVEL)
        return QV_LOG_WARN;
    return QV_LOG_DEBUG;
}

void RouteDcmtkLogToProgramLog()
{
    // DCMTK sets up its console appender when its first logger is made.
    (void)OFLog::getLogger("dcmtk");
    oflog::Logger root = oflog::Logger::getRoot();
    if (!root.getAppender(RouteName)) {
        root.removeAllAppenders();
        root.addAppender(oflog::SharedAppenderPtr(new ProgramLogAppender()));
        static const bool removedAtExit = std::atexit(removeRoute) == 0;
        (void)removedAtExit;
    }
    // DCMTK's DEBUG messages name every value it converts and its TRACE
    // messages every element it reads: a log of DEBUG lines gets DCMTK's
    // INFO, one of TRACE lines also its DEBUG; its TRACE stays off.
    oflog::LogLevel level = oflog::WARN_LOG_LEVEL;
    if (::LogStream != nullptr && ::LogLevelThreshold <= QV_LOG_TRACE)
        level = oflog::DEBUG_LOG_LEVEL;
    else if (::LogStream != nullptr && ::LogLevelThreshold <= QV_LOG_DEBUG)
        level = oflog::INFO_LOG_LEVEL;
    root.setLogLevel(level);
}

DcmtkMessagesOfOneRead::DcmtkMessagesOfOneRead(std::string what)
    : m_what(std::move(what)), m_outer(ThreadGathering)
{
    ThreadGathering = this;
}

DcmtkMessagesOfOneRead::~DcmtkMessagesOfOneRead()
{
    ThreadGathering = m_outer;
    try {
        if (m_count == 1)
            QV_LOG(m_level, m_first << " (reading " << m_what << ")");
        else if (m_count > 1)
            QV_LOG(m_level, "DCMTK reported " << m_count << " problems reading " << m_what
                                              << "; the first: " << m_first);
    } catch (...) {
        // No memory for the line: a destructor must not throw, and the read
        // it tells of is over either way.
    }
}

DcmtkMessagesOfOneRead* DcmtkMessagesOfOneRead::OfThisThread()
{
    return ThreadGathering;
}

void DcmtkMessagesOfOneRead::Note(int32_t level, const std::string& message)
{
    if (m_count++ == 0)
        m_first = message;
    m_level = std::max(m_level, level);
}
