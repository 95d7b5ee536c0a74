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
// read into movable global memory in steps of 60 MiB. Content longer than
// the size its request names (qviod::requestedFileBound) is not read: the
// file is marked -1 and the frame throws, so the connection ends.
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

// Reads both blocks of a frame and drops them (the classes registered for
// discarding; a frame of an unregistered class ends the connection instead).
class QVIODDevNullHandler : public BQVIODClassHandler
{
public:
    QVIODDevNullHandler(uint16_t messageClass, uint16_t version);
    IQVIODClassHandler* clone() const override { return new QVIODDevNullHandler(*this); }
    void process() override;
};
