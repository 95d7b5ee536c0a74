// The test image server on loopback: query round trips (a scripted row, the
// request, the answer up to IOD_STOP) and file bytes per second.

#include "ZazRawClient.h"
#include "ZazTestServer.h"

#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dctk.h>

#include <fstream>
#include <memory>

namespace {

using namespace zaztest;

struct Session {
    ZazTestServer server;
    ZazRawClient control;
    ZazRawClient data;
    uint16_t id = 0;
    std::string rowFile;
    std::string query;

    Session()
    {
        server.start();
        control.connect(server.controlPort());
        id = control.handshake();
        data.connect(server.dataPort());
        data.dataHandshake(id);

        DcmFileFormat row;
        row.getDataset()->putAndInsertString(DCM_PatientName, "BENCH^ROW");
        row.getDataset()->putAndInsertString(DCM_StudyInstanceUID, "1.2.3.4");
        rowFile = (server.root() / "row.dcm").string();
        row.saveFile(rowFile.c_str(), EXS_LittleEndianExplicit);

        DcmDataset request;
        request.putAndInsertString(DCM_PatientName, "");
        const Uint32 size = request.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
        query.assign(size, '\0');
        DcmOutputBufferStream out(query.data(), size);
        request.transferInit();
        request.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
        request.transferEnd();
    }
};

Session& session()
{
    static Session shared;
    return shared;
}

void BM_QueryRoundTrip(benchmark::State& state)
{
    Session& s = session();
    const std::string frame = RawFrameBytes(1, s.id, 3, s.query, {});
    for (auto _ : state) {
        s.server.command("rows " + s.rowFile);
        s.control.send(frame);
        int frames = 0;
        while (frames < 3) {
            s.data.readFrame();
            ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryRoundTrip)->UseRealTime();

void BM_FileBytes(benchmark::State& state)
{
    Session& s = session();
    const size_t size = 64u * 1024u * 1024u;
    if (!std::filesystem::exists(s.server.root() / "big.bin")) {
        std::ofstream out(s.server.root() / "big.bin", std::ios::binary);
        std::string chunk(1024 * 1024, '\x5a');
        for (size_t i = 0; i < size / chunk.size(); ++i)
            out.write(chunk.data(), std::streamsize(chunk.size()));
    }
    const std::string frame = RawFrameBytes(1, s.id, 1, "big.bin", {});
    for (auto _ : state) {
        s.control.send(frame);
        // Header, block 1 (the request), then the content's length and bytes.
        const std::string head = s.data.readExactly(10);
        const uint32_t nameLength = uint32_t(uint8_t(head[6])) | uint32_t(uint8_t(head[7])) << 8;
        s.data.readExactly(nameLength);
        const std::string length = s.data.readExactly(4);
        const uint32_t contentLength = uint32_t(uint8_t(length[0])) | uint32_t(uint8_t(length[1])) << 8 |
                                       uint32_t(uint8_t(length[2])) << 16 | uint32_t(uint8_t(length[3])) << 24;
        if (contentLength != size) {
            state.SkipWithError("short file answer");
            break;
        }
        s.data.skip(contentLength);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_FileBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
