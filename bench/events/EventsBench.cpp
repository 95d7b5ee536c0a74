// The text form of events, written and read back as the event link carries
// them: a transfer event with two formats and a network peer, and a route
// event of 100 entries. Items are events (each written once and read once).
// The intake of the RIS's events runs on the GUI thread: events read from
// text per second for a call-study event of seven pairs and a status event
// of 1,000 studies.

#include "BQVEventFactory.h"
#include "BQVStatusEvent.h"
#include "BQVTransferObjectEvent.h"
#include "QVCallStudyEvent.h"
#include "QVDicomFormat.h"
#include "QVEventPrototypes.h"
#include "QVHL7Format.h"
#include "QVObjectPeerFileSystem.h"
#include "QVObjectPeerNetwork.h"
#include "QVRouteEvent.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

// The formats and peers the readers make by kind, and the events by key.
void registerObjectKinds()
{
    RegisterEventPrototypes();
}

// The event link's intake: a fresh event of the text's key reads the text.
void readFromText(benchmark::State& state, int key, const std::string& text)
{
    registerObjectKinds();
    for (auto _ : state) {
        const std::unique_ptr<IQVEvent> read = BQVEventFactory::instance().createEvent(QVEventType(key));
        std::istringstream in(text);
        read->readFromStream(in);
        if (in.fail())
            state.SkipWithError("the text did not read");
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations());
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

void CallStudyEventFromText(benchmark::State& state)
{
    QVCallStudyEvent event(QVEventType(60), 1);
    event.setValuePairs({{"ai_id", "ACC20191216001"},
                         {"pa_familyname", "Müller-Lüdenscheidt"},
                         {"pa_givenname", "Hans Jürgen"},
                         {"pa_birthdate", "19500102"},
                         {"pa_sex", "M"},
                         {"pa_id", "PAT0000123"},
                         {"Username", "Dr. Meier"}});
    std::ostringstream out;
    event.writeToStream(out);
    readFromText(state, 60, out.str());
}
BENCHMARK(CallStudyEventFromText);

void StatusEventFromText(benchmark::State& state)
{
    BQVStatusEvent event(QVEventType(36), 1, "Befundstatus");
    QVDateTime when;
    when.setDateTime(2019, 12, 16, 10, 5, 7);
    for (int i = 0; i < 1000; ++i) {
        QVSeriesStatusInfo series;
        series.setDateTime(when);
        series.setText1("Befund");
        series.setText2("freigegeben");
        series.addStatusInfo(QVStatusInfo(1, 1, "Dr. Meier"));
        QVStudyStatusInfo study;
        study.setStudyInstanceUID("1.2.276.0.7230010.3.1.2." + std::to_string(1000000 + i));
        study.addSeriesStatus(series);
        event.addStudyStatus(study);
    }
    std::ostringstream out;
    event.writeToStream(out);
    readFromText(state, 36, out.str());
}
BENCHMARK(StatusEventFromText);

} // namespace
