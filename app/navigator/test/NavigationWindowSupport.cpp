/*
 * Builds the navigation window fixture and compares grabbed or painted pictures with what the skin
 * or a reference drawing should give. The fixture puts a window over the base fixture's form,
 * fills its trees with handmade records and sends the window's archive lookups to a fake server
 * with an in-memory table. Row tests paint an item twice, with and without its post-draw handler,
 * then redraw the expected texts on the plain picture and compare. The picture checks return an
 * AssertionResult that names the first differing pixel, so a test can print where the drawing went
 * wrong.
 */
#include "DevodirTestSupport.h"
#include "NavigationWindowSupport.h"

#include "NavigationRowPainter.h"
#include "QVEnvironment.h"
#include "StudyTreeGlobals.h"

#include <QBuffer>
#include <QFontMetrics>

#include <cstring>
#include <filesystem>

namespace navtest {

::testing::AssertionResult ShowsTreeBackground(const QImage& shot, const QWidget* window, TElTree* tree,
                                               QPoint inViewport)
{
    const QImage& picture = tree->BackgroundPicture;
    // This guards the pixel reads below. A tree without a picture has an empty rectangle, so it
    // fails here, reported as 0 x 0.
    if (!picture.rect().contains(inViewport))
        return ::testing::AssertionFailure() << "the tree's background picture of " << picture.width() << " x "
                                             << picture.height() << " leaves (" << inViewport.x() << ", "
                                             << inViewport.y() << ") out";
    // The background picture is read in viewport coordinates, the screenshot in window
    // coordinates. The mapping needs the window to be an ancestor of the viewport.
    const QPoint inShot = tree->viewport()->mapTo(window, inViewport);
    // The mask drops the alpha byte, so 0xFF102030 and 0x00102030 count as the same colour.
    const QRgb shown = shot.pixel(inShot) & 0xFFFFFFu;
    const QRgb expected = picture.pixel(inViewport) & 0xFFFFFFu;
    if (shown != expected)
        return ::testing::AssertionFailure() << "at (" << inShot.x() << ", " << inShot.y() << ") the window shows "
                                             << std::hex << shown << " instead of " << expected;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsCaptionButtons(const QImage& shot)
{
    // The close cross's centre lies 61 pixels into the strip, which ends 15
    // pixels before the window's right edge.
    const QImage& strip = SkinPictures().CaptionGlyphs;
    if (strip.isNull())
        return ::testing::AssertionFailure() << "no window button strip in the skin";
    const QPoint inStrip(61, 8);
    // With a screenshot 1000 pixels wide and a strip of 80, the strip starts at 905 and the
    // cross's centre is at x = 966, y = 8.
    const QPoint inShot(shot.width() - 15 - strip.width() + inStrip.x(), inStrip.y());
    const QRgb shown = shot.pixel(inShot) & 0xFFFFFFu;
    const QRgb expected = strip.pixel(inStrip) & 0xFFFFFFu;
    if (shown != expected)
        return ::testing::AssertionFailure() << "at (" << inShot.x() << ", " << inShot.y() << ") the caption shows "
                                             << std::hex << shown << " instead of the cross's " << expected;
    return ::testing::AssertionSuccess();
}

FakeServer::FakeServer()
{
    // Both connections are members of this object and must not be deleted through the server.
    server.controlConnection = devodirtest::unowned(control);
    server.dataConnection = devodirtest::unowned(data);
    server.name = "DATA2";
    server.reconnect = false;
}

FakeServer::~FakeServer()
{
    // The table owns its blocks: getFile returns a handle and leaves it in the map. Marker values
    // are not allocated memory, so they are skipped.
    for (auto& [id, block] : data.answers)
        if (!IsGlobalMarker(block))
            GlobalFree(block);
}

void FakeServer::Put(const TQVString& id, const std::string& bytes)
{
    // A moveable block has no usable address until it is locked. The copy goes by size, so zero
    // bytes inside the file survive.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    data.answers[id] = block;
}

std::string BmpBytes(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes.toStdString();
}

::testing::AssertionResult LinesMatch(const QImage& actual, const QImage& background, const std::vector<Line>& lines)
{
    // The lines are drawn on a deep copy, so the caller's background stays unchanged and can serve
    // several comparisons.
    QImage expected = background.copy();
    std::vector<QRect> boxes;
    {
        // The inner block ends the painter before the finished picture is read.
        NavigationRowPainter painter(expected);
        painter.SetTextColor(Qt::white);
        for (const Line& line : lines) {
            const QFont font = painter.MakeFont(line.points, line.weight);
            painter.SetFont(font);
            const QFontMetrics metrics(font);
            const int width = metrics.horizontalAdvance(QString::fromStdString(line.text));
            // For a right-aligned line x is the right edge: x = 200 and a text 50 wide give left =
            // 150, and the box below then covers columns 148 to 201.
            const int left = line.rightAligned ? line.x - width : line.x;
            if (line.rightAligned)
                painter.TextOutRight(line.x, line.y, line.text);
            else
                painter.TextOut(line.x, line.y, line.text);
            boxes.emplace_back(left - 2, line.y, width + 4, metrics.height());
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // Clipping keeps the reads inside the actual picture; the background must be at least as
        // large. Pixels outside the boxes are not compared, so other drawing in the row does not
        // disturb the result.
        const QRect box = boxes[i].intersected(actual.rect());
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (actual.pixel(x, y) != expected.pixel(x, y))
                    return ::testing::AssertionFailure()
                           << "line \"" << lines[i].text << "\" at (" << lines[i].x << ", " << lines[i].y
                           << ") differs at (" << x << ", " << y << ")";
    }
    return ::testing::AssertionSuccess();
}

// The Keep members have already set the row metrics and fonts when this body runs, so the window
// is built with them. They nest over the base fixture's settings: NaviRowHeight goes from 67 to 68
// here, and back to 67 before SavedSettings restores the value from before the test.
NavigationWindowTest::NavigationWindowTest()
{
    savedTexts = std::move(TextTable);
    TextTable = std::make_unique<QVLanguage>("Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    window = std::make_unique<TNavigationForm>(nullptr);
    NavigationForm = window.get();
    // Whatever server is asked for, the answer is the fake archive.
    window->GetIODServerCall = [this](const TQVString&, const TQVString&) { return &archive.server; };
    window->MonitorLayoutBitmapCall = [](TElTreeItem*) { return std::unique_ptr<QImage>(); };
    window->ElTree1->resize(600, 400);
    window->ElTree4->resize(600, 400);
}

// The window goes first, while the text table, the archive its callback points to and the base
// fixture's form still exist.
NavigationWindowTest::~NavigationWindowTest()
{
    window.reset();
    TextTable = std::move(savedTexts);
}

TElTreeItem* NavigationWindowTest::Add(TElTreeItem* parent, char kind, TElTree* in, const std::vector<Tag>& row)
{
    TElTree* target = in != nullptr ? in : window->ElTree1;
    TElTreeItem* item = target->Items().AddChild(parent, kind == 'P' ? TQVString("DOE^JOHN") : BlankItemCaption);
    auto* data = new TItemData(Row(row).release());
    data->SetPatient(kind == 'P');
    data->SetStudy(kind == 'S');
    data->SetSeries(kind == 's');
    data->SetReport(kind == 'r');
    item->Data = data;
    // Series and report rows get the fixed height NaviRowHeight, 68 in these tests. Study rows
    // take NaviSeriesRowHeight, 41, despite its name, and patient rows keep the height the tree
    // gives them.
    if (kind == 's' || kind == 'r') {
        item->AddStyle();
        item->SetOwnerHeight(false);
        item->SetHeight(NaviRowHeight);
    } else if (kind == 'S') {
        item->SetOwnerHeight(false);
        item->SetHeight(NaviSeriesRowHeight);
    }
    // Opening the parent after the child is in place keeps the new row out of a closed branch.
    if (parent != nullptr)
        parent->Expand(false);
    return item;
}

QImage NavigationWindowTest::Paint(TElTreeItem* item)
{
    return item->Tree()->PaintRow(item, false);
}

QImage NavigationWindowTest::Background(TElTreeItem* item)
{
    TElTree* tree = item->Tree();
    // The handler is taken out for one painting and put back after it. The explicit null is needed
    // because a moved-from function object is not guaranteed to be empty.
    auto handler = std::move(tree->OnItemPostDraw);
    tree->OnItemPostDraw = nullptr;
    QImage plain = tree->PaintRow(item, false);
    tree->OnItemPostDraw = std::move(handler);
    return plain;
}

} // namespace navtest
