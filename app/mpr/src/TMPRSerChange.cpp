/*
 * Edits the text of one list row through a pointer the form does not own. The caller sets the row
 * first and then shows the form, which copies the row's text into the field. Saving copies the
 * field back into the row and closes; cancelling just closes.
 */
#include "TMPRSerChange.h"

#include "ControllerGlobals.h"
#include "QVLanguage.h"
#include "TElTree.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <QLabel>

TMPRSerChange* MPRSerChange = nullptr;

// The parent argument is ignored, so no parent widget deletes the form.
TMPRSerChange::TMPRSerChange(QWidget* /*parent*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(452, 164);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    SetCaption(GetUiText(1013));

    Label1 = new QLabel(QString::fromStdString(GetUiText(989)), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 38, 412, 18);
    QPalette labelColours = Label1->palette();
    labelColours.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(labelColours);

    edDesc = new TEdit(this);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    edDesc->setGeometry(20, 60, 412, 22);
    QPalette editColours = edDesc->palette();
    editColours.setColor(QPalette::Base, ThemeColor);
    editColours.setColor(QPalette::Text, Qt::white);
    edDesc->setPalette(editColours);

    zColorBtn18 = new TzColorBtn(this);
    zColorBtn18->setObjectName(QStringLiteral("zColorBtn18"));
    zColorBtn18->SetCaption(GetUiText(26));
    zColorBtn18->setGeometry(206, 110, 110, 30);
    zColorBtn18->OnClick = [this] { zColorBtn18Click(); };
    zColorBtn16 = new TzColorBtn(this);
    zColorBtn16->setObjectName(QStringLiteral("zColorBtn16"));
    zColorBtn16->SetCaption(GetUiText(27));
    zColorBtn16->setGeometry(322, 110, 110, 30);
    zColorBtn16->OnClick = [this] { zColorBtn16Click(); };

    // Made after the buttons and before they are coloured, since the colouring goes through the
    // skin.
    Skin = new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    Skin->SetCaption(GetUiText(1013));
    Skin->ThemeColorButton(zColorBtn18);
    Skin->ThemeColorButton(zColorBtn16);
    OnShow = [this] { FormShow(); };
    RegisterToolFormWindow(this, "TMPRSerChange", nullptr);
}

TMPRSerChange::~TMPRSerChange()
{
    ForgetToolFormWindow(this);
}

void TMPRSerChange::FormShow()
{
    // Without a row the field is emptied, so text from an earlier show does not stay behind.
    edDesc->SetText(Row != nullptr ? Row->Text() : TQVString());
}

void TMPRSerChange::zColorBtn18Click()
{
    // The text is taken as typed, an empty one included; without a row the button only closes the
    // form.
    if (Row != nullptr)
        Row->SetText(edDesc->Text());
    Close();
}

void TMPRSerChange::zColorBtn16Click()
{
    // The row still has its old text, because typing changes the field alone.
    Close();
}
