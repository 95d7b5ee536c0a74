/*
 * Fills the event factory with a sample object for each event number, object format and peer kind
 * listed here. One function first builds a few formats and a folder that many samples share, then
 * hands the factory ownership of one object per key, often through small lambdas. Several numbers
 * share one class and differ in their constructor arguments alone. The public function at the end
 * runs that work on the factory instance, guarded by a once-flag.
 */
#include "QVEventPrototypes.h"

#include "BQVEventFactory.h"
#include "BQVStatusEvent.h"
#include "BQVTransferObjectEvent.h"
#include "QVBurnStatusEvent.h"
#include "QVCallStudyEvent.h"
#include "QVConfigCorbaServer.h"
#include "QVDicomFormat.h"
#include "QVErrorEvent.h"
#include "QVHL7Format.h"
#include "QVJobStatusInfo.h"
#include "QVObjectPeerFileSystem.h"
#include "QVObjectPeerNetwork.h"
#include "QVPoolStatusEvent.h"
#include "QVReceiveObjectEvent.h"
#include "QVRouteEvent.h"
#include "QVSimpleEvent.h"
#include "QVStatusQueryEvent.h"
#include "QVZuvorEvent.h"

#include <mutex>

namespace {

// The folder and log file name of the prototypes' peers and receive events;
// every reader replaces them with what the incoming event holds.
const char* const kPrototypeFolder = "/Quorvel/";
const char* const kPrototypeLogFile = "receive.log";

void registerPrototypes(BQVEventFactory& factory)
{
    const auto key = [](int number) { return QVEventType(number); };
    // The folder and the three formats are locals, and the events below get only their addresses.
    // They end with this function, while the events live on in the factory, so an event must not
    // rely on these pointers after its constructor.
    const QVObjectPeerFileSystem folder{TQVPath(kPrototypeFolder)};
    const QVDicomFormat receivedDicom("Dicom Format", "1384719", 0, 0, "");
    const QVDicomFormat unknownDicom("unknown", "unknown", 0, 0, "");
    const QVHL7Format hl7("HL7 Format", 0, 0, "");
    // The number goes in twice, as the factory key and as the event's own type. Building both from
    // one argument keeps an event from being filed under a number other than its type; the two
    // lambdas below do the same.
    const auto receive = [&](int number, const IQVObjectFormat& format) {
        factory.registerEvent(key(number), std::make_unique<QVReceiveObjectEvent>(key(number), 1, 0, &format, &folder,
                                                                                  1, kPrototypeLogFile));
    };
    // The flag is 0 for the transfer events except 20, 9, 30 and 29, which pass 1.
    const auto transfer = [&](int number, int8_t flag, const IQVObjectFormat& format) {
        factory.registerEvent(key(number),
                              std::make_unique<BQVTransferObjectEvent>(key(number), 1, flag, &format, &folder));
    };
    const auto simple = [&](int number, const char* text) {
        factory.registerEvent(key(number), std::make_unique<QVSimpleEvent>(key(number), 1, text));
    };

    factory.registerEvent(key(38), std::make_unique<QVZuvorEvent>(key(38), 1, 0, 104));
    simple(2, "Encryption Event");
    // Both error events pass category 2, where the pool and job status events below pass 1.
    factory.registerEvent(key(3), std::make_unique<QVErrorEvent>(key(3), 2, "Error Event"));
    factory.registerEvent(key(31), std::make_unique<QVErrorEvent>(key(31), 2, "Job Failed"));
    receive(8, receivedDicom);
    receive(10, hl7);
    transfer(13, 0, hl7);
    transfer(14, 0, hl7);
    for (const int number : {6, 7, 4, 5})
        transfer(number, 0, unknownDicom);
    transfer(15, 0, hl7);
    simple(21, "Open port");
    simple(18, "Remove Online");
    transfer(12, 0, hl7);
    for (const int number : {20, 9, 30, 29})
        transfer(number, 1, hl7);
    for (const int number : {24, 25, 28, 26, 27})
        receive(number, receivedDicom);
    factory.registerEvent(key(40),
                          std::make_unique<QVBurnStatusEvent>(key(40), 1, 0, "", "", 0.0f, false, false, 0, 0, ""));
    for (const int number : {22, 23})
        factory.registerEvent(key(number), std::make_unique<QVPoolStatusEvent>(key(number), 1, 0, 0, 0, 0, 0, 0, 0));
    for (const int number : {32, 33, 34})
        factory.registerEvent(key(number), std::make_unique<QVRouteEvent>(key(number), 1));
    // "__dummy__" is never registered, so the settings answer these values;
    // the host is a fixed text, not the machine's name.
    const QVConfigCorbaServer server("__dummy__", QVTagAddress(TQVString("StatusProcessorClientSide"), 0),
                                     "localhost", "1050", "StatusProcessorClientSide", 0, 16384, false);
    factory.registerEvent(key(35), std::make_unique<QVStatusQueryEvent>(key(35), 1, server, "TestComment"));
    factory.registerEvent(key(36), std::make_unique<BQVStatusEvent>(key(36), 1, "Test"));
    factory.registerEvent(key(37), std::make_unique<QVJobStatusInfo>(key(37), 1, "", 0));
    // Formats and peers are filed under their kind, not under an event number, so there is one
    // sample for each of the two formats and two peers.
    factory.registerFormat(IQVObjectFormat::HL7, std::make_unique<QVHL7Format>("newHL7", 0, 0, ""));
    factory.registerFormat(IQVObjectFormat::Dicom, std::make_unique<QVDicomFormat>("newDicom", "100", 0, 0, ""));
    factory.registerPeer(IQVObjectPeer::FileSystem, std::make_unique<QVObjectPeerFileSystem>(TQVPath("PathToObject")));
    factory.registerPeer(IQVObjectPeer::Network, std::make_unique<QVObjectPeerNetwork>(
                                                     "SourceIP", 1, "DestinationAET", "SourceAET", "DestinationIP", 2));
    factory.registerEvent(key(60), std::make_unique<QVCallStudyEvent>(key(60), 1));
}

} // namespace

void RegisterEventPrototypes()
{
    // Threads that arrive during the first run wait until it ends, so none goes on with a
    // half-filled factory. If that run throws, the flag stays unset and the next call registers
    // from the beginning again.
    static std::once_flag once;
    std::call_once(once, [] { registerPrototypes(BQVEventFactory::instance()); });
}
