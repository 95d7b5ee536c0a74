#pragma once
// The program's own skin pictures (the build's skin folder beside the
// program) while a screenshot fixture lives, so that a grabbed window shows
// what the program shows; the pictures the process had come back afterwards.
// Test programs of other folders include it by its path.

#include "QVEnvironment.h"
#include "SkinPictures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace uitest {

class ProgramSkin
{
public:
    ProgramSkin() : m_saved(SkinPictures())
    {
        // The test programs lie in the build's "app" folder, the program and
        // its skin in "bin".
        const std::filesystem::path folder = std::filesystem::path(GetExeDir()) / ".." / "bin" / "skin";
        EXPECT_TRUE(std::filesystem::exists(folder / "aurorabig.bmp")) << "no skin pictures in " << folder;
        LoadSkinPictures(SkinPictures(), folder.string() + "/");
        // Without them the caption buttons would show as bare cells.
        EXPECT_FALSE(SkinPictures().CaptionGlyphs.isNull()) << "skin pictures not read from " << folder;
        EXPECT_FALSE(SkinPictures().Aurora.isNull()) << "skin pictures not read from " << folder;
    }
    ~ProgramSkin() { SkinPictures() = m_saved; }
    ProgramSkin(const ProgramSkin&) = delete;
    ProgramSkin& operator=(const ProgramSkin&) = delete;

private:
    SkinPictureSet m_saved;
};

} // namespace uitest
