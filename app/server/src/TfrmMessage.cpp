#include "TfrmMessage.h"

#include "EscapeAction.h"
#include "GlyphResources.h"
#include "IQVDataset.h"
#include "MessageDialogControls.h"
#include "QVLanguage.h"
#include "QVTagAddress.h"
#include "QVTextHelpers.h"
#include "TElMemo.h"
#include "TImage.h"
#include "ToolFormWindow.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>

std::vector<TfrmMessage*> MessageWindowList;

namespace {

// Texts that never get a window: the study's request marks are cleared, and
// the missing picture shows for itself.
bool SuppressedMessage(const TQVString& text)
{
    return text == "Eine Bild kann nicht vom Server gelesen werden!" ||
           text == "Ein Bild kann nicht vom Server gelesen werden!";
}

TImage* MessagePicture(QWidget* parent, const char* name, const char* picture)
{
    auto* image = new TImage(parent);
    image->SetName(name);
    image->setGeometry(20, 40, 80, 80);
    image->SetPicture(LoadNamedPicture(picture));
    image->hide();
    return image;
}

// Kind, text and details of a server message; absent values read as 0 and
// empty texts.
void ReadServerMessage(IQVDataset* message, int32_t& kind, TQVString& text, TQVString& details)
{
    kind = 0;
    text.clear();
    details.clear();
    if (message == nullptr)
        return;
    kind = QVAtoi(message->getElementValue(QVTagAddress(0x9913, 0x1067, 0)));
    text = message->getElementValue(QVTagAddress(0x9913, 0x1068, 0));
    details = message->getElementValue(QVTagAddress(0x9913, 0x1069, 0));
}

} // namespace

TfrmMessage::TfrmMessage(QWidget*) : TForm(nullptr)
{
    // A dialog, as the plain boxes are: a window manager keeps it above the
    // viewer frame it belongs to (the keep-on-top hook sets that as it is
    // shown) until it is answered, where a normal window went behind the
    // frame at the next click on a viewer.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(543, 180);
    SetCaption("Meldung vom Server");
    QFont face("DejaVu Sans");
    face.setPixelSize(11);
    setFont(face);

    Im_Error = MessagePicture(this, "Im_Error", "MessageError");
    Im_Warn = MessagePicture(this, "Im_Warn", "MessageWarn");
    Im_Info = MessagePicture(this, "Im_Info", "MessageInfo");
    ElMemo1 = MakeMessageMemo(this, "ElMemo1", 110, 40, 414, 80);
    btnClose = new TzColorBtn(this);
    btnClose->setObjectName("btnClose");
    btnClose->setGeometry(371, 135, 153, 36);
    btnClose->SetCaption("OK");
    btnClose->SetHighlightColor(Qt::lightGray);
    btnClose->SetShadowColor(Qt::black);
    Label1 = MakeMessageLabel(this, "Label1", 24, 150, "Details");
    Label13 = MakeMessageLabel(this, "Label13", 24, 200, "Weitere Informationen:");
    ElMemo2 = MakeMessageMemo(this, "ElMemo2", 22, 224, 502, 116);
    ElMemo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnClose->OnClick = [this] { btnCloseClick(); };
    Label1->installEventFilter(this);
    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    // Return answers the box as its one button does, Esc closes it as any
    // dialog of the program.
    SetEscapeAction(this, [this] { Close(); });
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* answer = new QShortcut(QKeySequence(key), this);
        answer->setContext(Qt::WindowShortcut);
        QObject::connect(answer, &QShortcut::activated, this, [this] { btnCloseClick(); });
    }

    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(btnClose);
    Skin->ThemeMemo(ElMemo1, 0);
    Skin->ThemeMemo(ElMemo2, 0);
    // Theming sets the skin's memo font; the message keeps "Courier", in the
    // colour of its kind when it is shown.
    for (TElMemo* memo : {ElMemo1, ElMemo2})
        memo->setFont(MessageMemoFont());
    for (QLabel* label : {Label1, Label13})
        label->setFont(face);

    if (TextTable != nullptr)
        Label13->setText(QString::fromStdString(TextTable->GetText(1012)));
    Label13->adjustSize();
    QFont link = Label1->font();
    link.setUnderline(true);
    Label1->setFont(link);
    Label1->adjustSize();

    RegisterToolFormWindow(this, "TfrmMessage", [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    });
    MessageWindowList.push_back(this);
}

TfrmMessage::~TfrmMessage()
{
    ForgetToolFormWindow(this);
    forget();
}

void TfrmMessage::forget()
{
    MessageWindowList.erase(std::remove(MessageWindowList.begin(), MessageWindowList.end(), this),
                            MessageWindowList.end());
}

bool TfrmMessage::SetServerMessage(IQVDataset* message)
{
    int32_t messageKind = 0;
    TQVString messageText;
    TQVString messageDetails;
    ReadServerMessage(message, messageKind, messageText, messageDetails);
    return SetMessage(messageKind, messageText, messageDetails);
}

bool TfrmMessage::SetMessage(int32_t messageKind, const TQVString& messageText, const TQVString& messageDetails)
{
    if (SuppressedMessage(messageText))
        return false;
    if (TfrmMessage* open = FindServerMessage(messageText, messageDetails); open != nullptr && open != this) {
        ShowInFront(open);
        return false;
    }
    switch (messageKind) {
    case 0:
        Skin->SetCaption("Info");
        break;
    case 1:
        Skin->SetCaption("Sys Error");
        break;
    case 2:
        Skin->SetCaption("DB Error");
        break;
    case 3:
        Skin->SetCaption("Warning");
        break;
    default:
        Skin->SetCaption("");
        break;
    }
    kind = messageKind;
    text = messageText;
    details = messageDetails;
    return true;
}

void TfrmMessage::FormShow()
{
    Im_Error->setVisible(kind == 1 || kind == 2);
    Im_Warn->setVisible(kind == 3);
    Im_Info->setVisible(kind != 1 && kind != 2 && kind != 3);
    for (TElMemo* memo : {ElMemo1, ElMemo2})
        memo->SetFontColor(MessageTextColour(kind == 1 || kind == 2));
    ElMemo1->SetText(text);
    ElMemo2->SetText(details);
}

void TfrmMessage::FormClose(TCloseAction& action)
{
    action = caFree;
    // A closed window shows nothing any more, although it is deleted only
    // once its close has completed: the same message may open a new one.
    forget();
}

void TfrmMessage::btnCloseClick()
{
    Close();
}

void TfrmMessage::Label1Click()
{
    resize(width(), 334);
    btnClose->move(btnClose->x(), 289);
    Label1->hide();
    Label13->move(Label13->x(), 137);
    ElMemo2->move(ElMemo2->x(), 161);
}

LRESULT TfrmMessage::WndProc(UINT, WPARAM, LPARAM)
{
    // The keep-on-top hook has seen the tool-window messages already.
    return 0;
}

bool TfrmMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label1Click();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

TfrmMessage* FindServerMessage(const TQVString& text, const TQVString& details)
{
    for (TfrmMessage* window : MessageWindowList) {
        if (window->text == text && window->details == details)
            return window;
    }
    return nullptr;
}

bool ShouldShowServerMessage(IQVDataset* message)
{
    int32_t kind = 0;
    TQVString text;
    TQVString details;
    ReadServerMessage(message, kind, text, details);
    if (SuppressedMessage(text))
        return false;
    if (TfrmMessage* open = FindServerMessage(text, details)) {
        ShowInFront(open);
        return false;
    }
    return true;
}

void CloseAllServerMessages()
{
    // Each close takes its window out of the list: walk a copy, newest first.
    const std::vector<TfrmMessage*> open = MessageWindowList;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        (*it)->Close();
}
