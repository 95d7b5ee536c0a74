#include "BQVStatusEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"
#include "QVException.h"
#include "QVLog.h"

BQVStatusEvent::BQVStatusEvent(EQVEventType type, int16_t category, TQVString text)
    : QVSimpleEvent(type, category, std::move(text))
{
}

void BQVStatusEvent::accept(IQVEventHandler* handler)
{
    handler->handleStatusEvent(this);
}

std::unique_ptr<IQVEvent> BQVStatusEvent::clone() const
{
    return std::make_unique<BQVStatusEvent>(*this);
}

void BQVStatusEvent::writeToStream(std::ostream& os) const
{
    QVSimpleEvent::writeToStream(os);
    os << static_cast<uint32_t>(m_studyStatusInfos.size()) << ' ';
    for (const QVStudyStatusInfo& study : m_studyStatusInfos)
        os << study;
}

void BQVStatusEvent::readFromStream(std::istream& is)
{
    QVSimpleEvent::readFromStream(is);
    try {
        int64_t count = 0;
        if (!qvevent::readListCount(is, count))
            throw QVException("Study count above " + std::to_string(qvevent::MaxTextCount));
        // No record after the text has broken off: a count is believed only
        // as far as the text goes, so the work stays bounded by its bytes.
        for (; count > 0 && is; --count) {
            QVStudyStatusInfo study;
            study.readFromStream(is);
            addStudyStatus(study);
        }
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Failed to read StatusEvent from Stream");
        m_studyStatusInfos.clear();
    }
}
