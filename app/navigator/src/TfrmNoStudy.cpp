#include "TfrmNoStudy.h"

#include "GlyphResources.h"
#include "MessageDialogControls.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TElMemo.h"
#include "TImage.h"
#include "TIniFile.h"
#include "TNavigationForm.h"
#include "ToolFormWindow.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

std::vector<TfrmNoStudy*> TfrmNoStudy::OpenDialogs;

namespace {

// The tool id that brings the navigation window to the front.
constexpr int32_t ShowNavigatorTool = 1390;

TzColorBtn* NoStudyButton(QWidget* parent, const char* name, int x, const char* caption)
{
    auto* button = new TzColorBtn(parent);
    button->setObjectName(name);
    button->setGeometry(x, 216, 153, 36);
    button->SetCaption(caption);
    button->SetHighlightColor(Qt::lightGray);
    button->SetShadowColor(Qt::black);
    return button;
}

} // namespace

TfrmNoStudy::TfrmNoStudy(QWidget*) : TForm(nullptr)
{
    // 1. The controls of the form.
    setWindowFlag(Qt::FramelessWindowHint);
    resize(563, 260);
    SetCaption("Kein Treffer");
    QFont face("DejaVu Sans");
    face.setPixelSize(11);
    setFont(face);

    Im_Warn = new TImage(this);
    Im_Warn->SetName("Im_Warn");
    Im_Warn->setGeometry(24, 48, 80, 80);
    Im_Warn->SetPicture(LoadNamedPicture("NoStudyWarn"));
    ElMemo1 = MakeMessageMemo(this, "ElMemo1", 110, 43, 414, 53);
    Label2 = MakeMessageLabel(this, "Label2", 123, 94, "Stattdessen:");
    radAktuell = new TRadioButton(this);
    radAktuell->setObjectName("radAktuell");
    radAktuell->setGeometry(121, 113, 240, 17);
    radAktuell->setText("Aktuellste Untersuchung des Patienten laden ");
    radAktuell->SetChecked(true);
    radBaum = new TRadioButton(this);
    radBaum->setObjectName("radBaum");
    radBaum->setGeometry(121, 136, 224, 17);
    radBaum->setText("Untersuchungsbaum des Patienten öffnen");
    cbAuto = new TCheckBox(this);
    cbAuto->setObjectName("cbAuto");
    cbAuto->setGeometry(121, 180, 217, 17);
    cbAuto->setText("Diese Option künftig automatisch wählen");
    btnClose = NoStudyButton(this, "btnClose", 203, "OK");
    btnAbbrechen = NoStudyButton(this, "btnAbbrechen", 371, "Abbrechen");
    Label1 = MakeMessageLabel(this, "Label1", 24, 234, "Details");
    Label13 = MakeMessageLabel(this, "Label13", 24, 258, "Weitere Informationen:");
    ElMemo2 = MakeMessageMemo(this, "ElMemo2", 22, 282, 511, 116);
    ElMemo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btnClose->OnClick = [this] { btnCloseClick(); };
    btnAbbrechen->OnClick = [this] { btnAbbrechenClick(); };
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);
    OnShow = [this] { FormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };

    // The skin gives the form its own font; the dialog's texts keep the
    // resource's, which their places are made for.
    for (QWidget* text : std::initializer_list<QWidget*>{Label1, Label2, Label13, radAktuell, radBaum, cbAuto}) {
        text->setFont(face);
        if (auto* label = qobject_cast<QLabel*>(text))
            label->adjustSize();
    }
    // The mapped face runs wider than the resource's: a choice is never cut.
    for (QWidget* choice : std::initializer_list<QWidget*>{radAktuell, radBaum, cbAuto})
        choice->resize(std::max(choice->width(), choice->sizeHint().width()), choice->height());

    // 2. The skin with every option off; it themes the buttons and memos.
    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(btnClose);
    Skin->ThemeColorButton(btnAbbrechen);
    Skin->ThemeMemo(ElMemo1, 0);
    Skin->ThemeMemo(ElMemo2, 0);
    // Theming sets the skin's memo font; the dialog's memos keep theirs. A
    // study not found is a notice, not an error: the skin's text colour.
    for (TElMemo* memo : {ElMemo1, ElMemo2}) {
        memo->setFont(MessageMemoFont());
        memo->SetFontColor(MessageTextColour(false));
    }

    // 3. The details label is a link.
    QFont link = Label1->font();
    link.setUnderline(true);
    Label1->setFont(link);

    // 4.
    Skin->SetCaption("Untersuchung im PACS nicht gefunden");

    OpenFirstTreeItemCall = [] {
        if (NavigationCalls.OpenFirstTreeItem)
            NavigationCalls.OpenFirstTreeItem();
    };
    ExecuteToolCall = [](int32_t tool) {
        if (NavigationForm != nullptr)
            NavigationForm->ExecuteTool(tool);
    };
    SelectSettingsEntryCall = [](int32_t entry) {
        if (NavigationCalls.SelectStudyNotFoundEntry)
            NavigationCalls.SelectStudyNotFoundEntry(entry);
    };

    m_handle = RegisterToolFormWindow(this, "TfrmNoStudy", [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WndProc(message, wParam, lParam);
    });

    // 5.
    OpenDialogs.push_back(this);
}

TfrmNoStudy::~TfrmNoStudy()
{
    ForgetToolFormWindow(this);
    forget();
}

void TfrmNoStudy::forget()
{
    OpenDialogs.erase(std::remove(OpenDialogs.begin(), OpenDialogs.end(), this), OpenDialogs.end());
}

bool TfrmNoStudy::SetMessage(const TQVString& message, const TQVString& details)
{
    m_message = message;
    m_details = details;
    return true;
}

void TfrmNoStudy::CloseAll()
{
    // Each close takes the dialog out of the list.
    const std::vector<TfrmNoStudy*> open = OpenDialogs;
    for (TfrmNoStudy* dialog : open)
        dialog->Close();
}

void TfrmNoStudy::FormShow()
{
    ElMemo1->SetText(m_message);
    ElMemo2->SetText(m_details);
}

void TfrmNoStudy::FormClose(TCloseAction& action)
{
    action = caFree;
    // A closed dialog is no longer open, although it is deleted only once
    // the close has completed.
    forget();
}

void TfrmNoStudy::btnCloseClick()
{
    int32_t choice = 1;
    if (radAktuell->Checked()) {
        choice = 2;
        if (OpenFirstTreeItemCall)
            OpenFirstTreeItemCall();
    } else if (radBaum->Checked()) {
        choice = 3;
        if (ExecuteToolCall)
            ExecuteToolCall(ShowNavigatorTool);
    }
    if (cbAuto->Checked()) {
        MessageStudyNotFound = choice;
        try {
            TIniFile(GetConfigDir() + "zuvor.ini").WriteInteger("ViewerSettings", "MessageStudyNotFound", choice);
        } catch (const std::exception& e) {
            // The rule holds for this run all the same.
            QV_LOG(QV_LOG_WARN, "MessageStudyNotFound not stored: " << e.what());
        }
    }
    if (SelectSettingsEntryCall)
        SelectSettingsEntryCall(MessageStudyNotFound >= 1 && MessageStudyNotFound <= 3 ? MessageStudyNotFound - 1 : -1);
    Close();
}

void TfrmNoStudy::btnAbbrechenClick()
{
    Close();
}

void TfrmNoStudy::Label1Click()
{
    resize(width(), 409);
    btnClose->move(btnClose->x(), 358);
    btnAbbrechen->move(btnAbbrechen->x(), 358);
    Label1->hide();
    Label13->move(Label13->x(), 211);
    ElMemo2->move(ElMemo2->x(), 235);
}

LRESULT TfrmNoStudy::WndProc(UINT, WPARAM, LPARAM)
{
    // The keep-on-top hook has seen the tool-window messages already.
    return 0;
}

bool TfrmNoStudy::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Label1 || watched == Label2) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label1Click();
        return true;
    }
    return TForm::eventFilter(watched, event);
}
