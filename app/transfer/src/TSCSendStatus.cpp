/*
 * Builds the send status window at fixed pixel positions and gives a sender the setters that drive
 * it. Status line, gauge and output live in the controls themselves, so StatusText and ErrorText
 * read back what is on display. SetHeight just resizes the window: the separator, memo and close
 * button exist at either height and are cut off by a short window.
 */
#include "TSCSendStatus.h"

#include "PopupControls.h"
#include "TElMemo.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "TzGauge.h"

#include <QLabel>

TSCSendStatus* SCSendStatus = nullptr;

namespace {

// These are Windows colour values, so they pass through ColourOfRef before Qt can use them.
constexpr COLORREF SendStatusBackground = 3618588;
constexpr COLORREF SendStatusControlColour = 10982219;
constexpr int32_t SendStatusWidth = 502;

QLabel* whiteLabel(QWidget* parent, const char* name, const char* text, int32_t left, int32_t top, int32_t width)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(left, top, width, 22);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

// The owner is ignored: the form is a top-level window without a parent, so destroying the owner
// does not destroy it.
TSCSendStatus::TSCSendStatus(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The separator starts at 120, just below ShortHeight (117), and the close button ends at 390,
    // within FullHeight (400). Moving a control must keep it on its side of these limits.
    resize(SendStatusWidth, FullHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColourOfRef(SendStatusBackground));
    setPalette(palette);
    SetCaption("Send Status");

    Label4 = whiteLabel(this, "Label4", "Status:", 18, 40, 70);
    Label1 = whiteLabel(this, "Label1", "-", 92, 40, 391);

    GAU_COMPL = new TzGauge(this);
    GAU_COMPL->setObjectName("GAU_COMPL");
    GAU_COMPL->setGeometry(18, 70, 465, 24);
    GAU_COMPL->SetBarColor(Qt::white);
    GAU_COMPL->SetColor(ColourOfRef(SendStatusControlColour));
    GAU_COMPL->SetCaption("0%%");

    Separator = new TPanel(this);
    Separator->setObjectName("Separator");
    Separator->setGeometry(0, 120, SendStatusWidth, 2);

    me_ErrorText = new TElMemo(this);
    me_ErrorText->setObjectName("me_ErrorText");
    me_ErrorText->setGeometry(18, 132, 465, 219);
    me_ErrorText->setReadOnly(true);
    me_ErrorText->SetColor(ColourOfRef(SendStatusControlColour));
    me_ErrorText->SetFontColor(Qt::white);

    btnClose = new TzColorBtn(this);
    btnClose->setObjectName("btnClose");
    btnClose->setGeometry(373, 360, 110, 30);
    btnClose->SetCaption("Schließen");
    btnClose->OnClick = [this] { btnCloseClick(); };

    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(btnClose);
    RegisterToolFormWindow(this, "TSCSendStatus", nullptr);
}

TSCSendStatus::~TSCSendStatus()
{
    ForgetToolFormWindow(this);
}

// The caption is not derived from percent, so the caller passes both in step, for example 66 with
// "66 %%".
void TSCSendStatus::SetProgress(int32_t percent, const TQVString& caption)
{
    GAU_COMPL->SetPosition(percent);
    GAU_COMPL->SetCaption(caption);
}

void TSCSendStatus::SetStatusText(const TQVString& text)
{
    Label1->setText(QString::fromStdString(text));
}

TQVString TSCSendStatus::StatusText() const
{
    return Label1->text().toStdString();
}

// Replaces the whole text; a caller that wants to keep earlier output puts ErrorText() in front of
// the new text.
void TSCSendStatus::SetErrorText(const TQVString& text)
{
    // The tools end their lines with "\r\n"; the memo keeps plain lines.
    QString lines = QString::fromStdString(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    me_ErrorText->setPlainText(lines);
}

void TSCSendStatus::AppendErrorLine(const TQVString& line)
{
    me_ErrorText->appendPlainText(QString::fromStdString(line));
}

TQVString TSCSendStatus::ErrorText() const
{
    return me_ErrorText->Text();
}

void TSCSendStatus::SetHeight(int32_t height)
{
    resize(SendStatusWidth, height);
}

void TSCSendStatus::btnCloseClick()
{
    Close();
}
