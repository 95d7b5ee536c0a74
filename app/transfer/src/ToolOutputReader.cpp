#include "ToolOutputReader.h"

#include "QVTextHelpers.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The value after a progress key in one line: the C-MOVE response's
// "NumberOfCompletedSubOperations: 5", or DCMTK's debug dump of it,
// "Completed Suboperations       : 5" ("none" reads 0). -1 without the key.
int32_t progressValue(std::string_view line, std::string_view responseKey, std::string_view dumpKey)
{
    size_t at = line.find(responseKey);
    if (at != std::string_view::npos)
        return QVAtoi(line.substr(at + responseKey.size()));
    at = line.find(dumpKey);
    if (at == std::string_view::npos)
        return -1;
    std::string_view rest = line.substr(at + dumpKey.size());
    const size_t colon = rest.find_first_not_of(' ');
    if (colon == std::string_view::npos || rest.substr(colon, 2) != ": ")
        return -1;
    rest = rest.substr(colon + 2);
    if (rest.substr(0, 4) == "none")
        return 0;
    return QVAtoi(rest);
}

// dcmsend goes on past a file it could not store (-nh) and ends with exit
// code 0 all the same; its closing summary counts such files in lines
// "- NOT sent to the peer   : 1", "  * with status ERROR    : 1" and
// "  * with status REFUSED  : 1" (lower-cased here). Whether a line of the
// lower-cased output counts any.
bool summaryCountsUnstoredFiles(std::string_view line)
{
    for (const std::string_view key : {"not sent to the peer", "with status error", "with status refused"}) {
        const size_t at = line.find(key);
        if (at == std::string_view::npos)
            continue;
        const size_t colon = line.find(':', at + key.size());
        if (colon != std::string_view::npos && QVAtoi(line.substr(colon + 1)) > 0)
            return true;
    }
    return false;
}

// The line without DCMTK's level mark ("E: ", "F: ", "W: ", "I: ", "D: ")
// and without the blanks and carriage return around it.
std::string_view withoutMark(std::string_view line)
{
    if (line.size() >= 3 && line[1] == ':' && line[2] == ' ' &&
        std::string_view("EFWID").find(line[0]) != std::string_view::npos)
        line.remove_prefix(3);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last + 1 - first);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// DCMTK's texts of a status that ends an operation without success.
bool namesFailure(std::string_view statusText)
{
    return startsWith(statusText, "Refused") || startsWith(statusText, "Failed") ||
           startsWith(statusText, "Error");
}

} // namespace

void ToolOutputReader::Line(std::string_view line)
{
    const int32_t done = progressValue(line, "NumberOfCompletedSubOperations: ", "Completed Suboperations");
    if (done >= 0)
        m_completed = std::max(m_completed, done);
    const int32_t left = progressValue(line, "NumberOfRemainingSubOperations: ", "Remaining Suboperations");
    if (left >= 0)
        m_remaining = left;
    const int32_t failed = progressValue(line, "NumberOfFailedSubOperations: ", "Failed Suboperations");
    if (failed >= 0)
        m_failed = failed;
    const int32_t warned = progressValue(line, "NumberOfWarningSubOperations: ", "Warning Suboperations");
    if (warned >= 0)
        m_warned = warned;
    for (const std::string_view key : {std::string_view("Received C-STORE Response ("),
                                       std::string_view("Received Store Response (")}) {
        const size_t at = line.find(key);
        if (at == std::string_view::npos)
            continue;
        ++m_filesSent;
        if (namesFailure(line.substr(at + key.size())))
            ++m_filesRefused;
        break;
    }

    m_lower.assign(line);
    std::transform(m_lower.begin(), m_lower.end(), m_lower.begin(), AsciiLower);
    const std::string_view lower(m_lower);
    const bool failureLine =
        (lower.find("failed suboperations") == std::string_view::npos &&
         (lower.find(" failed") != std::string_view::npos ||
          (m_unableToProcessCounts && lower.find("failed: unabletoprocess") != std::string_view::npos))) ||
        summaryCountsUnstoredFiles(lower);
    m_failure = m_failure || failureLine;

    // DCMTK's dump of a response: "DIMSE Status : 0xa801: Refused: Move
    // Destination unknown"; success, pending and warning texts are no reason.
    const size_t status = line.find("DIMSE Status");
    if (status != std::string_view::npos) {
        std::string_view text = line.substr(status);
        const size_t code = text.find(": 0x");
        const size_t meaning = code == std::string_view::npos ? code : text.find(": ", code + 2);
        if (meaning != std::string_view::npos) {
            const uint16_t statusCode = static_cast<uint16_t>(
                std::strtoul(std::string(text.substr(code + 2, meaning - code - 2)).c_str(), nullptr, 16));
            text = withoutMark(text.substr(meaning + 2));
            if (namesFailure(text)) {
                m_failureStatus = statusCode;
                offerReason(ReasonKind::DimseStatus, text);
            }
        }
    }
    // "W: Move response with error status (Refused: MoveDestinationUnknown)",
    // "I: Received C-STORE Response (Error: Cannot understand)".
    for (const std::string_view key : {std::string_view("error status ("), std::string_view("Response (")}) {
        const size_t named = line.find(key);
        if (named == std::string_view::npos)
            continue;
        std::string_view text = line.substr(named + key.size());
        text = text.substr(0, text.rfind(')'));
        if (namesFailure(text))
            offerReason(ReasonKind::ResponseStatus, text);
    }
    if (startsWith(line, "E: ") || startsWith(line, "F: "))
        offerReason(ReasonKind::ErrorLine, withoutMark(line));
    if (failureLine)
        offerReason(ReasonKind::FailureLine, withoutMark(line));
}

void ToolOutputReader::offerReason(ReasonKind kind, std::string_view text)
{
    if (kind <= m_reasonKind || text.empty())
        return;
    m_reasonKind = kind;
    m_reason.assign(text.substr(0, LongestReason));
    std::replace(m_reason.begin(), m_reason.end(), '|', '/');
}

const std::string& ToolOutputReader::Reason() const
{
    return m_reason;
}

bool ToolOutputTellsFailure(const std::string& output, bool unableToProcessCounts)
{
    ToolOutputReader reader(unableToProcessCounts);
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        reader.Line(std::string_view(output).substr(start, end - start));
        if (reader.TellsFailure())
            return true;
        start = end + 1;
    }
    return false;
}

int64_t ToolOutputReader::MoveTotal() const
{
    return int64_t(std::max(m_completed, 0)) + std::max(m_remaining, 0) + m_failed + m_warned;
}

std::string MoveFailureReason(const ToolOutputReader& reader, const std::string& namedDestination)
{
    // The reason travels in the job's record, whose fields "|" separates.
    std::string destination = namedDestination;
    std::replace(destination.begin(), destination.end(), '|', ' ');
    std::string cause;
    switch (static_cast<MoveFailureStatus>(reader.FailureStatus())) {
    case MoveFailureStatus::MoveDestinationUnknown:
        cause = "Das Archiv kennt das Ziel " + destination + " nicht";
        break;
    case MoveFailureStatus::OutOfResourcesSubOperations:
        if (reader.Completed() <= 0 && reader.Failed() > 0)
            cause = "Das Ziel " + destination + " antwortet dem Archiv nicht";
        break;
    }
    if (cause.empty())
        return reader.Reason();
    if (reader.Reason().empty())
        return cause;
    return (cause + " (" + reader.Reason() + ")").substr(0, ToolOutputReader::LongestReason);
}
