// The text form of events, written and read back as the event link carries
// them: a transfer event with two formats and a network peer, and a route
// event of 100 entries. Items are events (each written once and read once).

#include "BQVEventFactory.h"
#include "BQVTransferObjectEvent.h"
#include "QVDicomFormat.h"
#include "QVHL7Format.h"
#include "QVObjectPeerFileSystem.h"
#include "QVObjectPeerNetwork.h"
#include "QVRouteEvent.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <sstream>
#include <string>

namespace {

// The formats and peers the readers make by kind.
void registerObjectKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        BQVEventFactory& factory = BQVEventFactory::instance();
        factory.registerFormat(IQVObjectFormat::HL7, std::make_unique<QVHL7Format>("newHL7", 0, 0, ""));
        factory.registerFormat(IQVObjectFormat::Dicom, std::make_unique<QVDicomFormat>("newDicom", "100", 0, 0, ""));
        factory.registerPeer(IQVObjectPeer::FileSystem,
                             std::make_unique<QVObjectPeerFileSystem>(TQVPath("PathToObject")));
        factory.registerPeer(IQVObjectPeer::Network,
                             std::make_unique<QVObjectPeerNetwork>("SourceIP", 1, "DestinationAET", "SourceAET",
                                                                   "DestinationIP", 2));
    });
}

void writeAndRead(benchmark::State& state, const IQVEvent& event)
{
    for (auto _ : state) {
        std::ostringstream out;
        event.writeToStream(out);
        const std::unique_ptr<IQVEvent> read = event.clone();
        std::istringstream in(out.str());
        read->readFromStream(in);
        if (in.fail())
            state.SkipWithError("the text did not read back");
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void TransferEventText(benchmark::State& state)
{
    registerObjectKinds();
    const QVDicomFormat dicom("1.2.840.10008.5.1.4.1.1.2", "2.25.329800735698586629295641978511506172918", 1, 2,
                              "CT Bild");
    const QVHL7Format hl7("MSH|^~\\&|RIS|KLINIK|PACS|KLINIK|20191216100507||ORU^R01|4711|P|2.3", 0, 0, "Befund");
    const QVObjectPeerNetwork peer("192.168.10.20", 104, "ARCHIV", "VIEWER01", "192.168.10.21", 4711);
    BQVTransferObjectEvent event(QVEventType(6), 1, 0, &dicom, &peer);
    event.addFormat(&hl7);
    event.setName("Übertragung");
    QVDateTime when;
    when.setDateTime(2019, 12, 16, 10, 5, 7);
    event.setFirstDateTime(when);
    event.setSecondDateTime(when);
    writeAndRead(state, event);
}
BENCHMARK(TransferEventText);

void RouteEventText(benchmark::State& state)
{
    registerObjectKinds();
    QVRouteEvent event(QVEventType(32), 1);
    for (int i = 0; i < 100; ++i)
        event.addRouteEntry("ROUTER" + std::to_string(i) + "@192.168.10." + std::to_string(i));
    // The route's text starts empty in each read: the reader appends.
    const QVRouteEvent empty(QVEventType(32), 1);
    for (auto _ : state) {
        std::ostringstream out;
        event.writeToStream(out);
        const std::unique_ptr<IQVEvent> read = empty.clone();
        std::istringstream in(out.str());
        read->readFromStream(in);
        if (in.fail())
            state.SkipWithError("the text did not read back");
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RouteEventText);

} // namespace
