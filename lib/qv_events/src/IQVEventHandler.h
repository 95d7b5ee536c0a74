#pragma once
// The visitor of events: each event class calls one operation with itself
// (accept). Nothing in the program implements it; the controller form tells
// events apart by their dynamic type. Operations in slot order.

class IQVEvent;
class BQVTransferObjectEvent;
class QVPoolStatusEvent;
class QVReceiveObjectEvent;
class QVErrorEvent;
class QVRouteEvent;
class BQVStatusEvent;
class QVStatusQueryEvent;
class QVJobStatusInfo;
class QVBurnStatusEvent;
class QVZuvorEvent;
class QVCallStudyEvent;

class IQVEventHandler
{
public:
    virtual ~IQVEventHandler() = default;
    // No event class calls this operation or operation 4; they keep the
    // numbering of the others.
    virtual void handleUnusedEvent1(IQVEvent* event) = 0;
    // Simple events and single-object events.
    virtual void handleEvent(IQVEvent* event) = 0;
    virtual void handleTransferObjectEvent(BQVTransferObjectEvent* event) = 0;
    virtual void handleUnusedEvent4(IQVEvent* event) = 0;
    virtual void handlePoolStatusEvent(QVPoolStatusEvent* event) = 0;
    virtual void handleReceiveObjectEvent(QVReceiveObjectEvent* event) = 0;
    virtual void handleErrorEvent(QVErrorEvent* event) = 0;
    virtual void handleRouteEvent(QVRouteEvent* event) = 0;
    virtual void handleStatusEvent(BQVStatusEvent* event) = 0;
    virtual void handleStatusQueryEvent(QVStatusQueryEvent* event) = 0;
    virtual void handleJobStatusInfo(QVJobStatusInfo* event) = 0;
    virtual void handleBurnStatusEvent(QVBurnStatusEvent* event) = 0;
    virtual void handleZuvorEvent(QVZuvorEvent* event) = 0;
    virtual void handleCallStudyEvent(QVCallStudyEvent* event) = 0;
};
