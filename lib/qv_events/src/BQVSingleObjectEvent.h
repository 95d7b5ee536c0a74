#pragma once
// An event that carries an object described by a list of formats. The event
// owns its formats: objects handed in are cloned, and every operation that
// replaces the list deletes the formats it held.

#include "BQVEvent.h"
#include "IQVObjectFormat.h"

#include <memory>
#include <vector>

class BQVSingleObjectEvent : public BQVEvent
{
public:
    BQVSingleObjectEvent(EQVEventType type, int16_t category, const IQVObjectFormat* format = nullptr);
    BQVSingleObjectEvent(const BQVSingleObjectEvent& other);
    ~BQVSingleObjectEvent() override = default;

    // Handler operation 2 with the event as IQVEvent*.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    // Renumbers the formats 0, 1, 2, ... in list order and writes each to its
    // item of the format sequence.
    void writeToDataset(IQVDataset* dataset) override;

    // A clone of the first format, or null when there is none.
    std::unique_ptr<IQVObjectFormat> getFormat() const;
    // The formats themselves; they stay the event's.
    std::vector<IQVObjectFormat*> getFormats() const;
    // Appends a clone; null does nothing.
    void addFormat(const IQVObjectFormat* format);
    std::unique_ptr<IQVEvent> clone() const override;
    // The list becomes a clone of the format alone (empty for null).
    void setFormat(const IQVObjectFormat* format);

private:
    std::vector<std::unique_ptr<IQVObjectFormat>> m_formats;
};
