/*
 * Draws one screen as a panel with two stacked, full-size faces and turns mouse presses on it into
 * state changes. The hidden flag of the upper face is the only store of whether the screen is
 * used, so toggling the state and switching the picture are one step. Children let presses through
 * to the panel, which handles the toggle itself and hands a split to its dialog. The pictures must
 * be assigned before the look is built, as they are copied into the labels only then.
 */
#include "MonitorSetup.h"

#include "MonitorSetupForm.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>

namespace {

void Colour(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
}

QFrame* NewFace(QWidget* parent)
{
    auto* face = new QFrame(parent);
    face->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Presses on the faces and their pictures belong to the panel.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    return face;
}

QLabel* NewImage(QWidget* face)
{
    auto* image = new QLabel(face);
    // Stretches the picture to the label's size without keeping its proportions.
    image->setScaledContents(true);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

} // namespace

TNXVMonitor::TNXVMonitor(QWidget* owner) : QFrame(owner)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    ViewerFace = NewFace(this);
    DisabledFace = NewFace(this);
    DisabledFace->hide();
    m_viewerImage = NewImage(ViewerFace);
    m_disabledImage = NewImage(DisabledFace);
}

void TNXVMonitor::BuildLook()
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Colour(ViewerFace, Qt::black);
    ViewerFace->setGeometry(0, 0, width(), height());

    Colour(DisabledFace, QColor(77, 132, 193));
    DisabledFace->setGeometry(0, 0, width(), height());
    // BuildLook runs repeatedly, for instance from SetKind, so the caption is looked up by name
    // and made only once.
    if (DisabledFace->findChild<QLabel*>(QStringLiteral("DisabledCaption")) == nullptr) {
        auto* caption = new QLabel(QStringLiteral("DISABLED"), DisabledFace);
        caption->setObjectName(QStringLiteral("DisabledCaption"));
        caption->setAlignment(Qt::AlignCenter);
        QFont font = caption->font();
        font.setBold(true);
        caption->setFont(font);
        QPalette colours = caption->palette();
        colours.setColor(QPalette::WindowText, Qt::white);
        caption->setPalette(colours);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps the caption beneath the picture, so it shows only where the picture leaves it
        // uncovered.
        caption->lower();
    }
    if (auto* caption = DisabledFace->findChild<QLabel*>(QStringLiteral("DisabledCaption")))
        caption->setGeometry(0, 0, width(), height());

    // A 100 x 60 panel gives 96 x 56; a width of 3 gives 0 instead of -1.
    const QRect inner(2, 2, std::max(width() - 4, 0), std::max(height() - 4, 0));
    m_viewerImage->setGeometry(inner);
    m_viewerImage->setPixmap(QPixmap::fromImage(ViewerPicture));
    m_disabledImage->setGeometry(inner);
    m_disabledImage->setPixmap(QPixmap::fromImage(DisabledPicture));
    m_disabledImage->raise();
}

void TNXVMonitor::SetKind(int32_t kind)
{
    // Confirm later reads this through ScreenKind into the record's Menu.
    m_kind = kind;
    BuildLook();
}

bool TNXVMonitor::Used() const
{
    // Unlike isVisible, isHidden stays correct while the map around the panel is hidden, as it is
    // when DrawMonitorMap calls SetUsed.
    return DisabledFace->isHidden();
}

void TNXVMonitor::SetUsed(bool used)
{
    DisabledFace->setHidden(used);
    if (!used)
        DisabledFace->raise();
}

void TNXVMonitor::MonitorMouseDown(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        SetUsed(!Used());
        break;
    case Qt::MiddleButton:
        // A successful split takes this panel off the map and schedules its deletion, so nothing
        // after the call may rely on its parent.
        if (Used() && Dialog != nullptr)
            Dialog->SplitScreen(static_cast<int32_t>(Tag));
        break;
    default:
        break;
    }
}

void TNXVMonitor::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    MonitorMouseDown(event->button());
}

void TNXVMonitor::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    ViewerFace->setGeometry(0, 0, width(), height());
    DisabledFace->setGeometry(0, 0, width(), height());
}
