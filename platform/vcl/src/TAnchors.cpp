/*
 * Keeps anchored controls in place through a helper object per control. SetAnchors creates or
 * updates an AnchorKeeper, which filters the events of the control's parent and applies each size
 * change to the control's geometry. The keeper also stores the anchors, so Anchors reads them from
 * there and falls back to left and top without one. A change of parent is not noticed until
 * SetAnchors is called again.
 */
#include "TAnchors.h"

#include <QEvent>
#include <QPointer>

#include <algorithm>

namespace {

const char* const AnchorKeeperName = "vclAnchorKeeper";

// Moves or stretches its control (its Qt parent) when the control's parent
// widget changes size, by the change since the size it saw last.
class AnchorKeeper : public QObject
{
public:
    AnchorKeeper(QWidget* control, TAnchors anchors) : QObject(control), m_control(control), m_anchors(anchors)
    {
        setObjectName(QString::fromLatin1(AnchorKeeperName));
        watch();
    }

    TAnchors anchors() const { return m_anchors; }
    void setAnchors(TAnchors anchors)
    {
        m_anchors = anchors;
        watch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_parent.data())
            follow();
        // The resize is only observed; returning true would keep it from the parent itself.
        return false;
    }

private:
    void watch()
    {
        QWidget* parent = m_control->parentWidget();
        if (m_parent != parent) {
            if (m_parent)
                m_parent->removeEventFilter(this);
            m_parent = parent;
            if (m_parent)
                m_parent->installEventFilter(this);
        }
        // The present size becomes the new reference, so setting anchors does not move the control
        // by itself.
        m_parentSize = m_parent ? m_parent->size() : QSize();
    }

    void follow()
    {
        const QSize size = m_parent->size();
        const int dx = size.width() - m_parentSize.width();
        const int dy = size.height() - m_parentSize.height();
        // Stored on each resize, so the next difference counts from here and no change is applied
        // twice.
        m_parentSize = size;
        if (dx == 0 && dy == 0)
            return;
        QRect place = m_control->geometry();
        // If the parent grows from 400 to 450, a control at left 300 and 80 wide moves to 350 with
        // akRight alone; with akLeft too it stays at 300 and becomes 130 wide.
        if (m_anchors & akRight) {
            if (m_anchors & akLeft)
                place.setWidth(std::max(0, place.width() + dx));
            else
                place.moveLeft(place.left() + dx);
        }
        if (m_anchors & akBottom) {
            if (m_anchors & akTop)
                place.setHeight(std::max(0, place.height() + dy));
            else
                place.moveTop(place.top() + dy);
        }
        m_control->setGeometry(place);
    }

    QWidget* m_control;
    QPointer<QWidget> m_parent;
    TAnchors m_anchors;
    QSize m_parentSize;
};

AnchorKeeper* KeeperOf(const QWidget* control)
{
    // No meta-object of its own: found by its name, told apart by its type.
    return dynamic_cast<AnchorKeeper*>(
        control->findChild<QObject*>(QString::fromLatin1(AnchorKeeperName), Qt::FindDirectChildrenOnly));
}

} // namespace

void SetAnchors(QWidget* control, TAnchors anchors)
{
    if (control == nullptr)
        return;
    if (AnchorKeeper* keeper = KeeperOf(control)) {
        keeper->setAnchors(anchors);
        return;
    }
    // The control owns the keeper as its Qt parent and deletes it with itself, so the pointer is
    // not kept.
    new AnchorKeeper(control, anchors);
}

TAnchors Anchors(const QWidget* control)
{
    if (control == nullptr)
        return akLeft | akTop;
    const AnchorKeeper* keeper = KeeperOf(control);
    return keeper != nullptr ? keeper->anchors() : static_cast<TAnchors>(akLeft | akTop);
}
