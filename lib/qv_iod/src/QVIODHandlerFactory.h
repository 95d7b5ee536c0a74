#pragma once
// The message class handlers by ident (version << 16 | class): one process-wide
// map of prototypes from which every handler is cloned. The client's handlers
// are registered once, before the first connection exists; lookups from the
// connection threads then only read the map and take no lock.

#include "IQVIODClassHandler.h"
#include "QVPrototypeFactory.h"

#include <cstdint>
#include <memory>

class QVIODHandlerFactory : public QVPrototypeFactory<unsigned int, IQVIODClassHandler>
{
public:
    static QVIODHandlerFactory& instance();

    // Clones the prototype registered for `ident`; the caller owns the copy.
    // Unknown idents give null and a WARN line with the ident in decimal.
    std::unique_ptr<IQVIODClassHandler> createClassHandler(uint32_t ident) const;
    // Stores the prototype under the ident, replacing an earlier one.
    void registerClassHandler(uint32_t ident, std::unique_ptr<IQVIODClassHandler> prototype);
};

// Registers the client's handlers and fills ClientFeatures (17 entries). Runs
// its work once per process; later calls return at once.
void registerClientClassHandlers();
