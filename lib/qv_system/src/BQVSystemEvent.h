#pragma once
// What every event knows about itself: how it resets, its default time-out
// and its name (empty for an unnamed event).

#include "IQVSystemEvent.h"
#include "TQVString.h"

#include <cstdint>

class BQVSystemEvent : public virtual IQVSystemEvent
{
public:
    BQVSystemEvent(bool manualReset, int32_t defaultTimeout, const TQVString& name)
        : m_manualReset(manualReset), m_defaultTimeout(defaultTimeout), m_name(name)
    {
    }

    bool isManualReset() const { return m_manualReset; }
    int32_t getDefaultTimeout() const { return m_defaultTimeout; }
    const TQVString& getName() const { return m_name; }

protected:
    bool m_manualReset;
    int32_t m_defaultTimeout;
    TQVString m_name;
};
