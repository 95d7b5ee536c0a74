#pragma once
// JPEG 2000 codestreams made byte by byte, and DICOM files that carry one,
// for the cases no real file shows: a SIZ marker that declares another image
// than the header, or tens of thousands of tiles. Shared by the imaging tests
// and the benchmark of the refusal.

#include "FileBytes.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace j2kbytes {

// The fields of a SIZ marker (8-bit unsigned components, no subsampling).
struct SizeMarker {
    uint32_t Xsiz = 64, Ysiz = 64, XOsiz = 0, YOsiz = 0;
    uint32_t XTsiz = 64, YTsiz = 64, XTOsiz = 0, YTOsiz = 0;
    uint16_t Components = 1;
};

// 64 x 64 pixels declared as 32769 tiles of 64 x 64 across: the SIZ marker
// reaches 2 million pixels to the right of what the header's image needs.
inline SizeMarker ManyTilesMarker()
{
    SizeMarker siz;
    siz.Xsiz = 64 * 32769;
    return siz;
}

inline void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}
inline void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// SOC, SIZ, a COD of one layer and 5 reversible levels, a QCD without
// quantisation, then tile 0 in one tile-part of empty packets, and EOC.
inline std::vector<uint8_t> Codestream(const SizeMarker& siz)
{
    constexpr uint8_t levels = 5;
    std::vector<uint8_t> out;
    put16(out, 0xFF4F);
    put16(out, 0xFF51);
    put16(out, 38 + 3u * siz.Components);
    put16(out, 0);   // Rsiz
    for (const uint32_t value : {siz.Xsiz, siz.Ysiz, siz.XOsiz, siz.YOsiz, siz.XTsiz, siz.YTsiz, siz.XTOsiz, siz.YTOsiz})
        put32(out, value);
    put16(out, siz.Components);
    for (uint16_t c = 0; c < siz.Components; ++c)
        out.insert(out.end(), {0x07, 0x01, 0x01});
    put16(out, 0xFF52);
    put16(out, 12);
    out.insert(out.end(), {0x00, 0x00, 0x00, 0x01, 0x00, levels, 0x04, 0x04, 0x00, 0x01});
    put16(out, 0xFF5C);
    put16(out, 3 + 3u * levels + 1);
    out.push_back(0x40);
    out.push_back(8 << 3);
    for (uint8_t level = 0; level < levels; ++level)
        out.insert(out.end(), {9 << 3, 9 << 3, 10 << 3});
    const uint32_t packets = (levels + 1u) * siz.Components;
    put16(out, 0xFF90);
    put16(out, 10);
    put16(out, 0);
    put32(out, 12 + 2 + packets);
    out.insert(out.end(), {0x00, 0x01});
    put16(out, 0xFF93);
    out.insert(out.end(), packets, 0x00);
    put16(out, 0xFFD9);
    return out;
}

// The codestream as a JP2 file: signature, file type, and the codestream box.
inline std::vector<uint8_t> InJp2File(const std::vector<uint8_t>& codestream)
{
    std::vector<uint8_t> out = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    put32(out, 20);
    out.insert(out.end(), {'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    put32(out, uint32_t(8 + codestream.size()));
    out.insert(out.end(), {'j', 'p', '2', 'c'});
    out.insert(out.end(), codestream.begin(), codestream.end());
    return out;
}

// A secondary capture of rows x columns 8-bit grey pixels in JPEG 2000
// (lossless), the codestream its one fragment.
inline std::vector<uint8_t> DicomFile(uint16_t rows, uint16_t columns, std::vector<uint8_t> codestream,
                                      uint16_t samples = 1)
{
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    ds.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds.putAndInsertString(DCM_SOPInstanceUID, "2.25.870");
    ds.putAndInsertString(DCM_Modality, "OT");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, samples);
    ds.putAndInsertString(DCM_PhotometricInterpretation, samples == 1 ? "MONOCHROME2" : "RGB");
    if (samples > 1)
        ds.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    ds.putAndInsertUint16(DCM_Rows, rows);
    ds.putAndInsertUint16(DCM_Columns, columns);
    ds.putAndInsertUint16(DCM_BitsAllocated, 8);
    ds.putAndInsertUint16(DCM_BitsStored, 8);
    ds.putAndInsertUint16(DCM_HighBit, 7);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (codestream.size() % 2 != 0)
        codestream.push_back(0x00);
    auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
    sequence->insert(new DcmPixelItem(DCM_PixelItemTag));
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    fragment->putUint8Array(codestream.data(), static_cast<Uint32>(codestream.size()));
    sequence->insert(fragment);
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
    ds.insert(pixels);
    std::vector<uint8_t> bytes;
    if (WriteDicomBytes(file, EXS_JPEG2000LosslessOnly, bytes).bad())
        throw std::runtime_error("the JPEG 2000 file cannot be written");
    return bytes;
}

} // namespace j2kbytes
