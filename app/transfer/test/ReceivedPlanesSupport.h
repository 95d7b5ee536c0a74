#pragma once
// Reconstructed planes as a DICOM node received them, read back with DCMTK's
// dcmdump: each plane a series of its own with a number of its own from 8001
// on, and its Image Orientation (Patient) two unit vectors at right angles,
// the same for all its images.

#include "DevodirTestSupport.h"
#include "QVSpawn.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace mprtest
{

// What DCMTK's dcmdump prints for the elements of a file: each value by
// its tag as "gggg,eeee".
inline std::map<std::string, std::string> DumpedValues(const std::string& file,
                                                       const std::vector<std::string>& tags)
{
    std::vector<std::string> command{"dcmdump"};
    for (const std::string& tag : tags) {
        command.push_back("+P");
        command.push_back(tag);
    }
    command.push_back(file);
    std::string output;
    int error = 0;
    RunProgramCapture(command, output, error);
    std::map<std::string, std::string> values;
    for (const std::string& line : devodirtest::splitLines(output)) {
        const size_t open = line.find('[');
        const size_t close = line.find(']', open);
        if (line.size() > 11 && line[0] == '(' && open != std::string::npos && close != std::string::npos)
            values[line.substr(1, 9)] = line.substr(open + 1, close - open - 1);
    }
    return values;
}

// The numbers of a multi-valued decimal text.
inline std::vector<double> Decimals(const std::string& text)
{
    std::vector<double> values;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, '\\'))
        values.push_back(std::stod(part));
    return values;
}

// The received files of three planes: three series numbered 8001, 8002 and
// 8003, each image's cosines unit and orthogonal, one orientation a plane.
inline void ExpectPlanesWithNumbersOfTheirOwnAndUnitCosines(const std::vector<std::string>& received)
{
    // Series UID to its number and its orientations.
    std::map<std::string, std::string> numbers;
    std::map<std::string, std::set<std::string>> orientations;
    for (const std::string& file : received) {
        std::map<std::string, std::string> values =
            DumpedValues(file, {"0020,000e", "0020,0011", "0020,0037"});
        const std::string uid = values["0020,000e"];
        ASSERT_FALSE(uid.empty()) << file;
        numbers[uid] = values["0020,0011"];
        orientations[uid].insert(values["0020,0037"]);
        const std::vector<double> six = Decimals(values["0020,0037"]);
        ASSERT_EQ(six.size(), 6u) << file << " " << values["0020,0037"];
        const double rowLength = six[0] * six[0] + six[1] * six[1] + six[2] * six[2];
        const double columnLength = six[3] * six[3] + six[4] * six[4] + six[5] * six[5];
        const double across = six[0] * six[3] + six[1] * six[4] + six[2] * six[5];
        EXPECT_NEAR(rowLength, 1.0, 1e-5) << file << " " << values["0020,0037"];
        EXPECT_NEAR(columnLength, 1.0, 1e-5) << file << " " << values["0020,0037"];
        EXPECT_NEAR(across, 0.0, 1e-5) << file << " " << values["0020,0037"];
    }
    ASSERT_EQ(numbers.size(), 3u) << "the planes did not arrive as three series";
    std::set<std::string> distinct;
    for (const auto& [uid, number] : numbers)
        distinct.insert(number);
    EXPECT_EQ(distinct, (std::set<std::string>{"8001", "8002", "8003"}));
    for (const auto& [uid, texts] : orientations)
        EXPECT_EQ(texts.size(), 1u) << uid << ": " << testing::PrintToString(texts);
}

} // namespace mprtest
