#pragma once
// A content.inv for a test together with the files its rows name: the
// program uses an index only for the files it still describes (there, not
// empty, older than the index), so a test's index gets its files first.

#include "DevodirTestSupport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

namespace devodirtest {

// Writes a small file (unless one is there) for the file name (field 5,
// its last path part) of each row of `text`, then `text` as the index at
// `indexPath`, in the folder the files go to.
inline void WriteIndexWithItsFiles(const std::string& indexPath, const std::string& text)
{
    const std::string folder = std::filesystem::path(indexPath).parent_path().string();
    // The program finds a row's file without regard to case.
    const auto lower = [](std::string name) {
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    std::set<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        there.insert(lower(entry.path().filename().string()));
    size_t start = text.find_first_of("\r\n");
    while (start != std::string::npos && start < text.size()) {
        start = text.find_first_not_of("\r\n", start);
        if (start == std::string::npos)
            break;
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string row = text.substr(start, end - start);
        size_t field = 0;
        size_t at = 0;
        for (; field < 5 && at != std::string::npos; ++field) {
            at = row.find(";;;", at);
            if (at != std::string::npos)
                at += 3;
        }
        if (at != std::string::npos) {
            std::string name = row.substr(at, row.find(";;;", at) == std::string::npos ? std::string::npos
                                                                                         : row.find(";;;", at) - at);
            const size_t slash = name.find_last_of("\\/");
            if (slash != std::string::npos)
                name = name.substr(slash + 1);
            if (!name.empty() && name != "." && name != ".." && there.insert(lower(name)).second)
                writeFile(folder + "/" + name, "image");
        }
        start = end;
    }
    writeFile(indexPath, text);
}

} // namespace devodirtest
