/*
 * Builds child controls for message dialogs, already placed and styled. A memo starts in the
 * non-error colour, so a dialog that reports an error has to set the red one itself.
 */
#include "MessageDialogControls.h"

#include "TElMemo.h"
#include "TVistaOptik.h"

#include <QLabel>

QFont MessageMemoFont()
{
    QFont font("Liberation Mono");
    // Pixels rather than points, so the size does not follow the screen's resolution.
    font.setPixelSize(13);
    return font;
}

TElMemo* MakeMessageMemo(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* memo = new TElMemo(parent);
    memo->setObjectName(name);
    memo->setGeometry(x, y, w, h);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFont(MessageMemoFont());
    memo->SetFontColor(MessageTextColour(false));
    return memo;
}

QColor MessageTextColour(bool error)
{
    return error ? QColor(Qt::red) : SkinFontColor;
}

QLabel* MakeMessageLabel(QWidget* parent, const char* name, int x, int y, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    // Sized once, here: a text set later needs another adjustSize.
    label->adjustSize();
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}
