// What starts like DICOM is read; what does not (a file of zeros, text) is
// refused from its first bytes: real files of pydicom in every layout they
// come in, and bytes nobody would call DICOM.

#include "DevodirTestSupport.h"
#include "DicomFileStart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool Starts(const std::string& bytes, uint64_t fileSize = 0)
{
    return StartsLikeDicom(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                           fileSize != 0 ? fileSize : bytes.size());
}

TEST(DicomFileStart, RealFilesInEveryLayoutStartLikeDicom)
{
    // With preamble, without (explicit little and big endian, implicit), and
    // with the meta group but no preamble.
    for (const char* name : {"CT_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "ExplVR_BigEndNoMeta.dcm",
                             "ExplVR_LitEndNoMeta.dcm", "no_meta_group_length.dcm", "rtplan.dcm"}) {
        SCOPED_TRACE(name);
        const std::string bytes = devodirtest::readFile(devodirtest::pydicomFile(name).string());
        ASSERT_GT(bytes.size(), DicomStartBytes);
        EXPECT_TRUE(Starts(bytes.substr(0, DicomStartBytes), bytes.size()));
    }
}

TEST(DicomFileStart, WhatCannotOpenADatasetIsRefused)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool starts;
    };
    const std::string element8 = std::string("\x08\x00\x05\x00", 4);
    const std::vector<Case> cases = {
        {"zeros", std::string(DicomStartBytes, '\0'), false},
        {"a preamble and DICM", std::string(128, '\0') + "DICM", true},
        {"ones", std::string(DicomStartBytes, '\xFF'), false},
        {"text", "0123456789 Befund vom 01.02.2024, Patient Muster\r\n" + std::string(100, 'x'), false},
        {"an xDT record", "01380006301\r\n0143000Muster\r\n" + std::string(120, ' '), false},
        {"a PNG", "\x89PNG\r\n\x1a\n" + std::string(124, '\0'), false},
        {"explicit VR without preamble", element8 + "CS" + std::string(126, ' '), true},
        {"implicit VR, a length the file holds", element8 + std::string("\x0A\x00\x00\x00", 4) + std::string(124, 'A'),
         true},
        {"implicit VR, a length beyond the file", element8 + std::string("\xFF\xFF\xFF\x7F", 4) + std::string(124, 'A'),
         false},
        {"a group after the pixel data", std::string("\xF0\x7F\x10\x00", 4) + "OB" + std::string(126, ' '), false},
        {"fewer bytes than one element", std::string("\x08\x00\x05", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Starts(c.bytes), c.starts);
    }
    EXPECT_FALSE(StartsLikeDicom(nullptr, 0, 0));
}

} // namespace
