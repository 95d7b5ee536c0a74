#include "ZazDatasets.h"

#include "Cp1252.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcostrmb.h>

#include <sstream>
#include <vector>

namespace zaz {

namespace {

constexpr Uint16 kPrivateGroup = 0x9913;

void putText(DcmDataset& dataset, const DcmTag& tag, const std::string& utf8)
{
    const std::string wire = Utf8ToCp1252(utf8);
    dataset.putAndInsertString(tag, wire.c_str());
}

} // namespace

bool LoadPrivateDictionary(const std::string& fileName)
{
    DcmDataDictionary& dictionary = dcmDataDict.wrlock();
    const bool loaded = dictionary.loadDictionary(fileName.c_str(), OFTrue);
    dcmDataDict.wrunlock();
    return loaded;
}

std::string EncodeDataset(DcmDataset& dataset)
{
    const Uint32 size = dataset.getLength(EXS_LittleEndianExplicit, EET_UndefinedLength);
    std::vector<char> buffer(size + 1, 0);
    DcmOutputBufferStream out(buffer.data(), size + 1);
    dataset.transferInit();
    const OFCondition status = dataset.write(out, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr);
    dataset.transferEnd();
    void* written = nullptr;
    offile_off_t length = 0;
    out.flushBuffer(written, length);
    if (status.bad())
        return {};
    return std::string(buffer.data(), size_t(length));
}

std::unique_ptr<DcmDataset> DecodeDataset(std::string_view bytes, std::string* problem)
{
    if (bytes.empty()) {
        if (problem)
            *problem = "empty block";
        return nullptr;
    }
    std::vector<char> buffer(bytes.begin(), bytes.end());
    DcmInputBufferStream in;
    in.setBuffer(buffer.data(), offile_off_t(buffer.size()));
    in.setEos();
    auto dataset = std::make_unique<DcmDataset>();
    dataset->transferInit();
    const OFCondition status = dataset->read(in, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    dataset->transferEnd();
    const bool consumedAll = in.eos() && in.avail() == 0;
    in.releaseBuffer();
    // The stream form is explicit VR little endian; bytes DCMTK could only take
    // as something else are no dataset of this protocol.
    if (status.bad() || !consumedAll || dataset->card() == 0 ||
        dataset->getOriginalXfer() != EXS_LittleEndianExplicit) {
        if (problem)
            *problem = status.bad() ? std::string("no dataset: ") + status.text() : "no dataset";
        return nullptr;
    }
    return dataset;
}

std::string DumpDataset(DcmDataset& dataset)
{
    std::ostringstream text;
    dataset.print(text, DCMTypes::PF_shortenLongTagValues);
    OFString charset;
    if (dataset.findAndGetOFString(DCM_SpecificCharacterSet, charset).good() && charset == "ISO_IR 192")
        return text.str();
    return Cp1252ToUtf8(text.str(), true);
}

std::string EncodeMarker(const char* text)
{
    DcmDataset dataset;
    dataset.putAndInsertString(DcmTag(kPrivateGroup, 0x1030), text);
    return EncodeDataset(dataset);
}

std::string EncodeServerMessage(int kind, const std::string& uid, const std::string& text, const std::string& details)
{
    DcmDataset dataset;
    dataset.putAndInsertString(DcmTag(kPrivateGroup, 0x1067), std::to_string(kind).c_str());
    putText(dataset, DcmTag(kPrivateGroup, 0x1068), text);
    putText(dataset, DcmTag(kPrivateGroup, 0x1069), details);
    dataset.putAndInsertString(DCM_StudyInstanceUID, uid.c_str());
    return EncodeDataset(dataset);
}

std::string EncodeDatasetFile(const std::string& fileName, std::string& problem)
{
    DcmFileFormat file;
    const OFCondition status = file.loadFile(fileName.c_str());
    if (status.bad()) {
        problem = status.text();
        return {};
    }
    DcmDataset* dataset = file.getDataset();
    dataset->loadAllDataIntoMemory();
    std::string bytes = EncodeDataset(*dataset);
    if (bytes.empty())
        problem = "cannot encode";
    return bytes;
}

} // namespace zaz
