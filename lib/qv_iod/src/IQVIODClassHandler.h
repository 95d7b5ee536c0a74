#pragma once
// One message class of the image server protocol: a send handler writes one
// frame of its class, a receive handler reads the body of one received frame
// and stores what it carries. A handler serves one message: it is cloned from
// the factory's prototype, given its streams and data, processed once and
// deleted.

#include "TQVString.h"

class QVIODResultData;
class QVSocketStream;

class IQVIODClassHandler
{
public:
    virtual ~IQVIODClassHandler() = default;
    virtual void setInputStream(QVSocketStream* stream) = 0;
    virtual void setOutputStream(QVSocketStream* stream) = 0;
    // A copy of this handler, concrete type and fields included; the caller
    // owns it.
    virtual IQVIODClassHandler* clone() const = 0;
    // Writes (send handlers) or reads and stores (receive handlers) one message.
    virtual void process() = 0;
    virtual void setResultData(QVIODResultData* resultData) = 0;
    virtual void setName(const TQVString& name) = 0;
    virtual TQVString getName() const = 0;
};
