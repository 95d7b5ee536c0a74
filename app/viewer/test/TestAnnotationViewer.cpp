// The annotations reach the window they draw in only through the viewer
// interface: a stand-in window that implements it (and is no viewer window)
// gets the same drawing, its printer state decides the shadow copies, and an
// object that implements nothing gets no drawing at all.

#include "DrawingTestSupport.h"

#include "AnnotationTextBox.h"
#include "AnnotationViewer.h"
#include "TImage.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

using drawingtest::DrawingFixture;
using drawingtest::Grey;

// Red differs from both the grey canvas and the shadow colour 0 passed in drawFor().
constexpr COLORREF StandInRed = RGB(255, 0, 0);

// Answers as the viewer window it stands for, except for the printer state.
class StandInViewer : public QObject, public IAnnotationViewer
{
public:
    explicit StandInViewer(IAnnotationViewer& window) : m_window(window) {}

    bool printer = false;

    QObject* AnnotationViewerObject() override { return this; }
    TDataMan* AnnotationStore() const override { return m_window.AnnotationStore(); }
    bool AnnotationViewerShown() const override { return m_window.AnnotationViewerShown(); }
    int32_t AnnotatedSeries() const override { return m_window.AnnotatedSeries(); }
    int32_t AnnotatedImage() const override { return m_window.AnnotatedImage(); }
    TImage* FirstAnnotatedTile() const override { return m_window.FirstAnnotatedTile(); }
    int32_t FirstTileImage() override { return m_window.FirstTileImage(); }
    TImage* AnnotationBackground() const override { return m_window.AnnotationBackground(); }
    // Answers from its own flag, so a test can switch to printer output while the window behind it
    // stays in its screen state.
    bool DrawsForPrinter() const override { return printer; }
    bool TextOverlayShown() const override { return m_window.TextOverlayShown(); }
    void TextOverlayFont(HDC dc, int32_t series, int32_t image, TQVString& face, int32_t& height) override
    {
        m_window.TextOverlayFont(dc, series, image, face, height);
    }
    int32_t AnnotationTextWidth(const TQVString& text, HFONT font) override
    {
        return m_window.AnnotationTextWidth(text, font);
    }
    int32_t AnnotationTextHeight(const TQVString& text, HFONT font) override
    {
        return m_window.AnnotationTextHeight(text, font);
    }
    int32_t AnnotationFontLineHeight(const TQVString& text) override
    {
        return m_window.AnnotationFontLineHeight(text);
    }
    TileTurnSlots AnnotatedTurnSlots(int32_t series, int32_t image) override
    {
        return m_window.AnnotatedTurnSlots(series, image);
    }
    void RedrawTextOverlay(HDC, int32_t, int32_t, int32_t, int32_t) override {}
    bool MeasureRegionDensity(int32_t series, int32_t image, int32_t frame, DensityRequest& request) override
    {
        return m_window.MeasureRegionDensity(series, image, frame, request);
    }
    void RepaintAnnotatedTiles() override {}

private:
    IAnnotationViewer& m_window;
};

// Each test passes different targets to the same drawFor() and compares the images, so a
// difference can only come from the target or its state.
class ViewerInterface : public DrawingFixture
{
protected:
    // A line and a text label drawn for the viewer argument.
    QImage drawFor(QObject* target)
    {
        // Starts every drawing on a fresh canvas. The result is returned by value and stays valid
        // when the next call restarts.
        restart();
        DrawLineAnnotation(&line, target, dc.get(), 20, 30, 170, 120, StandInRed, 0, false);
        DrawAnnotationTextBox(&line, target, dc.get(), 40, 150, 0, 0, StandInRed, 0, "Niere links", false, false);
        return drawn();
    }

    QVAnnotationPointList line{AnnotationLine};
    // The viewer is dereferenced while the fixture is being constructed, so the base class must
    // have created it in its constructor; SetUp() would be too late.
    StandInViewer standIn{*viewer};
};

TEST_F(ViewerInterface, AWindowThatOnlyImplementsTheInterfaceGetsTheViewerWindowsDrawing)
{
    const QImage ofWindow = drawFor(viewer.get());
    // Guards the comparison below, which two empty canvases would also pass.
    ASSERT_NE(ofWindow, canvas(200, 200, Grey));
    EXPECT_EQ(drawFor(&standIn), ofWindow);
    EXPECT_EQ(AsAnnotationViewer(&standIn), &standIn);
    // The interface is a base class whose address can differ from that of the object, so the
    // comparison is made between interface pointers.
    EXPECT_EQ(AsAnnotationViewer(viewer.get()), static_cast<IAnnotationViewer*>(viewer.get()));
}

TEST_F(ViewerInterface, AnObjectThatImplementsNothingGetsNoDrawing)
{
    QObject plain;
    EXPECT_EQ(AsAnnotationViewer(&plain), nullptr);
    EXPECT_EQ(AsAnnotationViewer(nullptr), nullptr);
    // Drawing for an unsuitable target has to be a quiet no-op: the line and the label are both
    // attempted and the canvas stays plain grey.
    EXPECT_EQ(drawFor(&plain), canvas(200, 200, Grey));
    EXPECT_EQ(drawFor(nullptr), canvas(200, 200, Grey));
}

TEST_F(ViewerInterface, ThePrinterStateOfTheWindowDecidesTheShadowCopies)
{
    // The count is 8 on screen and 16 for the printer, and suppression brings it to 0 on screen.
    // The real window's state does not change, so the answer must come from the interface passed
    // in.
    EXPECT_EQ(AnnotationShadowCopies(standIn, false), 8);
    EXPECT_EQ(AnnotationShadowCopies(standIn, true), 0);
    standIn.printer = true;
    EXPECT_EQ(AnnotationShadowCopies(standIn, false), 16);
    const QImage printed = drawFor(&standIn);
    standIn.printer = false;
    // Draws again with the flag reset, so the two images differ in the printer state alone.
    EXPECT_NE(printed, drawFor(&standIn));
}

} // namespace
