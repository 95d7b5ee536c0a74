#pragma once
// A native multi-frame image made at test time from a real CT image, and the
// run of a DCMTK compressor over it: the source of the multi-frame files
// whose compressed frames lie in one or several fragments each.

#include "DevodirTestSupport.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace multiframetest {

constexpr int32_t FrameCount = 20;

// The window that shows the source's pixels (12-bit or 8-bit), as width and centre.
constexpr int32_t WindowWidth(bool eightBit) { return eightBit ? 30 : 480; }
constexpr int32_t WindowCentre(bool eightBit) { return eightBit ? 68 : 1090; }

// The native multi-frame source: CT_small's pixels as unsigned 12-bit (or
// 8-bit) values, each frame moved sideways by a few columns and brightened a
// little, so that no two frames are alike.
inline ::testing::AssertionResult WriteSource(const std::string& path, bool eightBit)
{
    DcmFileFormat file;
    const std::string source = devodirtest::pydicomFile("CT_small.dcm").string();
    if (file.loadFile(source.c_str()).bad())
        return ::testing::AssertionFailure() << "cannot read " << source;
    DcmDataset* d = file.getDataset();
    Uint16 rows = 0, columns = 0;
    const Uint16* values = nullptr;
    unsigned long count = 0;
    d->findAndGetUint16(DCM_Rows, rows);
    d->findAndGetUint16(DCM_Columns, columns);
    if (d->findAndGetUint16Array(DCM_PixelData, values, &count).bad() || count < size_t(rows) * columns)
        return ::testing::AssertionFailure() << "no 16-bit pixels in " << source;
    std::vector<Uint16> words;
    std::vector<Uint8> bytes;
    for (int32_t k = 0; k < FrameCount; ++k) {
        for (size_t y = 0; y < rows; ++y) {
            for (size_t x = 0; x < columns; ++x) {
                const int32_t raw = static_cast<Sint16>(values[y * columns + (x + 3 * size_t(k)) % columns]);
                const int32_t v = std::clamp(raw + 12 * k, 0, 4095);
                words.push_back(static_cast<Uint16>(v));
                bytes.push_back(static_cast<Uint8>(v >> 4));
            }
        }
    }
    for (const DcmTagKey& gone : {DCM_RescaleIntercept, DCM_RescaleSlope, DCM_WindowCenter, DCM_WindowWidth})
        d->findAndDeleteElement(gone);
    char uid[100];
    d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    d->putAndInsertString(DCM_NumberOfFrames, std::to_string(FrameCount).c_str());
    d->putAndInsertUint16(DCM_BitsAllocated, eightBit ? 8 : 16);
    d->putAndInsertUint16(DCM_BitsStored, eightBit ? 8 : 12);
    d->putAndInsertUint16(DCM_HighBit, eightBit ? 7 : 11);
    d->putAndInsertUint16(DCM_PixelRepresentation, 0);
    d->putAndInsertString(DCM_WindowCenter, std::to_string(WindowCentre(eightBit)).c_str());
    d->putAndInsertString(DCM_WindowWidth, std::to_string(WindowWidth(eightBit)).c_str());
    d->findAndDeleteElement(DCM_PixelData);
    const OFCondition put = eightBit ? d->putAndInsertUint8Array(DCM_PixelData, bytes.data(), bytes.size())
                                     : d->putAndInsertUint16Array(DCM_PixelData, words.data(), words.size());
    if (put.bad() || file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad())
        return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
}

// Runs a DCMTK tool (its name and arguments); its output goes to `log`.
inline ::testing::AssertionResult RunDcmtkTool(const std::vector<std::string>& arguments, const std::string& log)
{
    const ::testing::AssertionResult tool = devodirtest::SetupProgram(arguments.front(), "dcmtk");
    if (!tool)
        return tool;
    const int status = devodirtest::SpawnAndWait(arguments, devodirtest::EnvironmentReplacing({}, {}), log);
    if (status != 0)
        return ::testing::AssertionFailure() << arguments.front() << " ended with " << status << ": "
                                             << devodirtest::readFile(log);
    return ::testing::AssertionSuccess();
}

} // namespace multiframetest
