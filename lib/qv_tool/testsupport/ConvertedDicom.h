#pragma once
// DICOM files made at test time: by DCMTK's converter img2dcm from a small
// BMP picture, what other sites' converters give (secondary capture, no study
// date, a study UID of its own for every file); by DCMTK's dcmodify from a
// real file, values as other sites' files carry them.

#include "DevodirTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace devodirtest {

// The picture's pixels, rows from the top: one byte per pixel for a grey
// picture (written with a grey palette, which img2dcm turns into
// MONOCHROME2), three (red, green, blue) for a colour one (RGB).
struct BmpPicture
{
    int32_t width = 0;
    int32_t height = 0;
    bool colour = false;
    std::vector<uint8_t> pixels;
};

inline std::string BmpBytes(const BmpPicture& picture)
{
    const uint32_t samples = picture.colour ? 3 : 1;
    const uint32_t line = (static_cast<uint32_t>(picture.width) * samples + 3) / 4 * 4;
    const uint32_t paletteBytes = picture.colour ? 0 : 256 * 4;
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint32_t imageBytes = line * static_cast<uint32_t>(picture.height);
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes += "BM";
    put(offset + imageBytes, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(static_cast<uint32_t>(picture.width), 4);
    put(static_cast<uint32_t>(picture.height), 4);
    put(1, 2);
    put(samples * 8, 2);
    put(0, 4);
    put(imageBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(picture.colour ? 0 : 256, 4);
    put(0, 4);
    for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
        put(i * 0x010101u, 3);
        put(0, 1);
    }
    // BMP rows run from the bottom, colours as blue, green, red.
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < picture.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * samples;
            if (picture.colour) {
                row += static_cast<char>(picture.pixels.at(at + 2));
                row += static_cast<char>(picture.pixels.at(at + 1));
                row += static_cast<char>(picture.pixels.at(at));
            } else {
                row += static_cast<char>(picture.pixels.at(at));
            }
        }
        row.resize(line, '\0');
        bytes += row;
    }
    return bytes;
}

// Converts the picture into dicomFile with img2dcm (the BMP lies beside it).
inline ::testing::AssertionResult ConvertWithImg2dcm(const BmpPicture& picture, const std::string& dicomFile)
{
    const ::testing::AssertionResult tool = SetupProgram("img2dcm", "dcmtk");
    if (!tool)
        return tool;
    const std::string bmp = dicomFile + ".bmp";
    writeFile(bmp, BmpBytes(picture));
    const std::string log = dicomFile + ".log";
    const int status = SpawnAndWait({"img2dcm", "-i", "BMP", bmp, dicomFile}, EnvironmentReplacing({}, {}), log);
    std::filesystem::remove(bmp);
    if (status != 0)
        return ::testing::AssertionFailure() << "img2dcm ended with " << status << ": " << readFile(log);
    std::filesystem::remove(log);
    return ::testing::AssertionSuccess();
}

// A copy of a DICOM file with elements set by dcmodify: `values` as its
// "(gggg,eeee)=value", `fromFiles` as "(gggg,eeee)=file" whose bytes become
// the value (overlay data, for one).
inline ::testing::AssertionResult ModifiedCopy(const std::filesystem::path& from, const std::string& to,
                                               const std::vector<std::string>& values,
                                               const std::vector<std::string>& fromFiles = {})
{
    const ::testing::AssertionResult tool = SetupProgram("dcmodify", "dcmtk");
    if (!tool)
        return tool;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> arguments = {"dcmodify", "-nb"};
    for (const std::string& value : values) {
        arguments.push_back("-i");
        arguments.push_back(value);
    }
    for (const std::string& value : fromFiles) {
        arguments.push_back("-if");
        arguments.push_back(value);
    }
    arguments.push_back(to);
    const std::string log = to + ".log";
    const int status = SpawnAndWait(arguments, EnvironmentReplacing({}, {}), log);
    const std::string output = readFile(log);
    std::filesystem::remove(log);
    if (status != 0)
        return ::testing::AssertionFailure() << "dcmodify ended with " << status << ": " << output;
    return ::testing::AssertionSuccess();
}

} // namespace devodirtest
