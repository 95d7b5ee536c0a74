/*
 * Builds the notice window entirely in code and routes its mouse events. The constructor lays out
 * bar, labels and button, connects them to the handlers and registers the window; the handle it
 * gets back is what a drag later needs to change the window's opacity. A press on the bar or the
 * title ends in the move loop, while the "X" and "Ausblenden" both end in Close, whose OnClose
 * picks caFree. The patient, study and reporter labels start with placeholder texts, and nothing
 * here replaces them.
 */
#include "TStudyIsReportedForm2.h"

#include "DropShadow.h"
#include "FloatingWindows.h"
#include "PopupControls.h"
#include "StatusMarkCalls.h"
#include "TzColorBtn.h"

namespace {

constexpr int32_t NoticeWidth = 300;
constexpr int32_t NoticeHeight = 250;
// A COLORREF holds red in its lowest byte: 3618588 is 0x37371C, so red 28, green 55, blue 55.
// ColourOfRef converts it for Qt.
constexpr COLORREF NoticeBackground = 3618588;
constexpr COLORREF NoticeButtonColour = 5329192;
constexpr int32_t NoticeDraggingAlpha = 100;
constexpr int32_t NoticeOpaqueAlpha = 255;

// The label is a child of `parent`, which frees it, and `place` is relative to that parent. The
// font size is in pixels so that the text keeps fitting the fixed rectangles whatever the screen's
// DPI.
PopupLabel* noticeLabel(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* label = new PopupLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setGeometry(place);
    return label;
}

} // namespace

TStudyIsReportedForm2::TStudyIsReportedForm2(QWidget* owner) : TForm(owner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(NoticeWidth, NoticeHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColourOfRef(NoticeBackground));
    setPalette(palette);
    SetCaption("Wurde gerade Befundet");

    zBlendPaint1 = new PopupCaptionBar(this);
    zBlendPaint1->setObjectName("zBlendPaint1");
    zBlendPaint1->setGeometry(0, 0, NoticeWidth, 26);
    Label6 = noticeLabel(zBlendPaint1, "Label6", "Wurde gerade Befundet", QRect(12, 6, 220, 15));
    // A child of the bar like Label6, so x counts from the bar's left edge: 300 - 22 = 278, ending
    // 10 pixels before the right edge.
    Label7 = noticeLabel(zBlendPaint1, "Label7", "X", QRect(NoticeWidth - 22, 6, 12, 15));
    Label72 = noticeLabel(this, "Label72", "Die Studie die Sie gerade betrachten, wurde gerade Befundet:",
                          QRect(12, 40, 276, 32));
    Label72->setWordWrap(true);
    Label27 = noticeLabel(this, "Label27", "Patient:", QRect(12, 90, 100, 15));
    LAB_NAME = noticeLabel(this, "LAB_NAME", "NoName", QRect(100, 90, 188, 15));
    Label28 = noticeLabel(this, "Label28", "Studie:", QRect(12, 116, 100, 15));
    LAB_STUDY = noticeLabel(this, "LAB_STUDY", "NoStudy", QRect(100, 116, 188, 15));
    Label2 = noticeLabel(this, "Label2", "Befundet von:", QRect(12, 142, 100, 15));
    LAB_PHYNAME = noticeLabel(this, "LAB_PHYNAME", "NoName", QRect(100, 142, 188, 15));
    for (PopupLabel* value : {LAB_NAME, LAB_STUDY, LAB_PHYNAME})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    btnClose = new TzColorBtn(this);
    btnClose->setObjectName("btnClose");
    btnClose->SetCaption("Ausblenden");
    btnClose->SetColor(ColourOfRef(NoticeButtonColour));
    btnClose->SetFontColor(Qt::white);
    btnClose->setGeometry(78, 196, 145, 36);
    btnClose->setFocusPolicy(Qt::StrongFocus);

    zBlendPaint1->OnMouseDown = [this](QPoint at) { zBlendPaint1MouseDown(at); };
    // The title covers part of the bar, so it needs the drag handler as well.
    Label6->OnMouseDown = [this](QPoint at) { zBlendPaint1MouseDown(at); };
    Label7->OnClick = [this] { Label7Click(); };
    btnClose->OnClick = [this] { btnCloseClick(); };
    OnShow = [this] { FormShow(); };
    // Every report makes a notice of its own: a closed one is not kept.
    OnClose = [](TCloseAction& action) { action = caFree; };

    m_handle = RegisterFloatingWindow(this, "TStudyIsReportedForm2");
}

void TStudyIsReportedForm2::FormShow()
{
    // Later shows leave shape and focus alone; the size is fixed, so the first mask stays right.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    SetRoundedRegion();
    btnClose->setFocus();
}

void TStudyIsReportedForm2::SetRoundedRegion()
{
    setMask(RoundedTopRegion(width(), height()));
}

void TStudyIsReportedForm2::zBlendPaint1MouseDown(QPoint globalPosition)
{
    // The window is translucent only while it is dragged. A widget still holding the mouse grab
    // would keep the mouse events from the move loop, so the grab is released first; full opacity
    // returns after the loop ends.
    statusmarks::SetDropShadowAndAlpha(m_handle, NoticeDraggingAlpha);
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    statusmarks::RunMoveLoop(this, globalPosition);
    statusmarks::SetDropShadowAndAlpha(m_handle, NoticeOpaqueAlpha);
    raise();
}

void TStudyIsReportedForm2::btnCloseClick()
{
    // OnClose answers with caFree, so the notice must not be used again after it was closed.
    Close();
}

void TStudyIsReportedForm2::Label7Click()
{
    Close();
}
