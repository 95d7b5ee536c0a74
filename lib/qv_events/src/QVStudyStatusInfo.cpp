/*
 * Turns the nested study, series and entry records into blank-separated text and back. A study
 * writes its UID, a count and its series; a series writes its own fields, a count and its entries.
 * The fields have no labels, so a reader has to take them in the order its writer put them.
 */
#include "QVStudyStatusInfo.h"

#include "QVEventText.h"
#include "QVException.h"
#include "QVLog.h"

QVStatusInfo::QVStatusInfo(int32_t category, int32_t status, TQVString user)
    : m_category(category), m_status(status), m_user(std::move(user))
{
}

void QVStatusInfo::writeToStream(std::ostream& os) const
{
    // Category 1 and status 1 give "1 1 " ahead of the user.
    os << m_category << ' ' << m_status << ' ';
    qvevent::writeSizedText(os, m_user);
    os << ' ';
}

void QVStatusInfo::readFromStream(std::istream& is)
{
    qvevent::readField(is, m_category);
    qvevent::readField(is, m_status);
    m_user = qvevent::readSizedText(is);
}

void QVSeriesStatusInfo::writeToStream(std::ostream& os) const
{
    qvevent::writeSizedText(os, m_text2);
    os << ' ';
    qvevent::writeSizedText(os, m_text1);
    os << ' ';
    qvevent::writeDateTime(os, m_dateTime);
    os << ' ';
    os << static_cast<uint32_t>(m_statusInfos.size()) << ' ';
    for (const QVStatusInfo& info : m_statusInfos)
        info.writeToStream(os);
}

void QVSeriesStatusInfo::readFromStream(std::istream& is)
{
    m_text2 = qvevent::readSizedText(is);
    m_text1 = qvevent::readSizedText(is);
    qvevent::readDateTime(is, m_dateTime);
    // Cleared before the count is read, so a refused count leaves the series without entries.
    m_statusInfos.clear();
    int64_t count = 0;
    // A refused count fails the stream; no entry is added then.
    if (!qvevent::readListCount(is, count))
        return;
    // The entry the text breaks off in is kept, none after it.
    for (; count > 0 && is; --count) {
        QVStatusInfo info;
        info.readFromStream(is);
        addStatusInfo(info);
    }
}

void QVStudyStatusInfo::writeToStream(std::ostream& os) const
{
    qvevent::writeSizedText(os, m_studyInstanceUid);
    os << ' ';
    os << static_cast<uint32_t>(m_seriesStatusInfos.size()) << ' ';
    for (const QVSeriesStatusInfo& series : m_seriesStatusInfos)
        os << series;
}

void QVStudyStatusInfo::readFromStream(std::istream& is)
{
    m_studyInstanceUid = qvevent::readSizedText(is);
    try {
        int64_t count = 0;
        if (!qvevent::readListCount(is, count))
            throw QVException("Series count above " + std::to_string(qvevent::MaxTextCount));
        // The series the text breaks off in is kept, none after it.
        for (; count > 0 && is; --count) {
            // A new record for each round, so nothing of the previous series carries over into the
            // next.
            QVSeriesStatusInfo series;
            series.readFromStream(is);
            addSeriesStatus(series);
        }
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Failed to read StudyStatus from Stream");
        // This also drops series the list held before the call. The exception ends here and does
        // not reach the caller. A text that breaks off without raising one just ends the loop
        // above, and its series are kept.
        m_seriesStatusInfos.clear();
    }
}

std::ostream& operator<<(std::ostream& os, const QVStudyStatusInfo& study)
{
    // The call is virtual, so a derived record is written by its own override.
    study.writeToStream(os);
    return os;
}

std::ostream& operator<<(std::ostream& os, const QVSeriesStatusInfo& series)
{
    series.writeToStream(os);
    return os;
}
