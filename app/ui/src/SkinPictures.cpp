#include "SkinPictures.h"

#include "QVEnvironment.h"
#include "QVLog.h"
#include "SkinCalls.h"

#include <algorithm>
#include <cstring>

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

} // namespace

const std::array<const char*, SkinPictureCount>& SkinPictureFiles()
{
    return SkinFileNames;
}

void LoadSkinPictures(SkinPictureSet& set, const TQVString& folder)
{
    const std::array<QImage*, SkinPictureCount> targets = SkinTargets(set);
    for (std::size_t i = 0; i < SkinPictureCount; ++i) {
        // A file named twice (the background and the sheet) is read once:
        // the second picture shares the first one's pixels until either changes.
        const auto* same = std::find_if(SkinFileNames.begin(), SkinFileNames.begin() + static_cast<std::ptrdiff_t>(i),
                                        [i](const char* name) { return std::strcmp(name, SkinFileNames[i]) == 0; });
        if (same != SkinFileNames.begin() + static_cast<std::ptrdiff_t>(i)) {
            *targets[i] = *targets[static_cast<std::size_t>(same - SkinFileNames.begin())];
            continue;
        }
        QImage picture;
        const TQVString path = folder + SkinFileNames[i];
        if (!picture.load(QString::fromStdString(path), "BMP")) {
            // A missing picture leaves its place empty: the base colour shows
            // where it would have been drawn, and the form is built.
            if (!SkinFileOptional(SkinFileNames[i]))
                QV_LOG(QV_LOG_ERROR, "Cannot load skin picture " << path);
            *targets[i] = QImage();
            continue;
        }
        SetSkinBitmapAlpha(picture);
        *targets[i] = std::move(picture);
    }
}

SkinPictureSet& SkinPictures()
{
    if (!ProcessSkinLoaded) {
        ProcessSkinLoaded = true;
        LoadSkinPictures(ProcessSkin, SkinFolder());
    }
    return ProcessSkin;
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
