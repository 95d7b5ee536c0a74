#pragma once
// The records of a status event: one study (its instance UID and series),
// one series of it (two texts, a date-time and status entries) and one status
// entry (category, status, user). An entry of category 1 and status 1 says
// that the study was reported by its user.
//
// Lists hold values in order; the readers of the study record and the status
// event append to what the list holds. A list is read only as far as its text
// goes: the record the text breaks off in is kept with what it holds, and no
// record after it is read, whatever count was announced.

#include "QVDate.h"
#include "TQVString.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

class QVStatusInfo
{
public:
    QVStatusInfo() = default;
    QVStatusInfo(int32_t category, int32_t status, TQVString user);
    QVStatusInfo(const QVStatusInfo&) = default;
    QVStatusInfo& operator=(const QVStatusInfo&) = default;
    QVStatusInfo(QVStatusInfo&&) noexcept = default;
    QVStatusInfo& operator=(QVStatusInfo&&) noexcept = default;
    virtual ~QVStatusInfo() = default;

    // "category status user " (the user as a sized text).
    virtual void writeToStream(std::ostream& os) const;
    virtual void readFromStream(std::istream& is);

    int32_t getCategory() const { return m_category; }
    int32_t getStatus() const { return m_status; }
    const TQVString& getUser() const { return m_user; }

private:
    int32_t m_category = -1;
    int32_t m_status = -1;
    TQVString m_user = "Default";
};

class QVSeriesStatusInfo
{
public:
    QVSeriesStatusInfo() = default;
    QVSeriesStatusInfo(const QVSeriesStatusInfo&) = default;
    QVSeriesStatusInfo& operator=(const QVSeriesStatusInfo&) = default;
    QVSeriesStatusInfo(QVSeriesStatusInfo&&) noexcept = default;
    QVSeriesStatusInfo& operator=(QVSeriesStatusInfo&&) noexcept = default;
    virtual ~QVSeriesStatusInfo() = default;

    // text2 before text1, the date-time with two blanks after the seconds,
    // then the entry count and the entries. Reading replaces the entries.
    virtual void readFromStream(std::istream& is);
    virtual void writeToStream(std::ostream& os) const;

    const QVDateTime& getDateTime() const { return m_dateTime; }
    void setDateTime(const QVDateTime& value) { m_dateTime = value; }
    const TQVString& getText1() const { return m_text1; }
    void setText1(const TQVString& text) { m_text1 = text; }
    const TQVString& getText2() const { return m_text2; }
    void setText2(const TQVString& text) { m_text2 = text; }
    const std::vector<QVStatusInfo>& getStatusInfos() const { return m_statusInfos; }
    void addStatusInfo(const QVStatusInfo& info) { m_statusInfos.push_back(info); }

private:
    QVDateTime m_dateTime;
    TQVString m_text1;
    TQVString m_text2;
    std::vector<QVStatusInfo> m_statusInfos;
};

class QVStudyStatusInfo
{
public:
    QVStudyStatusInfo() = default;
    QVStudyStatusInfo(const QVStudyStatusInfo&) = default;
    QVStudyStatusInfo& operator=(const QVStudyStatusInfo&) = default;
    QVStudyStatusInfo(QVStudyStatusInfo&&) noexcept = default;
    QVStudyStatusInfo& operator=(QVStudyStatusInfo&&) noexcept = default;
    virtual ~QVStudyStatusInfo() = default;

    virtual void addSeriesStatus(const QVSeriesStatusInfo& series) { m_seriesStatusInfos.push_back(series); }
    // The UID as a sized text, the series count and the series. A failure
    // while the series are read is logged and leaves the series list empty;
    // the UID stays.
    virtual void readFromStream(std::istream& is);
    virtual void writeToStream(std::ostream& os) const;

    const TQVString& getStudyInstanceUID() const { return m_studyInstanceUid; }
    void setStudyInstanceUID(const TQVString& uid) { m_studyInstanceUid = uid; }
    const std::vector<QVSeriesStatusInfo>& getSeriesStatusInfos() const { return m_seriesStatusInfos; }

private:
    TQVString m_studyInstanceUid;
    std::vector<QVSeriesStatusInfo> m_seriesStatusInfos;
};

std::ostream& operator<<(std::ostream& os, const QVStudyStatusInfo& study);
std::ostream& operator<<(std::ostream& os, const QVSeriesStatusInfo& series);
