#include "SkinPictures.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "SkinCalls.h"

#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::array<const char*, SkinPictureCount> SkinFileNames = {
    "aurorabig.bmp",      "aurorabig.bmp",    "puzzle.bmp",         "KV.bmp",
    "Home.bmp",           "main_menu_left.bmp", "main_menu_middle.bmp", "main_menu_right.bmp",
    "main_menu_def.bmp",  "main_menu_over.bmp", "main_menu_sel.bmp",  "main_menu_bottom.bmp",
    "menu_ot_c.bmp",      "menu_ct_c.bmp",    "menu_ot_m_im.bmp",   "menu_ct_m_im.bmp",
    "menu_ot_m_nt.bmp",   "back_def.bmp",     "back_over.bmp",      "back_click.bmp",
    "grip_bottom.bmp",    "grip_leftright.bmp", "HintInfo.bmp"};

SkinPictureSet ProcessSkin;
bool ProcessSkinLoaded = false;
TQVString ConfiguredSkinFolder;

std::array<QImage*, SkinPictureCount> SkinTargets(SkinPictureSet& s)
{
    return {&s.Aurora,       &s.AuroraSheet, &s.Puzzle,   &s.KV,          &s.Home,
            &s.MenuLeft,     &s.MenuMiddle,  &s.MenuRight, &s.MenuDef,    &s.MenuOver,
            &s.MenuSel,      &s.MenuBottom,  &s.CaptionGlyphs, &s.CaptionGlyphsPinned, &s.BandGlyphs,
            &s.BandGlyphsPinned, &s.CornerGlyphs, &s.BackDef, &s.BackOver, &s.BackClick,
            &s.GripBottom,   &s.GripLeftRight, &s.HintInfo};
}

// The two logos may be missing; every other file is expected.
bool SkinFileOptional(const char* name)
{
    return std::strcmp(name, "KV.bmp") == 0 || std::strcmp(name, "Home.bmp") == 0;
}

// The index of the first file of the same name (the background is named
// twice); i itself for a file named once.
std::size_t FirstOfSkinFile(std::size_t i)
{
    for (std::size_t j = 0; j < i; ++j) {
        if (std::strcmp(SkinFileNames[j], SkinFileNames[i]) == 0)
            return j;
    }
    return i;
}

// Reads the file of index i into target and prepares it for the blends;
// false, with target left empty, when it does not load. Touches nothing
// but target: the workers reading ahead call it for different pictures.
bool ReadSkinPicture(QImage& target, const TQVString& folder, std::size_t i)
{
    QImage picture;
    const TQVString path = folder + SkinFileNames[i];
    if (!picture.load(QString::fromStdString(path), "BMP")) {
        target = QImage();
        return false;
    }
    SetSkinBitmapAlpha(picture);
    target = std::move(picture);
    return true;
}

// Completes a set whose files were read: a file named twice (the background
// and the sheet) is read once, and the second picture shares the first
// one's pixels until either changes; every file that did not load is told
// in the log in the files' order. A missing picture leaves its place empty:
// the base colour shows where it would have been drawn, and the form is
// built.
void FinishSkinPictures(SkinPictureSet& set, const TQVString& folder, const std::array<bool, SkinPictureCount>& loaded)
{
    const std::array<QImage*, SkinPictureCount> targets = SkinTargets(set);
    for (std::size_t i = 0; i < SkinPictureCount; ++i) {
        const std::size_t first = FirstOfSkinFile(i);
        if (first != i) {
            *targets[i] = *targets[first];
            continue;
        }
        if (!loaded[i] && !SkinFileOptional(SkinFileNames[i]))
            QV_LOG(QV_LOG_ERROR, "Cannot load skin picture " << folder + SkinFileNames[i]);
    }
}

// The set read on worker threads from the start of the process on, until
// the first SkinPictures() takes it (or the process ends: the workers are
// joined then).
struct SkinPicturesAhead
{
    TQVString Folder;
    SkinPictureSet Set;
    std::array<bool, SkinPictureCount> Loaded{};
    // Ready once the background is read: its worker goes on preparing it.
    std::future<void> BackgroundRead;
    // Last: joined before the set goes.
    std::vector<std::jthread> Workers;
};

// The preparation of the background read ahead: made by the worker that
// read it, from a copy of its own that shares the pixels, so that the set
// may be taken meanwhile; joined by TakePreparedSkinBackground or at the end
// of the process.
struct SkinBackgroundAhead
{
    std::function<QImage(const QImage&)> Prepare;
    QImage Source;
    QImage Prepared;
    // Last: joined before the pictures go.
    std::jthread Worker;
};

std::unique_ptr<SkinPicturesAhead> PendingSkin;
std::unique_ptr<SkinBackgroundAhead> PendingBackground;
// The key of the process's background when it was taken from the pictures
// read ahead: the prepared picture is given only for that very picture.
qint64 PreparedBackgroundSource = 0;

} // namespace

const std::array<const char*, SkinPictureCount>& SkinPictureFiles()
{
    return SkinFileNames;
}

void LoadSkinPictures(SkinPictureSet& set, const TQVString& folder)
{
    const std::array<QImage*, SkinPictureCount> targets = SkinTargets(set);
    std::array<bool, SkinPictureCount> loaded{};
    for (std::size_t i = 0; i < SkinPictureCount; ++i) {
        if (FirstOfSkinFile(i) == i)
            loaded[i] = ReadSkinPicture(*targets[i], folder, i);
    }
    FinishSkinPictures(set, folder, loaded);
}

void ReadSkinPicturesAhead(std::function<QImage(const QImage&)> prepareBackground)
{
    if (ProcessSkinLoaded || PendingSkin)
        return;
    auto ahead = std::make_unique<SkinPicturesAhead>();
    ahead->Folder = SkinFolder();
    auto background = std::make_unique<SkinBackgroundAhead>();
    background->Prepare = std::move(prepareBackground);
    SkinPicturesAhead* read = ahead.get();
    SkinBackgroundAhead* prepare = background.get();
    std::promise<void> backgroundRead;
    ahead->BackgroundRead = backgroundRead.get_future();
    // Without threads the first SkinPictures() reads the set in place.
    try {
        // The background is by far the largest file: one worker reads it while
        // the other reads the rest. Each writes only its own pictures.
        background->Worker = std::jthread([read, prepare, done = std::move(backgroundRead)]() mutable {
            read->Loaded[0] = ReadSkinPicture(read->Set.Aurora, read->Folder, 0);
            if (read->Loaded[0] && prepare->Prepare)
                prepare->Source = read->Set.Aurora;
            // From here the set is the taker's: nothing of it is touched again.
            done.set_value();
            if (!prepare->Source.isNull())
                prepare->Prepared = prepare->Prepare(prepare->Source);
            prepare->Source = QImage();
        });
        ahead->Workers.emplace_back([read] {
            const std::array<QImage*, SkinPictureCount> targets = SkinTargets(read->Set);
            for (std::size_t i = 1; i < SkinPictureCount; ++i) {
                if (FirstOfSkinFile(i) == i)
                    read->Loaded[i] = ReadSkinPicture(*targets[i], read->Folder, i);
            }
        });
    } catch (const std::system_error&) {
        return;
    }
    PendingSkin = std::move(ahead);
    PendingBackground = std::move(background);
}

SkinPictureSet& SkinPictures()
{
    if (!ProcessSkinLoaded) {
        ProcessSkinLoaded = true;
        const std::unique_ptr<SkinPicturesAhead> ahead = std::move(PendingSkin);
        if (ahead) {
            ahead->BackgroundRead.wait();
            ahead->Workers.clear();
        }
        // The pictures read ahead are taken when they come from the folder
        // asked for now; otherwise they are read here as they always were.
        if (ahead && ahead->Folder == SkinFolder()) {
            ProcessSkin = std::move(ahead->Set);
            FinishSkinPictures(ProcessSkin, ahead->Folder, ahead->Loaded);
            PreparedBackgroundSource = ProcessSkin.Aurora.cacheKey();
        } else {
            LoadSkinPictures(ProcessSkin, SkinFolder());
        }
    }
    return ProcessSkin;
}

QImage TakePreparedSkinBackground(const QImage& source)
{
    const std::unique_ptr<SkinBackgroundAhead> background = std::move(PendingBackground);
    if (!background)
        return QImage();
    background->Worker.join();
    QImage prepared = std::move(background->Prepared);
    // The key changes with every change of the picture's pixels.
    if (source.isNull() || source.cacheKey() != PreparedBackgroundSource)
        return QImage();
    return prepared;
}

bool SkinPicturesLoaded()
{
    return ProcessSkinLoaded;
}

TQVString SkinFolder()
{
    if (!ConfiguredSkinFolder.empty())
        return ConfiguredSkinFolder;
    TQVString folder = GetExeDir();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "skin/";
}

void SetSkinFolder(const TQVString& folder)
{
    ConfiguredSkinFolder = folder;
    if (!ConfiguredSkinFolder.empty() && ConfiguredSkinFolder.back() != '/')
        ConfiguredSkinFolder += '/';
}

TQVString SkinFilePath(const TQVString& name)
{
    return SkinFolder() + name;
}
