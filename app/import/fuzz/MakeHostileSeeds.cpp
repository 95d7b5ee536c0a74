// Writes the hostile indexes of the import's tests as seeds of a fuzz
// entry: make_import_fuzz_seeds <seed folder name> <folder>. The seeds are
// made at build time, so the large ones are no files of the repository.

#include "HostileIndexes.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

Seeds SeedsOf(const std::string& kind)
{
    if (kind == "dicomdir")
        return {{"hostile_nested_30000", hostile::NestedDicomDir(30000)},
                {"hostile_wide_2000", hostile::WideDicomDir(2000)},
                {"hostile_loop", hostile::LoopingDicomDir()},
                {"hostile_name_with_line_break", hostile::DicomDirNameWithLineBreak()}};
    if (kind == "catalogue")
        return {{"hostile_nested_100000", hostile::NestedCatalogue(100000)},
                {"hostile_patients_2000", hostile::CatalogueText(2000, 1, 1)},
                {"hostile_series_2000", hostile::CatalogueText(1, 1, 2000)}};
    if (kind == "content_inv")
        return {{"hostile_long_line", hostile::ContentInvLongLine()},
                {"hostile_count_not_a_number", hostile::ContentInvCountNotANumber()},
                {"hostile_rows_2000", hostile::ContentInvText(2000, 1)}};
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <seed folder name> <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : SeedsOf(argv[1])) {
        std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            return 1;
        }
    }
    return 0;
}
