// The navigation window: its controls, its construction, its window
// procedure and its small handlers.

#include "TNavigationForm.h"

#include "EscapeAction.h"
#include "ExternalProgramStart.h"
#include "GlyphResources.h"
#include "NavigationPending.h"
#include "QVIODServer.h"
#include "QVIconImporter.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SkinCalls.h"
#include "StartupGlobals.h"
#include "StudyTreeGlobals.h"
#include "StudyTreeInternal.h"
#include "StudyTreeOrdering.h"
#include "TElGraphicButton.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TImage.h"
#include "TImageList.h"
#include "TItemData.h"
#include "TFORM_MAIN.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TPopupMenu.h"
#include "TzComboBox.h"
#include "TzGauge.h"
#include "ViewerControllerCalls.h"
#include "ViewerWindowGrid.h"
#include "WindowMoveLoop.h"
#include "ToolFormWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QHBoxLayout>
#include <QVBoxLayout>

TNavigationForm* NavigationForm = nullptr;

TElTree* NavigatorPatientTree()
{
    return NavigationForm != nullptr ? NavigationForm->ElTree1 : nullptr;
}

namespace {

const QColor SkinHighlight(SkinHighlightRed, SkinHighlightGreen, SkinHighlightBlue);

// A layout that lets the children fill the parent from top to bottom; a
// hidden child takes no place, as an aligned control does.
QVBoxLayout* FillLayout(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

TElGraphicButton* HiddenGlyph(QWidget* parent, const char* name, const char* picture, int size)
{
    auto* button = new TElGraphicButton(parent);
    button->setObjectName(name);
    button->resize(size, size);
    // Decoded when other code first takes the picture from its carrier.
    button->SetGlyphLater([picture] { return LoadNamedPicture(picture); });
    button->hide();
    return button;
}

TElGraphicButton* StepButton(QWidget* parent, const char* name, const char* picture, int x, const char* hint)
{
    auto* button = new TElGraphicButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, 4, 26, 26);
    button->SetGlyph(LoadNamedPicture(picture));
    button->SetHint(hint);
    return button;
}

} // namespace

TNavigationForm::TNavigationForm(QWidget*) : TForm(nullptr)
{
    // 1. The controls of the window.
    buildControls();

    // 2.-3. The skin (borderless, with its resize borders) and the theming
    // of trees and panels.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    Skin = SkinToolForm(this, {ElTree1, ElTree2, ElTree3, ElTree4}, {LeftTop, LeftClient, LeftClient2, Panel1});
    // Esc closes the window as its close button does, pinned or not.
    SetEscapeAction(this, [this] { Hide(); });

    // 4. Dragging items out of the study trees is the drag start of the
    // study trees (set with the other study-tree handlers in setupStudyTree).

    // 5. The highlight colour of the gauge and the buttons.
    GAU_COMPL->SetColor(SkinHighlight);
    for (TElGraphicButton* button : {btnFirstPatient, btnPreviousPatient, btnNextPatient, btnLastPatient, btnShowList})
        button->SetColor(SkinHighlight);

    // 6. The caption of owner-drawn study and series items.
    BlankItemCaption = TQVString(122, ' ');

    // 7. The worklist choice goes to the controller form.
    WorklistChangeCall = [] {
        if (NavigationCalls.WorklistChange)
            NavigationCalls.WorklistChange();
    };
    zcWPList->OnChange = [this] {
        if (WorklistChangeCall)
            WorklistChangeCall();
    };
    CurrentListItem = nullptr;

    // 8. Tab captions.
    _Page1->SetCaption(GetUiText(511));
    _Page2->SetCaption(GetUiText(512));
    _Page3->SetCaption(GetUiText(2));

    // 9.-10. Tab images of the height of a typical caption.
    const TQVString sample = "Secondary Capture senden";
    const int32_t sampleWidth = GetTextWidth(sample, font());
    const int32_t sampleHeight = GetTextHeight(sample, font());
    buildTabImages(sampleHeight);

    // 11.-12. The side bar and its trees.
    SideBar = CreateNavigationSideBar(this, Skin, sampleWidth);

    // 13. Optional pages.
    _Page2->SetTabVisible(ShowListTab);
    _Page3->SetTabVisible(ShowDownloadsTab);

    // 14. Header captions.
    ElTree2->SetHeaderSectionText(0, GetUiText(630));
    ElTree2->SetHeaderSectionText(1, GetUiText(631));
    ElTree3->SetHeaderSectionText(0, GetUiText(630));
    ElTree3->SetHeaderSectionText(1, GetUiText(86));

    // 15. The downloads page's record.
    makeDownloadsRecord();

    // 16.-17. Without the database the downloads page is the working page and
    // favourites and printers come from local files.
    if (!UseDatabase) {
        _Page1->SetTabVisible(false);
        _Page3->SetTabVisible(true);
        ElPageControl1->SetActivePage(_Page3);
        ReadLocalFavourites(*this);
        ReadLocalDicomPrinters();
    }

    RunBandHandlerCall = [](TNEWTOPFORM_R* band, MenuBandHandler handler) {
        if (NavigationCalls.Bands.RunHandler)
            NavigationCalls.Bands.RunHandler(band, handler);
    };
    SelectActiveViewportCall = [] {
        if (ViewerWindowGrid* grid = ControllerViewerGrid())
            grid->SelectViewport(grid->GetActiveViewport(), nullptr, true, true);
    };
    ExpandExternalCallParams = [](const std::vector<std::string>& arguments) {
        return NavigationCalls.ExpandExternalCallParams ? NavigationCalls.ExpandExternalCallParams(arguments)
                                                        : arguments;
    };
    StartDetachedCall = StartExternalProgram;
    PopupMenu1->OnPopup = [this](TPopupMenu* sender) { PopupMenu1Popup(sender); };

    LoadFromWorklistCall = [](TElTreeItem* entry) {
        if (NavigationCalls.LoadFromWorklist)
            NavigationCalls.LoadFromWorklist(entry);
    };
    // Users are not known yet: the caption names none.
    CurrentUserCall = [] { return NavigationCalls.CurrentUserName ? NavigationCalls.CurrentUserName() : TQVString(); };
    LeftButtonDownCall = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
    MoveLoopCall = [](QWidget* window, QPoint start) { RunWindowMoveLoop(window, start); };
    ImageLoadCall = [](TElTreeItem* item, TFORM_MAIN* viewer, bool flag) {
        if (NavigationCalls.ImageLoad)
            NavigationCalls.ImageLoad(item, viewer, flag);
    };
    GetIODServerCall = [](const TQVString& kind, const TQVString& name) { return GetIODServer(kind, name); };
    MonitorLayoutBitmapCall = [](TElTreeItem* item) -> std::unique_ptr<QImage> {
        return NavigationCalls.MonitorLayoutBitmap ? NavigationCalls.MonitorLayoutBitmap(item) : nullptr;
    };

    m_handle = RegisterToolFormWindow(this, "TNavigationForm", [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    });
}

TNavigationForm::~TNavigationForm()
{
    // The window procedure reaches this object's members.
    ForgetToolFormWindow(this);
    // Drive and folder pages go with their records while the handlers their
    // trees call still find this object whole.
    for (int32_t i = ElPageControl1->PageCount() - 1; i >= 0; --i) {
        TElTabSheet* page = ElPageControl1->Pages(i);
        if (page != _Page1 && page != _Page2 && page != _Page3 && PageRecord(page) != nullptr) {
            PageRecord(page)->Busy = 0;
            RemoveMediaPage(page);
        }
    }
    // The trees go with the widgets; their deletion handlers still reach
    // this object's retries, so the trees go first.
    m_tearingDown = true;
    for (TElTree* tree : {ElTree1, ElTree2, ElTree3, ElTree4})
        delete tree;
    ElTree1 = ElTree2 = ElTree3 = ElTree4 = nullptr;
    m_retries.clear();
    if (_Page3 != nullptr) {
        delete reinterpret_cast<TOpticalDriveData*>(_Page3->Tag);
        _Page3->Tag = 0;
    }
    if (NavigationForm == this)
        NavigationForm = nullptr;
}

void TNavigationForm::buildControls()
{
    SetCaption("Default");
    resize(859, 637);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    QFont windowFont("DejaVu Sans");
    windowFont.setPixelSize(11);
    setFont(windowFont);
    OnShow = [this] { FormShow(this); };

    borderRight = new TImage(this);
    borderLeft = new TImage(this);
    borderBottom = new TImage(this);
    // The skin finds the bottom image by its name.
    borderRight->SetName("borderRight");
    borderLeft->SetName("borderLeft");
    borderBottom->SetName("borderBottom");
    for (TImage* border : {borderRight, borderLeft, borderBottom})
        border->hide();

    LeftSideBack = new TPanel(this);
    LeftSideBack->setObjectName("LeftSideBack");
    // The side bar joins this row at the right edge when it is made.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(LeftSideBack, 1);

    ElPageControl1 = new TElPageControl(LeftSideBack);
    ElPageControl1->MinTabWidth = 300;
    ElPageControl1->MinTabHeight = 10;
    ElPageControl1->ActiveTabColor = SkinHighlight;
    ElPageControl1->Color = SkinHighlight;
    ElPageControl1->InactiveTabColor = QColor(64, 124, 142);
    ElPageControl1->TabBorderColor = Qt::white;
    LeftTop = new TPanel(LeftSideBack);
    LeftTop->setFixedHeight(36);
    LeftTop->hide();
    QVBoxLayout* back = FillLayout(LeftSideBack);
    back->addWidget(ElPageControl1, 1);
    back->addWidget(LeftTop);

    GAU_COMPL = new TzGauge(LeftTop);
    GAU_COMPL->setGeometry(6, 3, 257, 26);
    GAU_COMPL->SetBarColor(Qt::white);
    GAU_COMPL->OnClick = [this] { GAU_COMPLClick(GAU_COMPL); };
    btnShowList = StepButton(LeftTop, "btnShowList", "NavTabList", 551, "Liste anzeigen");
    btnShowList->hide();
    btnFirstPatient = StepButton(LeftTop, "btnFirstPatient", "NavFirst", 727, "Erster Patient");
    btnPreviousPatient = StepButton(LeftTop, "btnPreviousPatient", "NavPrevious", 756, "Vorheriger Patient");
    btnNextPatient = StepButton(LeftTop, "btnNextPatient", "NavNext", 785, "Nächster Patient");
    btnLastPatient = StepButton(LeftTop, "btnLastPatient", "NavLast", 814, "Letzter Patient");
    btnShowList->OnClick = [this] { btnShowListClick(btnShowList); };
    btnFirstPatient->OnClick = [this] { btnFirstPatientClick(btnFirstPatient); };
    btnPreviousPatient->OnClick = [this] { btnPreviousPatientClick(btnPreviousPatient); };
    btnNextPatient->OnClick = [this] { btnNextPatientClick(btnNextPatient); };
    btnLastPatient->OnClick = [this] { btnLastPatientClick(btnLastPatient); };

    okImage = HiddenGlyph(LeftTop, "okImage", "NavOk", 26);
    btnNoThumb = HiddenGlyph(LeftTop, "btnNoThumb", "NavNoThumb", 50);
    btnReport = HiddenGlyph(LeftTop, "btnReport", "NavReport", 50);
    btnNoThumbCD = HiddenGlyph(LeftTop, "btnNoThumbCD", "NavNoThumbCD", 50);
    btnEye = HiddenGlyph(LeftTop, "btnEye", "NavEye", 50);
    btnEye2 = HiddenGlyph(LeftTop, "btnEye2", "NavEye2", 50);
    btnHangOK = HiddenGlyph(LeftTop, "btnHangOK", "NavHangOK", 50);
    btnHangNOK = HiddenGlyph(LeftTop, "btnHangNOK", "NavHangNOK", 50);
    btnHangEmpty = HiddenGlyph(LeftTop, "btnHangEmpty", "NavHangEmpty", 50);
    btnFailed = HiddenGlyph(LeftTop, "btnFailed", "NavFailed", 50);
    btnSR = HiddenGlyph(LeftTop, "btnSR", "NavSR", 50);
    btnPDF = HiddenGlyph(LeftTop, "btnPDF", "NavPDF", 50);
    btnPR = HiddenGlyph(LeftTop, "btnPR", "NavPR", 50);
    tabBMPPat = HiddenGlyph(LeftTop, "tabBMPPat", "NavTabPat", 50);
    tabBMPCD = HiddenGlyph(LeftTop, "tabBMPCD", "NavTabCD", 50);
    tabBMPList = HiddenGlyph(LeftTop, "tabBMPList", "NavTabList", 50);
    tabBMPDir = HiddenGlyph(LeftTop, "tabBMPDir", "NavTabDir", 50);
    tabBMPUSB = HiddenGlyph(LeftTop, "tabBMPUSB", "NavTabUSB", 50);
    tabBMPDown = HiddenGlyph(LeftTop, "tabBMPDown", "NavTabDown", 50);

    SideBarIconList = std::make_unique<TImageList>();
    TabsIconList = std::make_unique<TImageList>();
    ElPageControl1->Images = TabsIconList.get();

    // The patient page.
    _Page1 = ElPageControl1->AddPage(" - kein Patient - ");
    _Page1->SetImageIndex(0);
    panBack = new TPanel(_Page1);
    FillLayout(_Page1)->addWidget(panBack);
    ElTree1 = new TElTree(panBack);
    ElTree1->setObjectName("ElTree1");
    FillLayout(panBack)->addWidget(ElTree1);
    setupStudyTree(ElTree1);

    // The worklist page.
    _Page2 = ElPageControl1->AddPage(" - keine Liste - ");
    _Page2->SetImageIndex(2);
    LeftClient = new TPanel(_Page2);
    LeftClient->SetColor(QColor(160, 160, 164));
    FillLayout(_Page2)->addWidget(LeftClient);
    zcWPList = new TzComboBox(LeftClient);
    zcWPList->SetDropDownCount(15);
    ElTree2 = new TElTree(LeftClient);
    ElTree2->setObjectName("ElTree2");
    ElTree2->SetShowColumns(true);
    ElTree2->SetHeaderSectionCount(2);
    ElTree2->SetItemIndent(19);
    ElTree2->setRootIsDecorated(false);
    ElTree2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ElTree2->OnItemDeletion = [this](TElTree* sender, TElTreeItem* item) { ElTree2ItemDeletion(sender, item); };
    ElTree2->OnItemPostDraw = [this](TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item) {
        ElTree2ItemPostDraw(sender, canvas, false, rect, item);
    };
    ElTree2->OnDblClick = [this](TElTree* sender) { ElTree2DblClick(sender); };
    LeftClient->installEventFilter(this);

    // The downloads page, active at design time.
    _Page3 = ElPageControl1->AddPage("Downloads");
    _Page3->SetImageIndex(5);
    LeftClient2 = new TPanel(_Page3);
    LeftClient2->SetColor(QColor(160, 160, 164));
    FillLayout(_Page3)->addWidget(LeftClient2);
    ElTree4 = new TElTree(LeftClient2);
    ElTree4->setObjectName("ElTree4");
    setupStudyTree(ElTree4);
    Panel1 = new TPanel(LeftClient2);
    Panel1->SetColor(QColor(192, 192, 192));
    Panel1->setFixedHeight(13);
    QVBoxLayout* downloads = FillLayout(LeftClient2);
    downloads->addWidget(ElTree4, 1);
    downloads->addWidget(Panel1);
    ElTree3 = new TElTree(Panel1);
    ElTree3->setObjectName("ElTree3");
    // Two sections, no header shown: the list is a strip of its rows.
    ElTree3->SetHeaderSectionCount(2);
    ElTree3->SetItemIndent(19);
    ElTree3->setRootIsDecorated(false);
    ElTree3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ElTree3->OnItemDeletion = [this](TElTree* sender, TElTreeItem* item) { ElTree2ItemDeletion(sender, item); };
    FillLayout(Panel1)->addWidget(ElTree3);
    ElPageControl1->SetActivePage(_Page3);

    ElSideBar1 = new TPanel(this);
    ElSideBar1->setGeometry(635, 30, 222, 43);
    ElSideBar1->hide();

    PopupMenu1 = std::make_unique<TPopupMenu>();
    PopupMenu1->Items().Add("Zu den Favoriten hinzufügen");
    PopupMenu1->Items().Add("Aus den Favoriten löschen");
    PopupMenu2 = std::make_unique<TPopupMenu>();
    PopupMenu2->Items().Add("Aktualisieren");
    PopupMenu2->Items().Add("Bilder halten")->ImageIndex = 1;
    TMenuItem* dicomDir = PopupMenu2->Items().Add("DICOMDIR verwenden");
    dicomDir->Break = true;
    dicomDir->Checked = true;
    PopupMenu2->Items().Add("Catalogue verwenden")->Checked = true;
    PopupMenu2->Items().Add("Content.inv verwenden")->Checked = true;
    // The page menu is built anew at every opening.
    PopupMenu2->OnPopup = [this](TPopupMenu* sender) { PopupMenu2Popup(sender); };
    ElPageControl1->OnContextPopup = [this](QWidget* sender, QPoint mousePos, bool& handled) {
        ElPageControl1ContextPopup(sender, mousePos, handled);
    };
    ElPageControl1->OnChange = [this](TElPageControl* sender) { ElPageControl1Change(sender); };
    ElTree3->OnDblClick = [this](TElTree* sender) { ElTree3DblClick(sender); };
    placeControls();
}

void TNavigationForm::setupStudyTree(TElTree* tree)
{
    tree->setFrameShape(QFrame::NoFrame);
    tree->GradientBackground = true;
    tree->GradientStartColor = QColor(28, 55, 55);
    tree->GradientEndColor = QColor(57, 113, 113);
    tree->TextColor = Qt::white;
    tree->FocusedSelectColor = Qt::black;
    tree->FocusedSelectTextColor = Qt::white;
    tree->HideSelectColor = QColor(64, 130, 130);
    tree->HideSelectTextColor = Qt::white;
    tree->HideSelection = true;
    tree->SetItemIndent(15);
    tree->PlusPicture = LoadNamedPicture("NavPlus");
    tree->MinusPicture = LoadNamedPicture("NavMinus");
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->OnItemDeletion = [this](TElTree* sender, TElTreeItem* item) { ElTree1ItemDeletion(sender, item); };
    tree->OnCompareItems = [this](TElTree* sender, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        ElTree1CompareItems(sender, a, b, result);
    };
    tree->OnSortKey = [](TElTree*, TElTreeItem* item, std::string& key) {
        return studytree::PatientSortKey(item, key);
    };
    tree->OnItemPostDraw = [this](TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item) {
        ElTree1ItemPostDraw(sender, canvas, false, rect, item);
    };
    tree->OnSortBegin = [this](TElTree* sender) { ElTree1SortBegin(sender); };
    tree->OnSortEnd = [this](TElTree* sender) { ElTree1SortEnd(sender); };
    tree->OnMouseDown = [this](TElTree* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                               int32_t y) { ElTree1MouseDown(sender, button, shift, x, y); };
    tree->OnDblClick = [this](TElTree* sender) { ElTree1DblClick(sender); };
    // Return, Enter or Space on a row opens it as a double click does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        auto* opening = new QShortcut(QKeySequence(key), tree); // owned by the tree
        opening->setContext(Qt::WidgetShortcut);
        QObject::connect(opening, &QShortcut::activated, tree, [this, tree] { ElTree1DblClick(tree); });
    }
    tree->OnOleDragStart = [this](TElTree* sender) { ElTree1OleDragStart_(sender); };
    // The skin's background is cut to the tree's size: like the drive pages'
    // trees, every study tree of the window (folder pages' too: they are made
    // at start and grow with the window) has its page skinned again when it
    // grows, else a bare band stays below the picture.
    tree->OnResize = [this](TElTree* sender) { MediaPageResize(sender); };
}

void TNavigationForm::buildTabImages(int32_t size)
{
    SideBarIconList->SetSize(size, size);
    TabsIconList->SetSize(size, size);
    for (TElGraphicButton* button : {tabBMPPat, tabBMPCD, tabBMPList, tabBMPDir, tabBMPUSB, tabBMPDown}) {
        QImage glyph = GlyphOf(button);
        if (glyph.isNull()) {
            glyph = QImage(size, size, QImage::Format_RGB32);
            glyph.fill(Qt::black);
        }
        QVIconImporter::FitBitmap(glyph, size, size);
        TabsIconList->AddMasked(glyph, glyph.pixelColor(0, 0));
    }
    ElPageControl1->Relayout();
}

void TNavigationForm::makeDownloadsRecord()
{
    auto record = std::make_unique<TOpticalDriveData>("DL");
    record->Tree = ElTree4;
    record->StatusPanel = nullptr;
    _Page3->Tag = reinterpret_cast<intptr_t>(record.release());
}

void TNavigationForm::placeControls()
{
    // The worklist page's controls keep their distances to the edges.
    const int w = LeftClient->width();
    const int h = LeftClient->height();
    zcWPList->setGeometry(6, 13, std::max(1, w - 12), zcWPList->sizeHint().height());
    ElTree2->setGeometry(6, 57, std::max(1, w - 12), std::max(1, h - 57 - 6));
}

void TNavigationForm::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    placeControls();
    FormResize(this);
}

bool TNavigationForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LeftClient && event->type() == QEvent::Resize)
        placeControls();
    return TForm::eventFilter(watched, event);
}

QImage TNavigationForm::GlyphOf(const TElGraphicButton* button)
{
    return button != nullptr ? button->Glyph() : QImage();
}

LRESULT TNavigationForm::WndProc(UINT message, WPARAM, LPARAM)
{
    // The window paints opaquely; erasing the background would only flicker.
    if (message == WM_ERASEBKGND)
        return 1;
    return 0;
}

void TNavigationForm::FormActivate(QObject*) {}

void TNavigationForm::FormShow(QObject*)
{
    // Once the rows are laid out, the window takes the width its names need.
    FitWidthToCaptionsSoon();
}

void TNavigationForm::ElSideBar1ItemChange(QObject*) {}

int32_t TNavigationForm::GetTextWidth(const TQVString& text, const QFont& font)
{
    QImage scratch(10, 10, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font);
    return painter.fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

int32_t TNavigationForm::GetTextHeight(const TQVString&, const QFont& font)
{
    QImage scratch(10, 10, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font);
    return painter.fontMetrics().height();
}

void TNavigationForm::ElTree1CompareItems(TElTree*, TElTreeItem* item1, TElTreeItem* item2, int32_t& result)
{
    studytree::CompareTreeItems(item1, result, item2);
}

void TNavigationForm::ElTree1DblClick(QObject* sender)
{
    if (ItemOpening)
        return;
    auto* tree = dynamic_cast<TElTree*>(sender);
    TElTreeItem* item = tree != nullptr ? tree->Selected() : nullptr;
    if (item == nullptr)
        return;
    ItemOpening = true;
    try {
        if (ImageLoadCall)
            ImageLoadCall(item, nullptr, true);
    } catch (...) {
        // A failed open shows nothing; the load reports its own errors.
    }
    ItemOpening = false;
}


void TNavigationForm::AttachSidePanelTree(TElTree* tree)
{
    if (tree == nullptr) {
        QV_LOG(QV_LOG_ERROR, "AttachSidePanelTree: no side panel tree");
        return;
    }
    // The side panel's tree shows the same kind of items as the patient
    // tree, so the patient tree's handlers serve it, with it as sender. Its
    // resizing belongs to the side panel.
    tree->OnItemDeletion = [this](TElTree* sender, TElTreeItem* item) { ElTree1ItemDeletion(sender, item); };
    tree->OnCompareItems = [this](TElTree* sender, TElTreeItem* a, int32_t& result, TElTreeItem* b) {
        ElTree1CompareItems(sender, a, b, result);
    };
    tree->OnSortKey = [](TElTree*, TElTreeItem* item, std::string& key) {
        return studytree::PatientSortKey(item, key);
    };
    tree->OnItemPostDraw = [this](TElTree* sender, TElRowCanvas& canvas, const QRect& rect, TElTreeItem* item) {
        ElTree1ItemPostDraw_(sender, canvas, false, rect, item);
    };
    tree->OnDblClick = [this](TElTree* sender) { ElTree1DblClick(sender); };
    tree->OnMouseDown = [this](TElTree* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x,
                               int32_t y) { ElTree1MouseDown(sender, button, shift, x, y); };
    tree->OnOleDragStart = [this](TElTree* sender) { ElTree1OleDragStart_(sender); };
}
