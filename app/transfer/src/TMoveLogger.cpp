/*
 * Builds a fixed-size window around a text memo and a hide button. It knows no job: whoever opens
 * it fills ElMemo1, and nothing here updates the text later. The constructor registers the window
 * and keeps the handle; the destructor removes that registration.
 */
#include "TMoveLogger.h"

#include "TElMemo.h"
#include "ToolFormWindow.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"

TMoveLogger::TMoveLogger(QWidget* owner) : TForm(owner)
{
    // Owned by the transfer monitor, but a window of its own.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(734, 507);
    SetCaption("Move Logger");

    ElMemo1 = new TElMemo(this);
    ElMemo1->setObjectName("ElMemo1");
    ElMemo1->setGeometry(16, 44, 697, 397);
    // Wrapping at the memo's width keeps long lines readable although the horizontal scroll bar is
    // off.
    ElMemo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ElMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ElMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    ElMemo1->setFont(font);
    ElMemo1->SetFontColor(Qt::white);

    btnHide = new TzColorBtn(this);
    btnHide->setObjectName("btnHide");
    btnHide->setGeometry(568, 455, 145, 36);
    btnHide->SetCaption("Ausblenden");
    btnHide->OnClick = [this] { btnHideClick(btnHide); };

    auto* skin = new TVistaOptik(this, 710, false, false, false, false, false, 0, 0);
    skin->ThemeColorButton(btnHide);
    skin->ThemeMemo(ElMemo1, 1);

    m_handle = RegisterToolFormWindow(this, "TMoveLogger", nullptr);
}

TMoveLogger::~TMoveLogger()
{
    ForgetToolFormWindow(this);
}

void TMoveLogger::btnHideClick(QObject*)
{
    // The object stays alive after this, until its owner deletes it.
    Close();
}
