#pragma once
// The handlers of the frames the server sends on the data connection. Each
// reads both blocks of its frame in full and stores what it carries: files
// and result datasets in the connection's result store, server messages and
// the version list in the process-wide lists of ServerGlobals.h, with
// ResultEvent and QuerySlotEvent as signals.

#include "BQVIODClassHandler.h"
#include "GlobalMemory.h"

#include <functional>

// Class 17: a requested file, its id in block 1 and its content in block 2,
// read into movable global memory in steps of 60 MiB.
class QVIODDicomImageResponseReceiveHandler : public BQVIODClassHandler
{
public:
    QVIODDicomImageResponseReceiveHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODDicomImageResponseReceiveHandler(*this); }
    void process() override;

    // How the content's memory is got; tests fail them.
    std::function<HGLOBAL(uint32_t flags, size_t bytes)> allocate = GlobalAlloc;
    std::function<HGLOBAL(HGLOBAL handle, size_t bytes, uint32_t flags)> reallocate = GlobalReAlloc;
};

// Class 19: one result dataset of a query. "IOD_STOP" in (9913,1030) gives the
// query slot back before the dataset is queued.
class QVIODSQLQueryResponseReceiveHandler : public BQVIODClassHandler
{
public:
    QVIODSQLQueryResponseReceiveHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODSQLQueryResponseReceiveHandler(*this); }
    void process() override;
};

// Class 23: a server message dataset for ServerMessageList.
class QVIODMessageReceiveHandler : public BQVIODClassHandler
{
public:
    QVIODMessageReceiveHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODMessageReceiveHandler(*this); }
    void process() override;
};

// Class 24: the program versions, separated by ";", for ServerVersionList.
class QVIODVersionQueryResponseReceiveHandler : public BQVIODClassHandler
{
public:
    QVIODVersionQueryResponseReceiveHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODVersionQueryResponseReceiveHandler(*this); }
    void process() override;
};

// Reads both blocks of a frame and drops them; also the fallback for frames
// of classes nobody registered.
class QVIODDevNullHandler : public BQVIODClassHandler
{
public:
    QVIODDevNullHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODDevNullHandler(*this); }
    void process() override;
    // The class of the frame being dropped, for error texts (the fallback
    // handler is registered under another class than the frame's).
    void setFrameClass(uint16_t frameClass) { m_frameClass = frameClass; }

private:
    int m_frameClass = -1;
};
