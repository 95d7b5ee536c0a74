/*
 * Hands tests the list of corpus files, building the corpus folder first when its manifest is
 * absent or its saved script differs from the current one. Files takes the lock, decides whether
 * to call make, and then reads the manifest into entries. The build goes into a sibling folder
 * that is renamed at the end, so the final path does not show a half-made corpus.
 */
#include "TestCorpus.h"

#include "DemoStudy.h"
#include "DevodirTestSupport.h"

#include <sys/file.h>

#include <filesystem>
#include <sstream>

namespace testcorpus {

namespace {

// Holds an exclusive lock on a file for its lifetime.
class FileLock
{
public:
    // flock waits until another holder lets go. O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile, which could otherwise hold the lock open after this object is gone.
    explicit FileLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The demo study's second file, an axial slice with its marker.
constexpr int32_t kDemoFile = 2;

// Makes the corpus in `folder` (a fresh one beside it first, moved into
// place when whole); false with the reason.
bool make(const std::filesystem::path& folder, const std::string& script, std::string& error)
{
    std::error_code ignored;
    // The old folder has to go first, since the rename below cannot replace a directory that has
    // content.
    std::filesystem::remove_all(folder, ignored);
    const std::filesystem::path fresh = folder.string() + ".new";
    std::filesystem::remove_all(fresh, ignored);
    std::filesystem::create_directories(fresh);
    const std::string demo = (fresh / "demo-slice.dcm").string();
    if (!ctstudy::WriteCtSliceFile(demo, ctstudy::DemoSlice(kDemoFile), error))
        return false;
    const std::string log = (fresh / "make.log").string();
    if (devodirtest::SpawnAndWait({"bash", script, fresh.string(), demo}, devodirtest::EnvironmentReplacing({}, {}),
                                  log) != 0) {
        error = "make-test-corpus failed: " + devodirtest::readFile(log);
        return false;
    }
    // The slice was only input for the script.
    std::filesystem::remove(demo, ignored);
    // Files compares this copy with the current script to notice a change, so it is written only
    // after the script succeeded.
    devodirtest::writeFile((fresh / "script").string(), devodirtest::readFile(script));
    std::filesystem::rename(fresh, folder);
    return true;
}

} // namespace

std::vector<CorpusFile> Files(std::string& error)
{
    const std::filesystem::path folder = DEVODIR_TEST_CORPUS_FOLDER;
    const std::string script = DEVODIR_TEST_CORPUS_SCRIPT;
    std::filesystem::create_directories(folder.parent_path());
    {
        FileLock lock(folder.string() + ".lock");
        if (!lock.held()) {
            error = "cannot lock " + folder.string() + ".lock";
            return {};
        }
        // Checked while holding the lock, so a process that waited finds the finished corpus and
        // does not build it again.
        const bool current = std::filesystem::exists(folder / "manifest") &&
                             devodirtest::readFile((folder / "script").string()) == devodirtest::readFile(script);
        if (!current && !make(folder, script, error))
            return {};
    }
    std::vector<CorpusFile> files;
    std::istringstream manifest(devodirtest::readFile((folder / "manifest").string()));
    for (std::string line; std::getline(manifest, line);) {
        // A line holds two paths relative to the folder, parted by a tab: the file, whose path
        // also serves as its name, and its reference. Lines without a tab are skipped.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        files.push_back({line.substr(0, tab), (folder / line.substr(0, tab)).string(),
                         (folder / line.substr(tab + 1)).string()});
    }
    if (files.empty())
        error = "the corpus in " + folder.string() + " lists no file";
    return files;
}

} // namespace testcorpus
