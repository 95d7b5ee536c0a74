#pragma once
// One screen on the map of the monitor set-up dialog: a panel covered by two
// faces, the viewer face (the screen is used by the viewer) and the disabled
// face (the screen is left to other programs). The screen is used while the
// disabled face is hidden. A right click toggles it; a middle click on a used
// screen splits it into a left and a right half.

#include <QFrame>
#include <QImage>

#include <cstdint>

class QLabel;
class QMouseEvent;
class TNXVMonitorForm;

class TNXVMonitor : public QFrame
{
public:
    explicit TNXVMonitor(QWidget* owner);

    // Both faces fill the panel, each with its picture at (2, 2) and 4 pixels
    // smaller; the disabled face keeps its visibility.
    void BuildLook();
    // The side of the side panel on this monitor (1 left, 2 right); the look
    // is built again.
    void SetKind(int32_t kind);
    int32_t Kind() const { return m_kind; }

    // The screen is used by the viewer.
    bool Used() const;
    void SetUsed(bool used);

    // Every mouse press on the panel: the right button toggles the screen,
    // the middle button splits a used screen; the left button does nothing.
    void MonitorMouseDown(Qt::MouseButton button);

    QFrame* ViewerFace = nullptr;
    QFrame* DisabledFace = nullptr;
    // The dialog the panel belongs to (may be null).
    TNXVMonitorForm* Dialog = nullptr;
    // The id of the panel's screen entry.
    intptr_t Tag = 0;
    // Its position on the map + 1.
    QString Caption;
    // The pictures of the two faces.
    QImage ViewerPicture;
    QImage DisabledPicture;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int32_t m_kind = 1;
    QLabel* m_viewerImage = nullptr;
    QLabel* m_disabledImage = nullptr;
};
