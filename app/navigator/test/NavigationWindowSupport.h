#pragma once
// What the navigation window's tests share: the window over a controller
// form, the row metrics and font settings of the tests, the text table of
// the program folder, study-tree items made by hand, a fake archive server
// and the comparison of drawn texts with a reference drawing.

#include "NavigatorTestSupport.h"
#include "../../skin/test/ProgramSkinSupport.h"

#include "GlobalMemory.h"
#include "LayoutMetrics.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "StartupGlobals.h"
#include "QVIODServer.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNavigationForm.h"

#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace navtest {

// A value put back at the end of the scope.
template <class T>
class Keep
{
public:
    explicit Keep(T& value) : m_ref(value), m_old(value) {}
    Keep(T& value, T now) : m_ref(value), m_old(value) { m_ref = now; }
    ~Keep() { m_ref = m_old; }
    Keep(const Keep&) = delete;
    Keep& operator=(const Keep&) = delete;

private:
    T& m_ref;
    T m_old;
};

// The program's own skin pictures while it lives; a screenshot fixture names
// it before the window it makes.
using ProgramSkin = uitest::ProgramSkin;

// Whether the grabbed window shows the tree's skin background at a point of
// the tree's viewport where no row is drawn.
::testing::AssertionResult ShowsTreeBackground(const QImage& shot, const QWidget* window, TElTree* tree,
                                               QPoint inViewport);
// Whether the grabbed window's caption shows the skin's window button strip
// (the close button's cross) at the right end.
::testing::AssertionResult ShowsCaptionButtons(const QImage& shot);

// A server whose connections answer from a table of blocks (null: not here).
struct FakeServer
{
    struct Control : QVControlConnection
    {
        bool isConnected() override { return true; }
        void addFile(const TQVString& id) override { added.push_back(id); }
        std::vector<TQVString> added;
    };
    struct Data : QVDataConnection
    {
        bool isConnected() override { return true; }
        HGLOBAL getFile(const TQVString& id, bool) override
        {
            asked.push_back(id);
            const auto it = answers.find(id);
            return it == answers.end() ? nullptr : it->second;
        }
        std::map<TQVString, HGLOBAL> answers;
        std::vector<TQVString> asked;
    };
    FakeServer();
    ~FakeServer();
    // The bytes as the file of that id.
    void Put(const TQVString& id, const std::string& bytes);
    Control control;
    Data data;
    QVIODServer server;
};

// A BMP file of a picture filled with the colour.
std::string BmpBytes(int width, int height, QColor colour);

struct Line
{
    int x;
    int y;
    std::string text;
    int points;
    int weight;
    bool rightAligned = false;
};

// Draws the lines on the background as the row drawing does and compares
// the lines' boxes with the actual picture; a failure names the first line
// that differs.
::testing::AssertionResult LinesMatch(const QImage& actual, const QImage& background, const std::vector<Line>& lines);

class NavigationWindowTest : public StudyTreeTest
{
protected:
    NavigationWindowTest();
    ~NavigationWindowTest() override;

    // An item with a new record under the parent (null: top level) of the
    // window's patient tree (or `tree`); the record's kind is set by `kind`
    // ('P', 'S', 's' series, 'r' report).
    TElTreeItem* Add(TElTreeItem* parent, char kind, TElTree* in = nullptr, const std::vector<Tag>& row = {});
    TItemData* Data(TElTreeItem* item) const { return static_cast<TItemData*>(item->Data); }
    // The row as the tree paints it, and its background alone.
    QImage Paint(TElTreeItem* item);
    QImage Background(TElTreeItem* item);

    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TNavigationForm> window;
    FakeServer archive;
    Keep<int32_t> k1{NaviRowHeight, 68};
    Keep<int32_t> k2{NaviIconHeight, 66};
    Keep<int32_t> k3{NaviIconWidth, 66};
    Keep<int32_t> k4{NaviIconMargin, 7};
    Keep<int32_t> k5{NaviSeriesRowHeight, 41};
    Keep<int32_t> k6{DefaultFontSize, 14};
    Keep<int32_t> k7{TreeSmallFontSizeDiff, -2};
    Keep<int32_t> k8{TreeBigFontSizeDiff, 0};
    Keep<TQVString> k9{GlobalFontName, TQVString("Liberation Sans")};
    Keep<int32_t> k10{FontQuality, 3};
    Keep<bool> k11{ShowLoadPosition, true};
    Keep<bool> k12{ShowAlreadyLoadedSeries, true};
    Keep<bool> k13{ShowAlreadyLoadedStudy, true};
    Keep<bool> k14{ShowUsedHanging, true};
    Keep<bool> k15{DiscMode, false};
    Keep<bool> k16{ShowListTab, true};
    Keep<bool> k17{ShowDownloadsTab, true};
    Keep<int32_t> k18{LoadPositionWidth, 0};
    Keep<bool> k19{ItemOpening, false};
};

} // namespace navtest
