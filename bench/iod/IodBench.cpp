// The server connections against the test image server on loopback: query
// round trips through addQuery and nextResult (a one-row answer), and 300
// files of 512 x 512 x 16 bits through getFile, whose time is also given as
// a ratio to reading the same bytes from disc.

#include "ControllerGlobals.h"
#include "QVControlConnection.h"
#include "QVDataConnection.h"
#include "QVDicomDataset.h"
#include "QVIODResultData.h"
#include "ServerGlobals.h"
#include "StartupGlobals.h"
#include "ZazTestServer.h"

#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int FileCount = 300;
// 512 x 512 pixels of two bytes make 524288 bytes a file, so one pass over the 300 files moves
// 157286400 bytes.
const size_t FileBytes = 512 * 512 * 2;

std::string fileName(int i)
{
    // Writing, reading from disc and fetching through the connection all build the name here, so
    // the three work on the same files.
    return "img" + std::to_string(i) + ".raw";
}

// Both connections are given the address of reconnect and both threads work on the connections, so
// the members they depend on are declared ahead of them and destroyed after them.
struct Session {
    zaztest::ZazTestServer server;
    std::atomic<bool> reconnect{false};
    std::shared_ptr<QVControlConnection> control;
    std::shared_ptr<QVDataConnection> data;
    std::thread controlThread;
    std::thread dataThread;
    std::string rowFile;

    Session()
    {
        FileVersion = "0.1.0.0";
        CreateServerGlobals();
        server.start();
        DcmFileFormat row;
        // The patient name is the element by which BM_QueryRoundTrip recognises a row, so it must
        // not be empty.
        row.getDataset()->putAndInsertString(DCM_PatientName, "BENCH^ROW");
        rowFile = (server.root() / "row.dcm").string();
        row.saveFile(rowFile.c_str(), EXS_LittleEndianExplicit);
        const std::string bytes(FileBytes, '\x5a');
        for (int i = 0; i < FileCount; ++i)
            std::ofstream(server.root() / fileName(i), std::ios::binary) << bytes;

        control = std::make_shared<QVControlConnection>("127.0.0.1", server.controlPort(), &reconnect);
        data = std::make_shared<QVDataConnection>("127.0.0.1", server.dataPort(), &reconnect, control);
        // The callbacks are set before either thread starts, so no thread can call one while it is
        // being assigned.
        for (auto* sink : {&control->sendStatusLine, &data->sendStatusLine})
            *sink = [](const TQVString&) {};
        control->postConnectionLost = data->postConnectionLost = data->postConnected = data->postVersionsReceived =
            [] {};
        control->processMessages = [] {};
        controlThread = std::thread([this] { control->run(nullptr); });
        // A failed connection ends the wait as well as a made one; otherwise the constructor would
        // never return.
        while (!control->isConnected() && !control->hasFailed())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The client id is read once the wait for the control connection is over, and handed on
        // before the data thread starts to run.
        data->setClientId(control->clientId());
        dataThread = std::thread([this] { data->run(nullptr); });
        while (!data->isConnected() && !data->hasFailed())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Session()
    {
        // Both connections are told to stop before the first join, which blocks until run returns.
        // A thread still joinable when its member is destroyed would end the program.
        control->requestStop();
        data->requestStop();
        controlThread.join();
        dataThread.join();
    }
};

Session& session()
{
    // Built at the first call and kept until the program exits, so both benchmarks and their
    // repeated runs use the same connections and files.
    static Session shared;
    return shared;
}

void BM_QueryRoundTrip(benchmark::State& state)
{
    Session& s = session();
    QVDicomDataset query;
    query.getDcmDataset()->putAndInsertString(DCM_PatientName, "*");
    for (auto _ : state) {
        // Telling the server which rows to answer with is kept out of the measured time.
        state.PauseTiming();
        s.server.command("rows " + s.rowFile);
        state.ResumeTiming();
        s.control->addQuery(&query);
        int rows = 0;
        bool stopped = false;
        while (!stopped) {
            // The caller owns each result, and null means none is ready yet: the loop then waits
            // on the event and asks again.
            std::unique_ptr<IQVDataset> result{s.data->nextResult(true)};
            if (!result) {
                ResultEvent->wait(100);
                continue;
            }
            auto* dicom = static_cast<QVDicomDataset*>(result.get());
            // The result carrying IOD_STOP ends the loop but is still checked for a name. One
            // named row followed by a nameless stop leaves rows at 1.
            stopped = dicom->elementText(QVTagAddress(0x9913, 0x1030, 0)) == "IOD_STOP";
            rows += dicom->elementText(QVTagAddress(0x0010, 0x0010, 0)).empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(rows);
    }
    // A rate is divided by the measured time: 500 iterations in 2 seconds show as 250.
    state.counters["round_trips"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time is used because the round trip is mostly spent waiting for other threads, which this
// thread's CPU time would leave out.
BENCHMARK(BM_QueryRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

double discSeconds()
{
    Session& s = session();
    const auto start = std::chrono::steady_clock::now();
    std::string buffer(FileBytes, '\0');
    for (int i = 0; i < FileCount; ++i) {
        std::ifstream in(s.server.root() / fileName(i), std::ios::binary);
        in.read(buffer.data(), std::streamsize(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GetFile300(benchmark::State& state)
{
    Session& s = session();
    double disc = 0;
    double fetched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The disc is read once per iteration with the timer paused, so disc and fetched are sums
        // over equally many passes.
        disc += discSeconds();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::vector<bool> done(FileCount, false);
        // The first pass asks for every file without waiting. Null means not there yet and leaves
        // the file for the second pass; a marker counts as an answer but is not a memory block to
        // free.
        for (int i = 0; i < FileCount; ++i) {
            HGLOBAL file = s.data->getFile(fileName(i), true);
            if (file != nullptr && !IsGlobalMarker(file))
                GlobalFree(file);
            done[size_t(i)] = file != nullptr;
        }
        for (int i = 0; i < FileCount; ++i) {
            if (done[size_t(i)])
                continue;
            HGLOBAL file = nullptr;
            // Each wake-up may be for another file, so this one is asked for again until the
            // answer is not null.
            while ((file = s.data->getFile(fileName(i), true)) == nullptr)
                ResultEvent->wait(100);
            if (!IsGlobalMarker(file))
                GlobalFree(file);
        }
        fetched += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileCount * int64_t(FileBytes));
    // Both sums grow with the iterations, so their number cancels out: 0.6 s fetched against 0.2 s
    // from disc gives 3.
    state.counters["ratio_to_disc"] = disc > 0 ? fetched / disc : 0;
}
BENCHMARK(BM_GetFile300)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
