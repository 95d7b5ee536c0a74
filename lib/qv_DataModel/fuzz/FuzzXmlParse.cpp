// XML parsing over any bytes, then the reading operations over whatever
// document came out: addressing with attributes and indexes, and the walk.

#include "QVTagAddress.h"
#include "QVXMLDataset.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QVXMLDataset dataset;
    // The first byte chooses an encoding given from outside (none, Latin-1, UTF-16).
    TQVString encoding;
    if (size > 0) {
        if (data[0] == 'L')
            encoding = "ISO-8859-1";
        else if (data[0] == 'U')
            encoding = "UTF-16";
    }
    dataset.memoryParse(std::string(reinterpret_cast<const char*>(data), size), encoding);

    for (const char* path : {"a", "a/b", "b/id", "NETWORK/KeepAlive", ""})
        for (int index : {0, 1, 7})
            (void)dataset.getElementValue(QVTagAddress(TQVString(path), index));
    (void)dataset.getDocumentTypeName();

    const auto walk = dataset.createIterator();
    for (int steps = 0; steps < 1000 && !walk->isEnd(); ++steps) {
        walk->next();
        // Every node the walk reaches can be read through its address (an
        // attribute of the same name may win there).
        if (const auto element = walk->getElement())
            (void)dataset.getElementValue(element->getTagAddress());
    }
    walk->previous();
    (void)walk->getName();
    return 0;
}
