// The ZAZ form of the viewer windows: an empty hidden borderless tool window
// that the tool-window bookkeeping knows while it lives.

#include "ViewerTestSupport.h"

#include "DevodirTestSupport.h"
#include "TIOD.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ZazForm, IsAnEmptyHiddenBorderlessToolWindow)
{
    viewertest::application();
    devodirtest::LogCapture log;
    {
        TIOD form(nullptr);
        ZAZ = &form;
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_NE(form.Handle(), nullptr);
        EXPECT_TRUE(form.findChildren<QWidget*>().isEmpty());
    }
    EXPECT_EQ(ZAZ, nullptr);
    EXPECT_EQ(log.count("is not built yet"), 0u);
}

} // namespace
