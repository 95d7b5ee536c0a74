#pragma once
// Shared helpers of the encryption tests: the shared temporary folder, file
// helpers and socket file, zlib and gzip streams, containers and wrapped DICOM
// files made with DCMTK.

#include "DevodirTestSupport.h"
#include "QVFileEncryptor.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcvrobow.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>

namespace enctest {

// The default container key of the settings (upper-case hex of an MD5 digest).
inline const std::string kKey = "3E1F0A9D2B4C6E8F1A3D5B7C9E0F2A4B";

using devodirtest::pydicomFile;
using devodirtest::readFile;
using devodirtest::SocketFile;
using devodirtest::TempFolder;
using devodirtest::writeFile;

// The bytes written as pairs of hex digits.
inline std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A zlib (RFC 1950) or gzip (RFC 1952) stream of the bytes.
inline std::string compress(const std::string& bytes, bool gzip)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// An encrypted container of the bytes.
inline std::string container(const std::string& plain, const std::string& key = kKey, int32_t blockSize = 1048576)
{
    std::istringstream in(plain);
    std::ostringstream out;
    QVFileEncryptor encryptor(key);
    EXPECT_TRUE(encryptor.encrypt(in, out, blockSize));
    return out.str();
}

// A DICOM file written by DCMTK: SOP class `sopClass`, and, when `payload` is
// given, the private element (9911,1010) (VR UN) holding it. `xfer` decides
// whether the tag is followed by "UN" (explicit VR) or directly by its length.
inline std::string wrapper(const std::string& sopClass, const std::string* payload,
                           E_TransferSyntax xfer = EXS_LittleEndianExplicit, size_t metaPadding = 0)
{
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    EXPECT_TRUE(ds->putAndInsertString(DCM_SOPClassUID, sopClass.c_str()).good());
    EXPECT_TRUE(ds->putAndInsertString(DCM_SOPInstanceUID, "2.25.1234567890").good());
    EXPECT_TRUE(ds->putAndInsertString(DCM_PatientName, "Wrapped^Test").good());
    EXPECT_TRUE(ds->putAndInsertString(DcmTag(0x9911, 0x0010, EVR_LO), "QUORVEL").good());
    if (payload != nullptr) {
        auto* element = new DcmOtherByteOtherWord(DcmTag(0x9911, 0x1010, EVR_UN));
        EXPECT_TRUE(element->putUint8Array(reinterpret_cast<const Uint8*>(payload->data()),
                                           static_cast<unsigned long>(payload->size()))
                        .good());
        EXPECT_TRUE(ds->insert(element, true).good());
    }
    if (metaPadding > 0) {
        // Private information in the meta header pushes the dataset, and with
        // it (0008,0016), back by that many bytes.
        DcmMetaInfo* meta = file.getMetaInfo();
        EXPECT_TRUE(meta->putAndInsertString(DCM_PrivateInformationCreatorUID, "2.25.42").good());
        const std::string filler(metaPadding, 'x');
        EXPECT_TRUE(meta->putAndInsertUint8Array(DCM_PrivateInformation,
                                                 reinterpret_cast<const Uint8*>(filler.data()),
                                                 static_cast<unsigned long>(filler.size()))
                        .good());
    }
    TempFolder dir;
    const std::string name = dir.file("wrapper.dcm");
    EXPECT_TRUE(file.saveFile(name.c_str(), xfer, EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                              EWM_updateMeta)
                    .good());
    return readFile(name);
}

} // namespace enctest
