// The program started from a disc, as a burnt medium starts it: the viewer's
// folder (with "disc.txt") beside a media folder whose Catalogue.xml names
// the images in its "Archive" folder. The program lists the medium's studies
// and opens the first. As in the PATH: benchmark, an Xvfb of its own without
// a window manager; the benchmark pings the program's windows
// (_NET_WM_PING) every few milliseconds from the end of the start's own
// steps (the phase "Initialisierung ...") until the first image is painted
// and a little after.
//
//   BM_DiscImport/<shape>/<size>   Counters:
//            ping_ms      the longest a ping waited for its answer (goal:
//                         at most 250 at 1 x and 20 x size)
//            peak_mb      the program's highest resident memory (VmHWM); a
//                         start past 3 GiB is ended and reported
//            first_image_s  the first image's time after the start
//            ping_at_s    when the longest wait ended, in seconds after the
//                         medium's import began
//   shapes:  files   one series of <size> files (10,000 and 200,000)
//            series  <size> series of one file each (1,000 and 20,000)
//            name    one file whose patient's name is <size> MB long (1.6
//                    and 32, given in tenths)
//            repeated  one series naming two files <size> / 2 times each
//                    (200,000 entries)
//
// With BENCH_KEEP_LOG=<file> each start's log is kept there.
//
// The files are hard links to a few copies of one small CT image.

#include "ImportStartWatch.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The start's last own step; the disc's media are read after it.
constexpr const char* ImportBeginsLine = "Start-up phase Initialisierung";
constexpr int WaitSeconds = 150;
constexpr int SettleSeconds = 3;
constexpr int LinksPerCopy = 50000;
// A start that grows past this is ended: the figure says enough.
constexpr double MemoryBound = 3.0 * 1024 * 1024 * 1024;

enum class Shape
{
    Files,
    Series,
    Name,
    Repeated
};

const fs::path& work()
{
    static const benchsupport::OwnedWorkFolder folder("devodir-discimport");
    return folder.path();
}

const fs::path& image()
{
    static const fs::path path = [] {
        const fs::path made = work() / "image.dcm";
        return benchsupport::WriteSmallCtImage(made, "2.25.4712", "Disc^Bench", "DISC-1") ? made : fs::path();
    }();
    return path;
}

// The viewer's folder on the disc: the build's program folder, its files
// hard-linked (the program finds its files beside itself) and its folders
// linked, with "disc.txt".
bool MakeViewerFolder(const fs::path& viewer)
{
    std::error_code ec;
    if (fs::exists(viewer / "disc.txt", ec))
        return true;
    const fs::path bin = benchsupport::ProgramPath().parent_path();
    fs::create_directories(viewer, ec);
    for (const auto& entry : fs::directory_iterator(bin, ec)) {
        const fs::path target = viewer / entry.path().filename();
        std::error_code linkError;
        if (entry.is_directory())
            fs::create_directory_symlink(entry.path(), target, linkError);
        else
            fs::create_hard_link(entry.path(), target, linkError);
        if (linkError)
            fs::copy(entry.path(), target, fs::copy_options::recursive, linkError);
        if (linkError)
            return false;
    }
    std::ofstream(viewer / "disc.txt") << "";
    return !ec;
}

// The disc of that shape and size: VIEWER/ and MEDIA/ with its catalogue
// and archive, made once.
fs::path disc(Shape shape, int size)
{
    const fs::path path = work() / ("disc-" + std::to_string(int(shape)) + "-" + std::to_string(size));
    const fs::path media = path / "MEDIA";
    if (fs::exists(media / "Catalogue.xml"))
        return MakeViewerFolder(path / "VIEWER") ? path : fs::path();
    fs::create_directories(media / "Archive");
    const int files = shape == Shape::Name ? 1 : shape == Shape::Repeated ? 2 : size;
    std::string name = "Disc";
    if (shape == Shape::Name)
        name.append(static_cast<size_t>(size) * 100 * 1024, 'A');
    std::string text = "<Catalogue><Patient><FamilyName>" + name +
                       "</FamilyName><GivenName>Bench</GivenName><BirthDate>19700101</BirthDate>"
                       "<PatID>DISC-1</PatID><Sex>F</Sex><Study><Modality>CT</Modality>"
                       "<StudyDate>20200101</StudyDate><StudyTime>120000</StudyTime>";
    text.reserve(text.size() + static_cast<size_t>(files) * 80);
    for (int f = 0; f < files; ++f) {
        const fs::path source = work() / ("image-" + std::to_string(int(shape)) + "-" + std::to_string(size) + "-" +
                                          std::to_string(f / LinksPerCopy) + ".dcm");
        std::error_code ec;
        if (f % LinksPerCopy == 0)
            fs::copy_file(image(), source, fs::copy_options::overwrite_existing, ec);
        const std::string file = "IM" + std::to_string(f);
        if (!ec)
            fs::create_hard_link(source, media / "Archive" / file, ec);
        if (ec)
            return fs::path();
        if (shape == Shape::Series || f == 0)
            text += (f == 0 ? "" : "</Files></Series>") + std::string("<Series><SeriesNr>") +
                    std::to_string(f + 1) + "</SeriesNr><Files>" + file;
        else
            text += ";" + file;
    }
    if (shape == Shape::Repeated)
        for (int f = files; f < size; ++f)
            text += ";IM" + std::to_string(f % files);
    text += "</Files></Series></Study></Patient></Catalogue>";
    std::ofstream(media / "Catalogue.xml", std::ios::binary) << text;
    return MakeViewerFolder(path / "VIEWER") ? path : fs::path();
}

void BM_DiscImport(benchmark::State& state, Shape shape)
{
    if (!benchsupport::CanStartProgram(state, fs::exists(benchsupport::ProgramPath()) && !image().empty(),
                                       "the program or the image is missing"))
        return;
    const int size = static_cast<int>(state.range(0));
    const fs::path made = disc(shape, size);
    if (made.empty()) {
        state.SkipWithError("the disc could not be made");
        return;
    }
    const benchsupport::ImportFigures figures = benchsupport::WatchImportStarts(
        state,
        [&] {
            return benchsupport::StartedProgram(work() / "start", "",
                                                made / "VIEWER" / benchsupport::ProgramPath().filename());
        },
        {.importBegins = ImportBeginsLine,
         .waitSeconds = WaitSeconds,
         .settleSeconds = SettleSeconds,
         .memoryBound = MemoryBound});
    figures.Report(state, "first_image_s");
}

BENCHMARK_CAPTURE(BM_DiscImport, files, Shape::Files)
    ->Arg(10000)->Arg(200000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiscImport, series, Shape::Series)
    ->Arg(1000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiscImport, name, Shape::Name)
    ->Arg(16)->Arg(320)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiscImport, repeated, Shape::Repeated)
    ->Arg(200000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
