// make_demo_study <folder>: writes the demo study (121 CT files of a
// phantom) into the folder, the same bytes on every run.

#include "DemoStudy.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string usage = "usage: make_demo_study <folder>\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    // A switch the tool does not know is refused, not taken for the name of
    // the folder to write the study into.
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::cerr << usage;
        return 2;
    }
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    std::string error;
    if (!ctstudy::WriteDemoStudy(argv[1], error)) {
        std::cerr << "make_demo_study: " << error << "\n";
        return 1;
    }
    return 0;
}
