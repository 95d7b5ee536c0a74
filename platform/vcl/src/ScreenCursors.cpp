#include "ScreenCursors.h"

#include <QGuiApplication>

#include <map>

namespace {

std::map<int32_t, QCursor>& installedCursors()
{
    static std::map<int32_t, QCursor> cursors;
    return cursors;
}

// The override cursor this table set (and has not removed yet).
bool ownOverride = false;

bool builtIn(int32_t number, Qt::CursorShape& shape)
{
    switch (number) {
    case crDefault:
    case crArrow: shape = Qt::ArrowCursor; return true;
    case crNone: shape = Qt::BlankCursor; return true;
    case crCross: shape = Qt::CrossCursor; return true;
    case crHandPoint: shape = Qt::PointingHandCursor; return true;
    default: return false;
    }
}

} // namespace

void SetScreenCursor(int32_t number, const QCursor& cursor)
{
    installedCursors()[number] = cursor;
}

QCursor ScreenCursor(int32_t number)
{
    const auto it = installedCursors().find(number);
    if (it != installedCursors().end())
        return it->second;
    Qt::CursorShape shape = Qt::ArrowCursor;
    builtIn(number, shape);
    return QCursor(shape);
}

bool HasScreenCursor(int32_t number)
{
    Qt::CursorShape shape;
    return installedCursors().count(number) != 0 || builtIn(number, shape);
}

void SetScreenWideCursor(int32_t number)
{
    if (number == crNone) {
        if (!ownOverride) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
            ownOverride = true;
        }
        return;
    }
    if (!ownOverride)
        return;
    // Only our own blank cursor on top is taken away; one that somebody set
    // after it stays, and ours goes with the next call.
    const QCursor* top = QGuiApplication::overrideCursor();
    if (top != nullptr && top->shape() == Qt::BlankCursor) {
        QGuiApplication::restoreOverrideCursor();
        ownOverride = false;
    } else if (top == nullptr) {
        ownOverride = false;
    }
}

bool ScreenPointerHidden()
{
    return ownOverride;
}
