#pragma once
// What the output of a transfer tool (dcmsend, storescu, movescu) tells, read
// line by line while the tool runs, so no line is looked at twice: the
// C-MOVE progress counts, how many files the store tool has had answered,
// whether the output tells a failure although the exit code is 0, and the
// failure's reason in the tool's own words.

#include <cstdint>
#include <string>
#include <string_view>

class ToolOutputReader
{
public:
    // `unableToProcessCounts`: "failed: unabletoprocess" is a failure too.
    explicit ToolOutputReader(bool unableToProcessCounts) : m_unableToProcessCounts(unableToProcessCounts) {}

    // One line, without its line feed.
    void Line(std::string_view line);

    // The largest number after "NumberOfCompletedSubOperations: " (or DCMTK's
    // dump "Completed Suboperations : "), and the last number after the
    // remaining key; -1 while none was seen.
    int32_t Completed() const { return m_completed; }
    int32_t Remaining() const { return m_remaining; }
    bool HasMoveProgress() const { return m_completed >= 0 && m_remaining >= 0; }
    // The last failed and warning sub-operation counts (0 while none was
    // seen), and every image the move is about: the archive counts a
    // sub-operation it could not even start (its destination did not answer)
    // as failed, so the images of the series are still known then.
    int32_t Failed() const { return m_failed; }
    int32_t Warned() const { return m_warned; }
    int64_t MoveTotal() const;
    // The code of the last failing DIMSE status dumped ("0xa801"); 0 while
    // none was seen.
    uint16_t FailureStatus() const { return m_failureStatus; }
    // The C-STORE responses the store tool reported: the files it has sent
    // ("Received C-STORE Response (...)" of dcmsend, "Received Store
    // Response (...)" of storescu), whatever their status.
    int32_t FilesSent() const { return m_filesSent; }
    // Of those, the responses whose status refused the file or failed
    // ("Refused: OutOfResources", "Error: ..."), and the files stored.
    int32_t FilesRefused() const { return m_filesRefused; }
    int32_t FilesStored() const { return m_filesSent - m_filesRefused; }
    // A line holding " failed" (any case; movescu's "Failed Suboperations"
    // counts excepted), with unableToProcessCounts "failed: unabletoprocess",
    // or a summary of dcmsend that counts files not stored ("NOT sent to the
    // peer", "with status ERROR" or "REFUSED" above 0).
    bool TellsFailure() const { return m_failure; }
    // Why the tool failed, as it says it, without its level mark ("E: "):
    // the first refusing or failing DIMSE status text ("Refused: Move
    // Destination unknown"), else the first failing status a response named
    // ("Error: Cannot understand"),
    // else the first error or fatal line, else the first line that tells a
    // failure; empty when no line says so. At most LongestReason bytes, with
    // no "|" (the job record's separator).
    const std::string& Reason() const;

    static constexpr size_t LongestReason = 200;

private:
    enum class ReasonKind { None, FailureLine, ErrorLine, ResponseStatus, DimseStatus };
    void offerReason(ReasonKind kind, std::string_view text);

    bool m_unableToProcessCounts;
    int32_t m_completed = -1;
    int32_t m_remaining = -1;
    int32_t m_failed = 0;
    int32_t m_warned = 0;
    uint16_t m_failureStatus = 0;
    int32_t m_filesSent = 0;
    int32_t m_filesRefused = 0;
    bool m_failure = false;
    ReasonKind m_reasonKind = ReasonKind::None;
    std::string m_reason;
    // The lower case of the line being read, kept for its capacity.
    std::string m_lower;
};

// The DIMSE statuses of a C-MOVE that name the destination as the cause.
enum class MoveFailureStatus : uint16_t {
    // The archive could not start its sub-operations: with none completed,
    // the destination did not take the archive's association.
    OutOfResourcesSubOperations = 0xA702,
    MoveDestinationUnknown = 0xA801,
};

// Why a move to `destination` failed, said to the user: the cause the
// archive saw where its status names one ("Das Ziel X antwortet dem Archiv
// nicht", "Das Archiv kennt das Ziel X nicht"), followed by the tool's own
// words in brackets; otherwise the tool's words alone.
std::string MoveFailureReason(const ToolOutputReader& reader, const std::string& destination);

// Exit code 0 with a failure word in the output is a failure all the same
// (ToolOutputReader::TellsFailure over every line of the output).
bool ToolOutputTellsFailure(const std::string& output, bool unableToProcessCounts);
