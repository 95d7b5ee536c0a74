#pragma once
// DCMTK's own log (oflog) written into the program's log instead of the
// terminal: its warnings and errors as WARN and ERROR lines (FATAL as ERROR),
// its INFO, DEBUG and TRACE messages as DEBUG lines. DCMTK keeps one logger
// tree per process (its shared libraries), so the imaging library's parsing
// reports through the same route.

#include <cstddef>
#include <cstdint>
#include <string>

// Replaces every appender of DCMTK's root logger with one that writes into
// the program's log and sets DCMTK's level from the log's threshold (WARN;
// INFO for a log of DEBUG lines, DEBUG for one of TRACE lines). Call once the
// log is open; calling again only sets the level again. Until the process
// ends no DCMTK message reaches the terminal.
void RouteDcmtkLogToProgramLog();

// The program's log level of a DCMTK message level.
int32_t ProgramLevelOfDcmtkLevel(int dcmtkLevel);

// DCMTK's warnings and errors while one file is read on the calling thread,
// told in one log line with their count when the read ends: a damaged file
// (a copy that never got its data) makes the toolkit warn for every element
// it finds, hundreds of thousands of lines for one file. Scopes nest; the
// innermost on a thread gathers. Messages of other threads go on as they
// come.
class DcmtkMessagesOfOneRead
{
public:
    // what: the file read, named in the line.
    explicit DcmtkMessagesOfOneRead(std::string what);
    ~DcmtkMessagesOfOneRead();
    DcmtkMessagesOfOneRead(const DcmtkMessagesOfOneRead&) = delete;
    DcmtkMessagesOfOneRead& operator=(const DcmtkMessagesOfOneRead&) = delete;

    // The gathering scope of the calling thread; null outside one.
    static DcmtkMessagesOfOneRead* OfThisThread();
    // One message of the toolkit at the program's level.
    void Note(int32_t level, const std::string& message);
    size_t Count() const { return m_count; }

private:
    std::string m_what;
    size_t m_count = 0;
    int32_t m_level = 0;
    std::string m_first;
    DcmtkMessagesOfOneRead* m_outer;
};
