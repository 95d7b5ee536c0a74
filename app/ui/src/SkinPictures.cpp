#include "SkinPictures.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "SkinCalls.h"

#include <cstring>
#include <memory>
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
    std::function<QImage(const QImage&)> PrepareBackground;
    QImage PreparedBackground;
    std::vector<std::jthread> Workers;
};

std::unique_ptr<SkinPicturesAhead> PendingSkin;

// The background prepared ahead and the key of the picture it was made from.
QImage PreparedBackground;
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
    ahead->PrepareBackground = std::move(prepareBackground);
    SkinPicturesAhead* read = ahead.get();
    // The background is by far the largest file: one worker reads it while
    // the other reads the rest. Each writes only its own pictures.
    ahead->Workers.emplace_back([read] {
        read->Loaded[0] = ReadSkinPicture(read->Set.Aurora, read->Folder, 0);
        if (read->Loaded[0] && read->PrepareBackground)
            read->PreparedBackground = read->PrepareBackground(read->Set.Aurora);
    });
    ahead->Workers.emplace_back([read] {
        const std::array<QImage*, SkinPictureCount> targets = SkinTargets(read->Set);
        for (std::size_t i = 1; i < SkinPictureCount; ++i) {
            if (FirstOfSkinFile(i) == i)
                read->Loaded[i] = ReadSkinPicture(*targets[i], read->Folder, i);
        }
    });
    PendingSkin = std::move(ahead);
}

SkinPictureSet& SkinPictures()
{
    if (!ProcessSkinLoaded) {
        ProcessSkinLoaded = true;
        const std::unique_ptr<SkinPicturesAhead> ahead = std::move(PendingSkin);
        if (ahead)
            ahead->Workers.clear();
        // The pictures read ahead are taken when they come from the folder
        // asked for now; otherwise they are read here as they always were.
        if (ahead && ahead->Folder == SkinFolder()) {
            ProcessSkin = std::move(ahead->Set);
            FinishSkinPictures(ProcessSkin, ahead->Folder, ahead->Loaded);
            PreparedBackground = std::move(ahead->PreparedBackground);
            PreparedBackgroundSource = ProcessSkin.Aurora.cacheKey();
        } else {
            LoadSkinPictures(ProcessSkin, SkinFolder());
        }
    }
    return ProcessSkin;
}

QImage TakePreparedSkinBackground(const QImage& source)
{
    QImage prepared = std::move(PreparedBackground);
    PreparedBackground = QImage();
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
