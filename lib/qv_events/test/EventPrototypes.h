#pragma once
// The prototypes of the formats, peers and object-carrying events as the
// start-up registers them, shared by the event tests and the fuzz target
// (which links no test framework).

#include "BQVEventFactory.h"
#include "BQVTransferObjectEvent.h"
#include "QVDicomFormat.h"
#include "QVHL7Format.h"
#include "QVObjectPeerFileSystem.h"
#include "QVObjectPeerNetwork.h"
#include "QVReceiveObjectEvent.h"
#include "QVRouteEvent.h"

#include <memory>

namespace evproto {

// The prototypes of the formats, peers and object-carrying events, as the
// start-up registers them, in the given factory.
inline void registerObjectPrototypes(BQVEventFactory& factory)
{
    factory.registerFormat(IQVObjectFormat::HL7, std::make_unique<QVHL7Format>("newHL7", 0, 0, ""));
    factory.registerFormat(IQVObjectFormat::Dicom, std::make_unique<QVDicomFormat>("newDicom", "100", 0, 0, ""));
    factory.registerPeer(IQVObjectPeer::FileSystem, std::make_unique<QVObjectPeerFileSystem>(TQVPath("PathToObject")));
    factory.registerPeer(IQVObjectPeer::Network, std::make_unique<QVObjectPeerNetwork>(
                                                     "SourceIP", 1, "DestinationAET", "SourceAET", "DestinationIP", 2));
    const QVDicomFormat dicom("Dicom Format", "1384719", 0, 0, "");
    const QVDicomFormat unknownDicom("unknown", "unknown", 0, 0, "");
    const QVHL7Format hl7("HL7 Format", 0, 0, "");
    const QVObjectPeerFileSystem folder(TQVPath("/Quorvel/"));
    for (const int key : {8, 24, 25, 26, 27, 28})
        factory.registerEvent(QVEventType(key), std::make_unique<QVReceiveObjectEvent>(QVEventType(key), 1, 0, &dicom,
                                                                                        &folder, 1, "receive.log"));
    factory.registerEvent(QVEventType(10),
                          std::make_unique<QVReceiveObjectEvent>(QVEventType(10), 1, 0, &hl7, &folder, 1, "receive.log"));
    for (const int key : {12, 13, 14, 15})
        factory.registerEvent(QVEventType(key),
                              std::make_unique<BQVTransferObjectEvent>(QVEventType(key), 1, 0, &hl7, &folder));
    for (const int key : {9, 20, 29, 30})
        factory.registerEvent(QVEventType(key),
                              std::make_unique<BQVTransferObjectEvent>(QVEventType(key), 1, 1, &hl7, &folder));
    for (const int key : {4, 5, 6, 7})
        factory.registerEvent(QVEventType(key),
                              std::make_unique<BQVTransferObjectEvent>(QVEventType(key), 1, 0, &unknownDicom, &folder));
    for (const int key : {32, 33, 34})
        factory.registerEvent(QVEventType(key), std::make_unique<QVRouteEvent>(QVEventType(key), 1));
}

} // namespace evproto
