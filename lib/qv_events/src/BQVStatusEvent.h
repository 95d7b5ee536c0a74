#pragma once
// Tells the workstation that the status of studies changed elsewhere: a text
// and an ordered list of study records. The dispatcher gives each study
// record to the study status handler. Its records have no dataset form.

#include "QVSimpleEvent.h"
#include "QVStudyStatusInfo.h"

#include <vector>

class BQVStatusEvent : public QVSimpleEvent
{
public:
    BQVStatusEvent(EQVEventType type, int16_t category, TQVString text);
    BQVStatusEvent(const BQVStatusEvent& other) = default;
    ~BQVStatusEvent() override = default;

    // Handler operation 9 with the event itself.
    void accept(IQVEventHandler* handler) override;
    // Reading appends the records to those the event holds. A failure while
    // the records are read is logged and leaves the list empty; the header
    // and the text keep what was read.
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    std::unique_ptr<IQVEvent> clone() const override;

    virtual void addStudyStatus(const QVStudyStatusInfo& study) { m_studyStatusInfos.push_back(study); }
    const std::vector<QVStudyStatusInfo>& getStudyStatusInfos() const { return m_studyStatusInfos; }

private:
    std::vector<QVStudyStatusInfo> m_studyStatusInfos;
};
