// The pages of the print window: adding, building as a grid or from a
// template, paper orientation, freeing, and remembering the series shown.

#include "TImagePrinter.h"

#include "ImageStoreRecords.h"
#include "LayoutPrintCalls.h"
#include "LayoutTemplate.h"
#include "PrintControllerCalls.h"
#include "PrintPageParts.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TPanel.h"
#include "TzComboBox.h"
#include "ViewerControllerCalls.h"

#include <QEvent>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr int32_t EmptySlot = 999;
constexpr int32_t LogoThickness = 10;

// The viewer windows on a paper, in creation order.
std::vector<TFORM_MAIN*> PaperViewports(const QWidget* paper)
{
    std::vector<TFORM_MAIN*> viewports;
    for (QObject* child : paper->children()) {
        if (auto* viewport = dynamic_cast<TFORM_MAIN*>(child))
            viewports.push_back(viewport);
    }
    return viewports;
}

void ProcessPrintMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

TPanel* MakePagePanel(QWidget* parent, const char* name, const QColor& colour)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->SetColor(colour);
    panel->SetCaption(TQVString());
    return panel;
}

bool SeriesLoaded(int32_t slot)
{
    return slot != EmptySlot && PrintingSeriesLoaded(slot);
}

TQVString PageCaption(int32_t number)
{
    return "  " + GetUiText(764) + " " + std::to_string(number) + "  ";
}

// The paper bounds are made for a back of this side; the paper grows and
// shrinks in whole hundredths of them, never below a quarter.
constexpr int32_t DesignBackSide = 700;
constexpr int32_t ScaleSteps = 100;
constexpr int32_t SmallestScaleStep = 25;

// The paper's bounds of that orientation on a back of that size: the
// design's bounds scaled by the back's shorter side, the design's square at
// the back's top, in the middle across. A back of the design's size, or the
// pixel or two more the window's frames leave it, gives them unchanged.
QRect PaperBoundsOnBack(const QSize& back, bool portrait)
{
    const int32_t* rect = portrait ? PortraitPaperRect : LandscapePaperRect;
    const int32_t steps =
        std::max(SmallestScaleStep, std::min(back.width(), back.height()) * ScaleSteps / DesignBackSide);
    const double scale = static_cast<double>(steps) / ScaleSteps;
    const long side = std::lround(DesignBackSide * scale);
    const long left = std::max(0L, (back.width() - side) / 2);
    const auto at = [scale](int32_t design) { return std::lround(design * scale); };
    return QRect(QPoint(static_cast<int32_t>(left + at(rect[0])), static_cast<int32_t>(at(rect[1]))),
                 QPoint(static_cast<int32_t>(left + at(rect[0] + rect[2]) - 1),
                        static_cast<int32_t>(at(rect[1] + rect[3]) - 1)));
}

// Where each control on a paper stands as a share of the paper, kept with
// the place and paper size it was taken from: a control not moved since
// keeps its share, so that growing and shrinking the paper again and again
// adds no rounding drift; one placed anew takes its share from its place.
constexpr const char* ShareProperty = "paperShare";
constexpr const char* PlaceProperty = "paperPlace";
constexpr const char* PaperSizeProperty = "paperSize";

QRectF ShareOnPaper(const QWidget& control, const QSize& paper)
{
    const QRect place = control.geometry();
    if (control.property(PlaceProperty).toRect() == place && control.property(PaperSizeProperty).toSize() == paper)
        return control.property(ShareProperty).toRectF();
    return QRectF(place.x() / static_cast<double>(paper.width()), place.y() / static_cast<double>(paper.height()),
                  place.width() / static_cast<double>(paper.width()),
                  place.height() / static_cast<double>(paper.height()));
}

// The controls on the paper keep their shares of it at its new size; the
// edges are rounded, not the sizes, so that neighbours still meet.
void ScalePaperControls(TPanel& paper, const QSize& from)
{
    const QSize to = paper.size();
    for (QObject* child : paper.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control == nullptr || control->isWindow())
            continue;
        const QRectF share = ShareOnPaper(*control, from);
        const auto x = [&to](double part) { return static_cast<int32_t>(std::lround(part * to.width())); };
        const auto y = [&to](double part) { return static_cast<int32_t>(std::lround(part * to.height())); };
        const QRect place(QPoint(x(share.left()), y(share.top())),
                          QPoint(x(share.right()) - 1, y(share.bottom()) - 1));
        // A viewer takes its bounds again whenever it is shown (a page
        // chosen again): they are its new place.
        if (auto* viewer = dynamic_cast<TFORM_MAIN*>(control)) {
            viewer->BoundsLeft = place.x();
            viewer->BoundsTop = place.y();
            viewer->BoundsWidth = place.width();
            viewer->BoundsHeight = place.height();
        }
        control->setGeometry(place);
        control->setProperty(ShareProperty, share);
        control->setProperty(PlaceProperty, place);
        control->setProperty(PaperSizeProperty, to);
    }
}

// Keeps a page's paper as large as its back allows: the print window grown
// or shrunk (maximised, restored, dragged) grows or shrinks the paper with
// everything on it, so the preview fills the room the window gives.
class PaperFitter final : public QObject
{
public:
    PaperFitter(TPanel& back, std::function<void(TPanel& paper)> fitted)
        : QObject(&back), m_back(&back), m_fitted(std::move(fitted))
    {
        back.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_back && event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        TPanel* paper = DirectChild<TPanel>(m_back, "VP_Back");
        if (paper == nullptr || paper->width() <= 0 || paper->height() <= 0)
            return;
        const QSize from = paper->size();
        const QRect bounds = PaperBoundsOnBack(m_back->size(), paper->height() > paper->width());
        if (bounds == paper->geometry())
            return;
        paper->setGeometry(bounds);
        ScalePaperControls(*paper, from);
        if (m_fitted)
            m_fitted(*paper);
    }

    // As a widget: the filter still sees the back's last events while it is
    // destroyed, when it is no longer a TPanel.
    QPointer<QWidget> m_back;
    std::function<void(TPanel& paper)> m_fitted;
};

} // namespace

bool TImagePrinter::IsTemplateLayout()
{
    return TemplateLayout;
}

int32_t TImagePrinter::PageCount()
{
    return ElPageControl1->PageCount();
}

std::optional<std::vector<TFORM_MAIN*>> TImagePrinter::PagePrintViewports(int32_t page)
{
    const TPanel* paper = PaperOfPage(ElPageControl1->Pages(page));
    if (paper == nullptr)
        return std::nullopt;
    return PaperViewports(paper);
}

int32_t TImagePrinter::ActivePageIndex()
{
    return ElPageControl1->ActivePageIndex();
}

void TImagePrinter::SetActivePageIndex(int32_t page)
{
    if (TElTabSheet* sheet = ElPageControl1->Pages(page))
        ElPageControl1->SetActivePage(sheet);
    ProcessPrintMessages();
}

std::vector<TFORM_MAIN*> PrintFormPageViewers(bool activePageOnly)
{
    if (ImagePrinter == nullptr)
        return {};
    if (activePageOnly) {
        if (!ImagePrinter->isVisible())
            return {};
        return ImagePrinter->PagePrintViewports(ImagePrinter->ActivePageIndex()).value_or(std::vector<TFORM_MAIN*>{});
    }
    std::vector<TFORM_MAIN*> viewers;
    for (int32_t page = 0; page < ImagePrinter->PageCount(); ++page) {
        if (auto viewports = ImagePrinter->PagePrintViewports(page))
            viewers.insert(viewers.end(), viewports->begin(), viewports->end());
    }
    return viewers;
}

TPanel* TImagePrinter::currentPaper()
{
    return PaperOfPage(ElPageControl1->ActivePage());
}

void TImagePrinter::addBlankPage()
{
    QV_LOG(QV_LOG_TRACE, "addBlankPage");
    TElTabSheet* sheet = ElPageControl1->AddPage(TQVString());
    if (sheet == nullptr)
        return;
    sheet->SetCaption(PageCaption(sheet->PageIndex() + 1));
    ElPageControl1->SetActivePage(sheet);

    TPanel* back = MakePagePanel(sheet, "PAPER_BACK", QColor(128, 128, 128));
    back->SetBevelInner(bvRaised);
    back->SetBevelOuter(bvLowered);
    back->setGeometry(0, -1, 700, 700);
    auto* whole = new QVBoxLayout(sheet);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(back);
    // The logo's text is painted again for its new size.
    new PaperFitter(*back, [this](TPanel& paper) {
        if (TPanel* logo = DirectChild<TPanel>(&paper, "Logo"))
            paintTextToLogo(DirectChild<TImage>(logo, "Image"), false);
    });
    TPanel* paper = MakePagePanel(back, "VP_Back", Qt::black);
    paper->show();
    if (PrintLogo) {
        TPanel* logo = MakePagePanel(paper, "Logo", QColor(5, 5, 5));
        logo->setGeometry(100, 100, logo->width(), logo->height());
        auto* image = new TImage(logo);
        image->setObjectName(QStringLiteral("Image"));
        auto* fill = new QVBoxLayout(logo);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(image);
        image->SetPicture(QImage(std::max(1, logo->width()), std::max(1, logo->height()), QImage::Format_RGB32));
    }
    back->show();
}

void TImagePrinter::addTemplatePage()
{
    addBlankPage();
    CreateTemplate(zcComboBox2->ItemIndex());
}

void TImagePrinter::addSymPage()
{
    addBlankPage();
    CreateSymVPs(zcComboBox3->ItemIndex());
}

void TImagePrinter::placeLogoStrip(TPanel* paper, int32_t& width, int32_t& height)
{
    if (!PrintLogo)
        return;
    TPanel* logo = DirectChild<TPanel>(paper, "Logo");
    if (logo == nullptr)
        return;
    const bool tall = height >= width;
    // Along the short side: bottom of a tall paper, right of a wide one;
    // along the long side the other way round.
    const bool bottom = PrintLogoShortSide ? tall : !tall;
    if (bottom) {
        logo->setGeometry(3, height - LogoThickness + 3, width - 3, LogoThickness);
        height -= LogoThickness;
    } else {
        logo->setGeometry(width - LogoThickness + 3, 3, LogoThickness, height - 3);
        width -= LogoThickness;
    }
    logo->lower();
    logo->show();
    paintTextToLogo(DirectChild<TImage>(logo, "Image"), false);
}

void TImagePrinter::CreateTemplate(int32_t index)
{
    QV_LOG(QV_LOG_TRACE, "CreateTemplate (index:" << index);
    const LayoutTemplateTable* templates = PrintingLayoutTemplates();
    if (index < 0 || index >= LayoutTemplateTable::MaxTemplates || ElPageControl1->ActivePage() == nullptr ||
        templates == nullptr)
        return;
    TPanel* paper = currentPaper();
    if (paper == nullptr)
        return;
    BuildingTemplate = true;
    const LayoutTemplate& layout = templates->Templates[index];
    SetPaperOrientation(layout.Alignment == 1 ? 1 : 2);
    paper->hide();
    int32_t width = paper->width() - 2;
    int32_t height = paper->height() - 2;
    placeLogoStrip(paper, width, height);
    for (int32_t n = 1; n < LayoutTemplate::MaxViewports; ++n) {
        const LayoutTemplateVP& vp = layout.Viewports[n];
        if (vp.Left == 0 && vp.Top == 0 && vp.Right == 0 && vp.Bottom == 0)
            break;
        const auto scaled = [](int32_t extent, float fraction) {
            return static_cast<int32_t>(std::trunc(static_cast<double>(extent) * fraction));
        };
        const int32_t left = static_cast<int32_t>(std::trunc(static_cast<double>(width) * vp.Left + 2));
        const int32_t top = static_cast<int32_t>(std::trunc(static_cast<double>(height) * vp.Top + 2));
        const int32_t w = scaled(width, vp.Right) - scaled(width, vp.Left);
        const int32_t h = scaled(height, vp.Bottom) - scaled(height, vp.Top);
        auto* viewport = new TFORM_MAIN(paper, NewViewerContext(), left, top, w, h, vp.WindowNumber, 1);
        viewport->hide();
        viewport->KeyPreview = false;
        viewport->SetCaption("Viewport " + std::to_string(n));
        viewport->MonitorIndex = 0;
        viewport->SeriesSlot = EmptySlot;
        viewport->UpdateScrollRange();
        viewport->RepaintTiles(0, true);
        ProcessPrintMessages();
        viewport->show();
        viewport->OrientationLabelsOn = vp.ShowOrientation != 0;
        viewport->ScoutInsetShown = vp.ShowScout != 0;
        viewport->OverlayTextOn = vp.ShowText != 0;
        viewport->ScaleOn = vp.ShowScale != 0;
        viewport->PaletteBarOn = vp.ShowPalette != 0;
        viewport->SwitchButtonsOn = false;
        viewport->ThumbnailFonts = true;
        viewport->PrintPageLayout = true;
        viewport->TileLayoutCode = vp.Orientation;
        viewport->LayoutTiles(vp.Orientation);
        viewport->UpdateScrollRange();
    }
    paper->show();
    paper->hide();
    paper->show();
    BuildingTemplate = false;
    ProcessPrintMessages();
}

void TImagePrinter::getSymVPOrientation(int32_t& rows, int32_t& columns)
{
    QV_LOG(QV_LOG_TRACE, "getSymVPOrientation");
    const TQVString text = zcComboBox3->Text();
    if (text.substr(0, 12) != "Orientierung" || text.size() < 14)
        return;
    const TQVString layout = text.substr(14, 5);
    for (const TQVString& entry : PrintGridLayouts()) {
        if (entry == layout) {
            columns = entry[0] - '0';
            rows = entry[4] - '0';
            return;
        }
    }
}

void TImagePrinter::CreateSymVPs(int32_t index)
{
    QV_LOG(QV_LOG_TRACE, "CreateSymVPs (index:" << index);
    int32_t rows = 1;
    int32_t columns = 1;
    if (ElPageControl1->ActivePage() == nullptr)
        return;
    getSymVPOrientation(rows, columns);
    TPanel* paper = currentPaper();
    if (paper == nullptr)
        return;
    SetPaperOrientation(rbVorPor->isChecked() ? 1 : 2);
    int32_t width = paper->width() - 4;
    int32_t height = paper->height() - 4;
    paper->hide();
    placeLogoStrip(paper, width, height);
    const int32_t cellWidth = width / columns;
    const int32_t cellHeight = height / rows;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            // The numbers repeat (0 x j, i x 0); nothing keys on them.
            auto* viewport = new TFORM_MAIN(paper, NewViewerContext(), cellWidth * j + 2, cellHeight * i + 2,
                                            cellWidth, cellHeight, 10001 + i * j, 1);
            viewport->KeyPreview = false;
            viewport->SetCaption("Viewport " + std::to_string(j));
            viewport->MonitorIndex = 0;
            viewport->SeriesSlot = EmptySlot;
            viewport->OrientationLabelsOn = true;
            viewport->OverlayTextOn = true;
            viewport->ScaleOn = true;
            viewport->ScoutInsetShown = PrintScoutOnSeries;
            viewport->PaletteBarOn = false;
            viewport->SwitchButtonsOn = false;
            viewport->ThumbnailFonts = true;
            viewport->PrintPageLayout = true;
            viewport->show();
        }
    }
    paper->show();
    paper->hide();
    paper->show();
    ProcessPrintMessages();
}

void TImagePrinter::SetPaperOrientation(uint8_t kind)
{
    QV_LOG(QV_LOG_TRACE, "SetPaperOrientation");
    TPanel* paper = currentPaper();
    if (paper == nullptr)
        return;
    // The design's bounds, scaled to the room the page has now.
    if ((kind == 1 || kind == 2) && paper->parentWidget() != nullptr)
        paper->setGeometry(PaperBoundsOnBack(paper->parentWidget()->size(), kind == 1));
}

void TImagePrinter::deleteVPs(bool release)
{
    QV_LOG(QV_LOG_TRACE, "deleteVPs");
    TPanel* paper = currentPaper();
    if (paper == nullptr)
        return;
    paper->hide();
    std::vector<TFORM_MAIN*> viewports = PaperViewports(paper);
    for (auto it = viewports.rbegin(); it != viewports.rend(); ++it) {
        TFORM_MAIN* viewport = *it;
        if (release && SeriesLoaded(viewport->SeriesSlot)) {
            PrintingReleaseSeries(viewport->SeriesSlot);
            PrintingReleaseSeries(viewport->SeriesSlot + COMPANION_SLOT_OFFSET);
        }
        delete viewport;
    }
}

void TImagePrinter::numberPages()
{
    for (int32_t i = 0; i < ElPageControl1->PageCount(); ++i)
        ElPageControl1->Pages(i)->SetCaption(PageCaption(i + 1));
}

void TImagePrinter::deletePage(bool release)
{
    QV_LOG(QV_LOG_TRACE, "deletePage");
    TElTabSheet* sheet = ElPageControl1->ActivePage();
    if (sheet == nullptr)
        return;
    deleteVPs(release);
    const int32_t k = sheet->PageIndex();
    if (k > 0) {
        TElTabSheet* next = ElPageControl1->Pages(k + 1);
        ElPageControl1->SetActivePage(next != nullptr ? next : ElPageControl1->Pages(k - 1));
    }
    ElPageControl1->DeletePage(sheet);
    numberPages();
}

void TImagePrinter::deleteAllPages(bool release)
{
    for (int32_t i = ElPageControl1->PageCount() - 1; i >= 0; --i) {
        ElPageControl1->SetActivePage(ElPageControl1->Pages(i));
        deletePage(release);
    }
}

bool TImagePrinter::checkIfImagesAreLoaded()
{
    QV_LOG(QV_LOG_TRACE, "checkIfImagesAreLoaded");
    for (int32_t page = 0; page < PageCount(); ++page) {
        const auto viewports = PagePrintViewports(page);
        if (!viewports)
            continue;
        for (const TFORM_MAIN* viewport : *viewports) {
            if (viewport->SeriesSlot != EmptySlot)
                return true;
        }
    }
    return false;
}

void TImagePrinter::SaveLoadedSeries(int32_t* list, int32_t size)
{
    QV_LOG(QV_LOG_TRACE, "SaveLoadedSeries");
    size = std::min(size, LoadedSeriesSize);
    for (int32_t page = 0; page < PageCount(); ++page) {
        const auto viewports = PagePrintViewports(page);
        if (!viewports)
            continue;
        for (const TFORM_MAIN* viewport : *viewports) {
            if (!SeriesLoaded(viewport->SeriesSlot))
                continue;
            int32_t free = 0;
            while (free < size && list[free] != -1)
                ++free;
            if (free < size)
                list[free] = viewport->SeriesSlot;
        }
    }
}

void TImagePrinter::RestoreLoadedSeries(const int32_t* list, int32_t size)
{
    QV_LOG(QV_LOG_TRACE, "RestoreLoadedSeries");
    size = std::min(size, LoadedSeriesSize);
    for (int32_t i = 0; i < size && list[i] != -1; ++i)
        InsertLoadedSeries(list[i]);
}

void TImagePrinter::InsertLoadedSeries(int32_t series)
{
    QV_LOG(QV_LOG_TRACE, "InsertLoadedSeries (serie:" << series);
    // One new page brings at least one empty print viewport; a page builder
    // that fails to make any must not make this run for ever.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        for (int32_t page = 0; page < PageCount(); ++page) {
            const auto viewports = PagePrintViewports(page);
            if (!viewports)
                continue;
            for (TFORM_MAIN* viewport : *viewports) {
                if (viewport->SeriesSlot != EmptySlot)
                    continue;
                viewport->SeriesSlot = series;
                viewport->UpdateScrollRange();
                viewport->RepaintTiles(0, true);
                return;
            }
        }
        addSymPage();
    }
    QV_LOG(QV_LOG_ERROR, "InsertLoadedSeries: no print viewport for series " << series);
}
