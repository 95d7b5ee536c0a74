/*
 * Turns the row texts of one job into a single delimited string and back. Writing joins the fields
 * in a fixed order, and reading cuts them off the front in that same order, so both methods must
 * change together. The number sits between the texts and the optional reason, which is written
 * only when there is one.
 */
#include "QVSingleMoveData.h"

#include "QVTextHelpers.h"

#include <string>

namespace {

constexpr std::string_view RecordSeparator = "|||";

} // namespace

QVSingleMoveData::QVSingleMoveData(const TQVString& patient, const TQVString& study, const TQVString& progress,
                                   const TQVString& destination, const TQVString& status, int32_t number)
    : m_patient(patient), m_study(study), m_progress(progress), m_destination(destination), m_status(status),
      m_number(number)
{
}

TQVString QVSingleMoveData::ToText() const
{
    std::string text;
    for (const TQVString* field : {&m_patient, &m_study, &m_progress, &m_destination, &m_status}) {
        text += *field;
        text += RecordSeparator;
    }
    text += std::to_string(m_number);
    text += RecordSeparator;
    if (!m_reason.empty()) {
        text += m_reason;
        text += RecordSeparator;
    }
    return text;
}

void QVSingleMoveData::FromText(const TQVString& text)
{
    std::string_view rest = text;
    // The part before the next separator; the rest goes on after it. Without
    // a separator the whole rest is the part and nothing is left.
    const auto take = [&rest]() {
        const size_t at = rest.find(RecordSeparator);
        std::string_view part = rest.substr(0, at);
        rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + RecordSeparator.size());
        return TQVString(std::string(part));
    };
    m_patient = take();
    m_study = take();
    m_progress = take();
    m_destination = take();
    m_status = take();
    // The number counts only when a separator follows it: "7|||" gives 7, a bare "7" gives 0.
    const size_t end = rest.find(RecordSeparator);
    m_number = end == std::string_view::npos ? 0 : QVAtoi(rest.substr(0, end));
    // Cleared before the seventh field is looked for, so that an object read into twice does not
    // keep the reason of the earlier record.
    m_reason.clear();
    if (end != std::string_view::npos) {
        rest = rest.substr(end + RecordSeparator.size());
        const size_t reasonEnd = rest.find(RecordSeparator);
        if (reasonEnd != std::string_view::npos)
            m_reason = TQVString(std::string(rest.substr(0, reasonEnd)));
    }
}
