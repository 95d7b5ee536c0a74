// The test image server on loopback: query round trips (a scripted row, the
// request, the answer up to IOD_STOP), file bytes per second, and the answers
// of its index: series queries against 2,000 series, image rows of a series
// of 500 images.

#include "ZazRawClient.h"
#include "ZazTestServer.h"

#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dctk.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using namespace zaztest;

// The connected server that BM_QueryRoundTrip and BM_FileBytes share. Members are destroyed in
// reverse order, so both clients go before the server they are connected to.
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
        // This id is handed to dataHandshake and goes into each frame built later, so the control
        // connection has to be set up first.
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
        // Length and write must use the same transfer syntax and sequence encoding: the buffer is
        // exactly this long, and the stream writes straight into the string's storage, which must
        // not be resized before the write is done.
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
    // Built on the first call and kept, because the benchmark library runs a function several
    // times with growing iteration counts; only the first run pays for the setup, and does so
    // before its timed loop.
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
        // One scripted row makes three frames: the start, the row and IOD_STOP. The count is
        // fixed, so with more rows it has to grow, or left-over frames would be taken for the next
        // query's answer.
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
        // 64 chunks of 1 MiB make 67,108,864 bytes. The size has to stay a multiple of the chunk,
        // or the division drops the rest and the length check below fails.
        for (size_t i = 0; i < size / chunk.size(); ++i)
            out.write(chunk.data(), std::streamsize(chunk.size()));
    }
    const std::string frame = RawFrameBytes(1, s.id, 1, "big.bin", {});
    for (auto _ : state) {
        s.control.send(frame);
        // Header, block 1 (the request), then the content's length and bytes.
        const std::string head = s.data.readExactly(10);
        // Lengths come low byte first. The cast to uint8_t comes before widening because char may
        // be signed, and a byte such as 0x80 would otherwise fill the upper bits with ones.
        const uint32_t nameLength = uint32_t(uint8_t(head[6])) | uint32_t(uint8_t(head[7])) << 8;
        s.data.readExactly(nameLength);
        const std::string length = s.data.readExactly(4);
        const uint32_t contentLength = uint32_t(uint8_t(length[0])) | uint32_t(uint8_t(length[1])) << 8 |
                                       uint32_t(uint8_t(length[2])) << 16 | uint32_t(uint8_t(length[3])) << 24;
        if (contentLength != size) {
            state.SkipWithError("short file answer");
            break;
        }
        // The content has to be taken off the connection completely, or the next pass would read
        // its header out of file bytes.
        s.data.skip(contentLength);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_FileBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

// A request of keys with their VRs (empty values ask for the key).
std::string indexRequest(const std::vector<std::tuple<uint16_t, uint16_t, DcmEVR, std::string>>& keys)
{
    DcmDataset request;
    for (const auto& [group, element, vr, value] : keys) {
        DcmElement* made = nullptr;
        DcmItem::newDicomElementWithVR(made, DcmTag(group, element, vr));
        std::unique_ptr<DcmElement> owned(made);
        if (!owned)
            continue;
        if (!value.empty())
            owned->putString(value.c_str());
        // The dataset takes the element over only when insert succeeds, so the pointer lets go
        // only then and otherwise deletes it. The true means replace: of a tag given twice, the
        // later element stays.
        if (request.insert(owned.get(), true).good())
            owned.release();
    }
    const Uint32 size = request.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    std::string bytes(size, '\0');
    DcmOutputBufferStream out(bytes.data(), size);
    request.transferInit();
    request.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
    request.transferEnd();
    return bytes;
}

// Writes one image's header without pixel data. Study 1, series 7, instance 1 gets UIDs ending in
// 8888.1, 8888.1.7 and 8888.1.7.1 and, the series being odd, modality MR.
void writeHeader(const std::filesystem::path& file, int study, int series, int instance)
{
    DcmFileFormat format;
    DcmDataset& d = *format.getDataset();
    const std::string studyUid = "1.2.826.0.1.3680043.9.8888." + std::to_string(study);
    const std::string seriesUid = studyUid + "." + std::to_string(series);
    d.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d.putAndInsertString(DCM_SOPInstanceUID, (seriesUid + "." + std::to_string(instance)).c_str());
    d.putAndInsertString(DCM_StudyInstanceUID, studyUid.c_str());
    d.putAndInsertString(DCM_SeriesInstanceUID, seriesUid.c_str());
    // Fifty patients share the studies: 0, 50, 100 and so on up to 350 belong to B0, and study
    // 9999 goes to B49.
    d.putAndInsertString(DCM_PatientName, ("BENCH^PATIENT" + std::to_string(study % 50)).c_str());
    d.putAndInsertString(DCM_PatientID, ("B" + std::to_string(study % 50)).c_str());
    d.putAndInsertString(DCM_Modality, series % 2 == 0 ? "CT" : "MR");
    d.putAndInsertString(DCM_SeriesNumber, std::to_string(series).c_str());
    d.putAndInsertString(DCM_InstanceNumber, std::to_string(instance).c_str());
    d.putAndInsertString(DCM_ImagePositionPatient, ("0\\0\\" + std::to_string(instance)).c_str());
    d.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    d.putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
    d.putAndInsertUint16(DCM_Rows, 512);
    d.putAndInsertUint16(DCM_Columns, 512);
    d.putAndInsertUint16(DCM_BitsAllocated, 16);
    format.saveFile(file.c_str(), EXS_LittleEndianExplicit);
}

// 2,000 series of one image in 400 studies, and study 9999 with one series of 500 images.
struct IndexSession {
    ZazTestServer server;
    ZazRawClient control;
    ZazRawClient data;
    uint16_t id = 0;

    IndexSession()
    {
        // Five consecutive series make a study and a hundred files fill a folder: series 1999
        // lands in s19 as part of study 399. The tree is complete before the server starts, as
        // nothing here tells a running server of new files.
        for (int series = 0; series < 2000; ++series) {
            const std::filesystem::path folder = server.root() / ("s" + std::to_string(series / 100));
            std::filesystem::create_directories(folder);
            writeHeader(folder / (std::to_string(series) + ".dcm"), series / 5, series, 1);
        }
        std::filesystem::create_directories(server.root() / "long");
        for (int instance = 1; instance <= 500; ++instance)
            writeHeader(server.root() / "long" / (std::to_string(instance) + ".dcm"), 9999, 1, instance);
        server.start();
        control.connect(server.controlPort());
        id = control.handshake();
        data.connect(server.dataPort());
        data.dataHandshake(id);
    }

    // Sends a request and reads its answer; the number of rows.
    int ask(const std::string& frame)
    {
        control.send(frame);
        data.readFrame(); // IOD_START
        int rows = 0;
        // The stop frame ends the loop uncounted, so an answer without rows gives 0, and the data
        // connection is left at the start of the next answer.
        while (data.readFrame().block1.find("IOD_STOP") == std::string::npos)
            ++rows;
        return rows;
    }
};

IndexSession& indexSession()
{
    static IndexSession shared;
    return shared;
}

void BM_IndexSeriesQuery(benchmark::State& state)
{
    IndexSession& s = indexSession();
    int study = 1;
    for (auto _ : state) {
        const std::string frame = RawFrameBytes(
            1, s.id, 3,
            indexRequest({{0x9913, 0x1032, EVR_LO, std::to_string(study)}, {0x9913, 0x1031, EVR_LO, ""},
                          {0x9913, 0x1033, EVR_LO, ""}, {0x0010, 0x0010, EVR_PN, ""}, {0x0020, 0x000E, EVR_UI, ""},
                          {0x0008, 0x0060, EVR_CS, ""}, {0x9911, 0x10AD, EVR_IS, ""}, {0x9911, 0x10B2, EVR_IS, ""}}),
            {});
        if (s.ask(frame) == 0) {
            state.SkipWithError("no series");
            break;
        }
        // Steps through 1 to 400 and starts again: 399 gives 400, 400 gives 1. The UIDs from
        // writeHeader number these studies from 0 to 399 instead.
        study = study % 400 + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexSeriesQuery)->UseRealTime();

void BM_IndexImageRows(benchmark::State& state)
{
    IndexSession& s = indexSession();
    // Study 9999 holds a single series, so its UID alone selects the 500 images. The request never
    // changes and is encoded once, outside the timed loop.
    const std::string frame = RawFrameBytes(
        1, s.id, 3,
        indexRequest({{0x0020, 0x000D, EVR_UI, "1.2.826.0.1.3680043.9.8888.9999"}, {0x0020, 0x0013, EVR_IS, ""},
                      {0x3333, 0x1003, EVR_LT, ""}, {0x3333, 0x1004, EVR_LT, ""}, {0x0008, 0x0018, EVR_UI, ""},
                      {0x9911, 0x10A0, EVR_DS, ""}, {0x9911, 0x10A1, EVR_DS, ""}, {0x9911, 0x10A2, EVR_DS, ""},
                      {0x9911, 0x10A9, EVR_DS, ""}, {0x9911, 0x10AE, EVR_IS, ""}, {0x9911, 0x10AF, EVR_IS, ""}}),
        {});
    int64_t rows = 0;
    for (auto _ : state) {
        const int answered = s.ask(frame);
        if (answered != 500) {
            state.SkipWithError("not 500 image rows");
            break;
        }
        rows += answered;
    }
    // Counts rows, not queries: ten passes give 5,000 items.
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_IndexImageRows)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
