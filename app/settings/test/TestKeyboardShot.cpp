// The assignment form on an X server (Xvfb) with the program's skin: its
// first keyboard panel and its first mouse panel, side by side, kept as
// screenshots/keyboard-form.png in the build folder for review; without
// xvfb-run the test fails, naming it.

#include "KeyboardTestSupport.h"

#include "../../skin/test/ProgramSkinSupport.h"
#include "SettingsGlobals.h"
#include "TElTree.h"
#include "WindowsOnScreen.h"

#include <QLabel>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <filesystem>

namespace {

constexpr const char* KeyboardShotVariable = "DEVODIR_KEYBOARD_FORM_SHOT";
const QColor KeyboardHotKeyColour(75, 147, 167);

class KeyboardShotChild : public keyboardtest::KeyboardStage
{
};

TEST_F(KeyboardShotChild, DISABLED_FirstKeyboardAndMousePanels)
{
    const char* out = std::getenv(KeyboardShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of KeyboardShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    uitest::ProgramSkin skin;
    // The program's default font size (the skin gives it to the form).
    const int32_t savedFontSize = DefaultFontSize;
    DefaultFontSize = 14;
    // The form made again with the program's skin pictures.
    Keyboard = nullptr;
    keyboard = std::make_unique<TKeyboard>(nullptr);
    Keyboard = keyboard.get();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    for (QLabel* label : keyboard->findChildren<QLabel*>())
        ASSERT_NE(label->text(), "???") << "no numbered texts: set DEVODIR_TEST_DATA";
    keyboard->move(0, 0);
    keyboard->Show();
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    const QSize size = keyboard->size();
    const QImage first = screen->grabWindow(0).toImage().copy(QRect(QPoint(0, 0), size));
    keyboard->ElTree2->SetSelected(keyboard->ElTree2->Items().Item(0));
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    const QImage second = screen->grabWindow(0).toImage().copy(QRect(QPoint(0, 0), size));
    QImage both(size.width() * 2, size.height(), QImage::Format_RGB32);
    QPainter painter(&both);
    painter.drawImage(0, 0, first);
    painter.drawImage(size.width(), 0, second);
    painter.end();
    keyboard->Hide();
    DefaultFontSize = savedFontSize;
    ASSERT_TRUE(both.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(KeyboardShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path folder = program.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path shot = folder / "keyboard-form.png";
    std::filesystem::remove(shot);
    devodirtest::TempFolder work("devodir-shot");
    const std::string log = work.file("xvfb.log");
    const std::string command = "QT_QPA_PLATFORM=xcb " + std::string(KeyboardShotVariable) + "='" + shot.string() +
                                "' xvfb-run -a -s '-screen 0 1280x1024x24' '" + program.string() +
                                "' --gtest_filter=KeyboardShotChild.* " + devodirtest::kRunChildCases + " > '" + log +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << devodirtest::readFile(log);
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(shot.string()))) << shot;
    // Two forms side by side; a form grows as wide as its category trees
    // need, and its panels move right by as much.
    const int formWidth = picture.width() / 2;
    ASSERT_GE(formWidth, 726);
    ASSERT_EQ(picture.size(), QSize(2 * formWidth, 584));
    const int panelLeft = 159 + formWidth - 726;
    // CFG_1: the hot key of the first row in the themed colour, its key text
    // (white) at the right end, not the left.
    const auto white = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(picture.pixel(x, y)) > 200 ? 1 : 0;
        return count;
    };
    const QPoint firstHotKey(panelLeft + 360, 34 + 19);
    EXPECT_EQ(picture.pixelColor(firstHotKey + QPoint(3, 3)), KeyboardHotKeyColour);
    EXPECT_GT(white(QRect(firstHotKey + QPoint(100, 3), QSize(64, 15))), 10);
    EXPECT_EQ(white(QRect(firstHotKey + QPoint(3, 3), QSize(60, 15))), 0);
    // Its label is drawn.
    EXPECT_GT(white(QRect(panelLeft + 27, 34 + 19, 120, 21)), 10);
    // CFG_M_1: the first box's row label and a box with "Drag & Drop".
    EXPECT_GT(white(QRect(formWidth + panelLeft + 24, 34 + 24, 120, 16)), 10);
}

} // namespace
