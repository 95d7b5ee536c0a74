#pragma once
// A socket set waited on with poll(): at most 64 distinct descriptors, no
// limit on their values.

#include "BQVMultiSocket.h"
#include "QVSocket_Win32.h"

class QVMultiSocket_Win32 : public BQVMultiSocket<QVSocket_Win32>
{
public:
    std::list<IQVSocket*> select(int32_t milliseconds) override;

    // The most descriptors one wait looks at; later ones are left out.
    static constexpr size_t MaxHandles = 64;
};
