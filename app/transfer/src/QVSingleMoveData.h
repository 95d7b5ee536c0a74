#pragma once
// The row texts of one transfer job: patient, study, progress, destination
// and status, and the job's number, and with a failed job the reason the
// tool gave (the row's hint). Their text form, the transfer status text that
// a job sends to the controller form, is the five texts and the number in
// decimal, each followed by "|||", and a reason, when there is one, as a
// seventh field followed by "|||". No field is escaped: a text holding "|||"
// breaks the form.

#include "TQVString.h"

#include <cstdint>

class QVSingleMoveData
{
public:
    // The empty record: five empty texts and number 0.
    QVSingleMoveData() = default;
    QVSingleMoveData(const TQVString& patient, const TQVString& study, const TQVString& progress,
                     const TQVString& destination, const TQVString& status, int32_t number);

    TQVString ToText() const;
    // Fields are separated by "|||". The first five are texts; the sixth is
    // parsed leniently as a decimal, and old texts that end early (no final
    // separator or no sixth field) give 0 there; a seventh "|||"-terminated
    // field, when present, is the reason.
    void FromText(const TQVString& text);

    const TQVString& GetPatient() const { return m_patient; }
    const TQVString& GetStudy() const { return m_study; }
    const TQVString& GetProgress() const { return m_progress; }
    const TQVString& GetDestination() const { return m_destination; }
    const TQVString& GetStatus() const { return m_status; }
    int32_t GetNumber() const { return m_number; }
    // Why the job failed, in the tool's words; empty otherwise.
    const TQVString& GetReason() const { return m_reason; }

    void SetProgress(const TQVString& progress) { m_progress = progress; }
    void SetDestination(const TQVString& destination) { m_destination = destination; }
    void SetStatus(const TQVString& status) { m_status = status; }
    void SetReason(const TQVString& reason) { m_reason = reason; }

private:
    TQVString m_patient;
    TQVString m_study;
    TQVString m_progress;
    TQVString m_destination;
    TQVString m_status;
    int32_t m_number = 0;
    TQVString m_reason;
};
