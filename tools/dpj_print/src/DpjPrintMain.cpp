// dpj_print <job.dpj>: reads a film print job file, writes a DCMTK print
// configuration for the job's printer (the calling AE LocalAE, a printer at
// IP and Port called RemoteAE, the spooler dcmprscu found on PATH) into a
// folder of its own and runs dcmpsprt to spool the job's page image to that
// printer with the job's film settings. Waits until the spooler dcmpsprt
// starts has carried the job to the printer and ended, then removes the
// folder. As a print queue takes a printed job out of its folder, a printed
// job and its page image move into the folder "done" beside the job, so that
// a loop over the spool folder prints each job once; a job that failed stays.
// Exits with 0 for a printed job, 2 for a job it cannot read, 3 when the
// DCMTK programs are missing or cannot be run, 4 when a printed job could not
// be moved, 5 when the job did not reach the printer (the spooler failed,
// the printer refused it or did not answer, or the spooler had not finished
// within the time limit), and otherwise with dcmpsprt's failing status.

#include "SpoolRun.h"
#include "TIniFile.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* Section = "DPJ";
constexpr const char* PrinterName = "DPJPRINTER";
// How long dcmpsprt and its spooler may take together to carry one job to
// the printer: the spooler looks into its folder once a second, and on a
// busy machine a film of a few megabytes takes seconds more.
constexpr std::chrono::seconds DeliveryLimit{120};
constexpr int NotDelivered = 5;

// The program's full path on PATH, "" when it is not there.
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return fs::absolute(candidate).string();
    }
    return std::string();
}

// Moves the printed job and its page image (when it lies beside the job)
// into "done" beside the job; false with the reason on standard error.
bool MoveToDone(const fs::path& job, const fs::path& pageImage)
{
    const fs::path done = job.parent_path() / "done";
    std::error_code ec;
    fs::create_directories(done, ec);
    if (!ec && pageImage.parent_path() == job.parent_path() && fs::exists(pageImage, ec))
        fs::rename(pageImage, done / pageImage.filename(), ec);
    if (!ec)
        fs::rename(job, done / job.filename(), ec);
    if (ec) {
        std::cerr << "dpj_print: printed, but " << job.string() << " could not be moved into " << done.string()
                  << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: dpj_print <job.dpj>\n";
        return 2;
    }
    const TIniFile job(argv[1]);
    const auto value = [&](const char* key) { return std::string(job.ReadString(Section, key, "")); };
    const std::string file = value("File1");
    if (file.empty() || value("IP").empty() || value("RemoteAE").empty()) {
        std::cerr << "dpj_print: " << argv[1] << " names no page image or no printer\n";
        return 2;
    }
    const std::string dcmpsprt = FindOnPath("dcmpsprt");
    const std::string dcmprscu = FindOnPath("dcmprscu");
    if (dcmpsprt.empty() || dcmprscu.empty()) {
        std::cerr << "dpj_print: dcmpsprt or dcmprscu is not on PATH\n";
        return 3;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dpj_print-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "dpj_print: no work folder in " << pattern << "\n";
        return 3;
    }
    const fs::path folder(pattern);
    fs::create_directories(folder / "db");
    fs::create_directories(folder / "spool");
    const fs::path configuration = folder / "print.cfg";
    {
        std::ofstream out(configuration);
        out << "[[GENERAL]]\n[DATABASE]\nDirectory = " << (folder / "db").string() << "\n[PRINT]\nSpooler = "
            << dcmprscu << "\nDirectory = " << (folder / "spool").string()
            << "\nSleep = 1\nDeletePrintJobs = true\n[NETWORK]\naetitle = " << value("LocalAE")
            << "\n[[COMMUNICATION]]\n[" << PrinterName << "]\nAetitle = " << value("RemoteAE")
            << "\nDescription = print queue stand-in\nHostname = " << value("IP") << "\nPort = " << value("Port")
            << "\nType = PRINTER\nDisplayFormat = 1,1\nMaxPDU = 32768\nImplicitOnly = false\n"
               "DisableNewVRs = false\nSupports12Bit = true\n";
    }

    std::vector<std::string> arguments{dcmpsprt, "-c", configuration.string(), "-p", PrinterName,
                                       "--spool", "--layout",  "1",   "1"};
    const auto option = [&](const char* name, const char* key) {
        const std::string v = value(key);
        if (!v.empty()) {
            arguments.push_back(name);
            arguments.push_back(v);
        }
    };
    option("--filmsize", "PageSize");
    option("--medium-type", "Medium");
    option("--destination", "Destination");
    option("--magnification", "MagnificationType");
    option("--smoothing", "SmoothingType");
    option("--border", "BorderDensity");
    option("--empty-image", "EmptyImageDensity");
    option("--max-density", "MaxDensity");
    option("--min-density", "MinDensity");
    option("--configinfo", "Configuration");
    const std::string orientation = value("Orientation");
    if (orientation == "PORTRAIT")
        arguments.push_back("--portrait");
    else if (orientation == "LANDSCAPE")
        arguments.push_back("--landscape");
    arguments.push_back(file);

    const SpoolRun run = RunSpooling(arguments, DeliveryLimit);
    // Only now is the spooler done with the stored print and page image in
    // the folder.
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (run.printStatus < 0)
        return 3;
    const std::string reason = UndeliveredReason(run, DeliveryLimit);
    if (!reason.empty()) {
        std::cerr << "dpj_print: " << argv[1] << " was not printed, it stays in its folder: " << reason << "\n";
        return run.finished && run.printStatus != 0 ? run.printStatus : NotDelivered;
    }
    if (!MoveToDone(fs::absolute(argv[1], ec), fs::absolute(file, ec)))
        return 4;
    return 0;
}
