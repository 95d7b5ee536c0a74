// The skin folder of this test program and its first skinned form.

#include "SkinTestSupport.h"

#include "LayoutMetrics.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "TForm.h"
#include "TVistaOptik.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace skintest {

namespace {

FirstLoad Seen;

// A small picture of its own for every file but the background.
QImage SmallPicture(const std::string& name)
{
    QImage picture(name.rfind("menu_", 0) == 0 ? 83 : 41, 16, QImage::Format_RGB32);
    picture.fill(QColor(255, 255, 0));
    // A square of a colour of the file's own, so that pictures tell apart.
    int sum = 0;
    for (const char c : name)
        sum += static_cast<unsigned char>(c);
    const QRgb colour = qRgb(100 + sum % 100, 120 + sum % 37 * 3, 140 + sum % 11 * 10);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            picture.setPixel(x, y, colour);
    return picture;
}

class SkinEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        application();
        DefaultFontSize = 14;
        CaptionFontSizeDiff = 1;
        TreeBigFontSizeDiff = 0;
        TreeSmallFontSizeDiff = -2;
        ComputeLayoutMetrics();

        m_folder = std::make_unique<devodirtest::TempFolder>("devodir-skin");
        const std::string skin = m_folder->path() + "/skin";
        QDir().mkpath(QString::fromStdString(skin));
        QImage black(1280, 1024, QImage::Format_RGB32);
        black.fill(Qt::black);
        black.save(QString::fromStdString(skin + "/aurorabig.bmp"), "BMP");
        for (const char* name : SkinPictureFiles()) {
            const std::string file(name);
            if (file == "aurorabig.bmp" || file == "grip_leftright.bmp")
                continue;
            SmallPicture(file).save(QString::fromStdString(skin + "/" + file), "BMP");
        }
        SetSkinFolder(skin);
        Seen.Folder = skin;

        {
            devodirtest::LogCapture log(QV_LOG_WARN);
            TForm form;
            form.resize(300, 200);
            new TVistaOptik(&form, 390, false, false, false, false, false, 0, 0);
            Seen.FormBuilt = true;
            Seen.Log = log.text();
        }
        // Nothing is read again: later forms find the pictures loaded.
        std::filesystem::remove_all(skin);
    }

    void TearDown() override { m_folder.reset(); }

private:
    std::unique_ptr<devodirtest::TempFolder> m_folder;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

} // namespace

const FirstLoad& firstLoad()
{
    return Seen;
}

} // namespace skintest
