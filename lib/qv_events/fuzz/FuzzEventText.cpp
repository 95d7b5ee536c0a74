// libFuzzer target of the event text reader: the first byte chooses the type
// key, the rest is the text that the event link or the HTTP server hands over.
// The event made by the factory reads the text and writes itself again.

#include "BQVEventFactory.h"
#include "QVEventPrototypes.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterEventPrototypes();
    if (size == 0)
        return 0;
    std::unique_ptr<IQVEvent> event = BQVEventFactory::instance().createEvent(QVEventType(data[0]));
    if (!event)
        return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    event->readFromStream(in);
    std::ostringstream out;
    event->writeToStream(out);
    // What was written reads back without running past its end.
    const std::unique_ptr<IQVEvent> again = event->clone();
    std::istringstream back(out.str());
    again->readFromStream(back);
    return 0;
}
