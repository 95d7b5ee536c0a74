#pragma once
// Announces that an object is routed: an ordered list of texts (the route,
// duplicates allowed) after the transfer part. Made with neither format nor
// peer; the readers fill the list and append to what it holds.

#include "BQVTransferObjectEvent.h"

#include <vector>

class QVRouteEvent : public BQVTransferObjectEvent
{
public:
    QVRouteEvent(EQVEventType type, int16_t category);
    // Copies the list and takes the source's time once more.
    QVRouteEvent(const QVRouteEvent& other);
    ~QVRouteEvent() override = default;

    // Handler operation 8 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    const std::vector<TQVString>& getRoute() const { return m_route; }
    void addRouteEntry(const TQVString& entry) { m_route.push_back(entry); }

private:
    std::vector<TQVString> m_route;
};
