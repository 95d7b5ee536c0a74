// libFuzzer target of the server's frame reader and handshakes over an
// in-memory connection: the first byte chooses the port (even: control, odd:
// data), the rest is what the peer sends. On the control port the handshake
// comes first and every request dataset is read as the server reads it; the
// query datasets then go through the query engine over a small index held in
// memory.

#include "ZazDatabase.h"
#include "ZazDatasets.h"
#include "ZazIndex.h"
#include "ZazQuery.h"
#include "ZazWire.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string_view>

namespace {

// Two patients, three series, a few images: enough for every route and column.
zaz::ZazDatabase& fuzzIndex()
{
    static zaz::ZazDatabase database(":memory:");
    static const bool made = [] {
        zaz::CreateIndexTables(database);
        for (const char* statement :
             {"INSERT INTO ZazPatient VALUES (1, 'P1', 'M\xc3\xbcller^Anna', '19700101', 'F', 'M\xc3\xbcller', "
              "'Anna', '', '', '')",
              "INSERT INTO ZazPatient VALUES (2, 'P2', 'DOE^JOHN', '', 'M', 'DOE', 'JOHN', '', '', '')",
              "INSERT INTO DcmStudy (ID, PatientNumber, UID, StudyDate) VALUES (1, 1, '1.2.1', '20200101'), "
              "(2, 2, '1.2.2', '20210101')",
              "INSERT INTO ZazSeries VALUES (1, 1, '1.2.1.1', 'CT', 'Thorax', '1', '1.2.840.10008.5.1.4.1.1.2', 1, "
              "'a.dcm'), (2, 1, '1.2.1.2', 'MR', '', '2', '', 2, 'b.dcm'), (3, 2, '1.2.2.1', 'OT', '', '9999', '', 1, "
              "'c.dcm')",
              "INSERT INTO ZazImage (Series, Ordinal, Folder, FileName, SopInstance, InstanceNumber) VALUES "
              "(1, 0, '', 'a.dcm', '1.2.1.1.1', '1'), (2, 1, 'x/', 'b.dcm', '1.2.1.2.1', '1'), "
              "(2, 2, 'x/', 'b2.dcm', '1.2.1.2.2', '2'), (3, 3, '', 'c.dcm', '1.2.2.1.1', '7')"})
            if (!database.run(statement).empty())
                std::abort(); // the fuzz index itself must be sound
        return true;
    }();
    (void)made;
    return database;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool dataPort = (data[0] & 1) != 0;
    zaz::ZazMemorySource source(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    zaz::ZazFrameReader reader(source);
    try {
        if (dataPort)
            reader.readDataHandshake();
        else
            reader.readClientHello();
        zaz::ZazFrame frame;
        while (reader.readFrame(frame)) {
            const uint16_t frameClass = frame.header.frameClass;
            if (dataPort)
                continue;
            if (frameClass == zaz::ClassQuery || frameClass == zaz::ClassReportQuery) {
                if (auto dataset = zaz::DecodeDataset(frame.block1)) {
                    zaz::DumpDataset(*dataset);
                    zaz::AnswerQueryRequest(fuzzIndex(), *dataset);
                }
            } else if (frameClass == zaz::ClassHl7Request && !frame.block2.empty()) {
                if (auto dataset = zaz::DecodeDataset(frame.block2))
                    zaz::DumpDataset(*dataset);
            }
        }
    } catch (const zaz::ZazProtocolError&) {
        // The connection would be closed; nothing else may go wrong.
    }
    return 0;
}
