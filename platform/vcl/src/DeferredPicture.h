#pragma once
// A picture that may be drawn when it is first looked at. Controls keep their
// background pictures in one: a form builds many hidden pages whose skin
// pictures nobody sees until the page shows, and drawing them all when the
// form is made is most of what making it costs. The recipe given to Later
// must hold everything the picture depends on (sizes, colours, a copy of any
// source picture), so the picture drawn later is the one it would have drawn
// then. Only the GUI thread uses it.

#include <QColor>
#include <QImage>
#include <QSize>

#include <functional>
#include <utility>

class DeferredPicture
{
public:
    DeferredPicture() = default;
    DeferredPicture(QImage picture) : m_picture(std::move(picture)) {}

    DeferredPicture& operator=(QImage picture)
    {
        m_make = nullptr;
        m_picture = std::move(picture);
        return *this;
    }

    // The picture is drawn by make when it is first looked at.
    void Later(std::function<QImage()> make)
    {
        m_picture = QImage();
        m_make = std::move(make);
    }

    // True while the recipe has not run yet.
    bool Pending() const { return static_cast<bool>(m_make); }

    QImage& Get() const
    {
        if (m_make) {
            const std::function<QImage()> make = std::move(m_make);
            m_make = nullptr;
            m_picture = make();
        }
        return m_picture;
    }
    operator const QImage&() const { return Get(); }

    bool isNull() const { return Get().isNull(); }
    QSize size() const { return Get().size(); }
    int width() const { return Get().width(); }
    int height() const { return Get().height(); }
    QColor pixelColor(int x, int y) const { return Get().pixelColor(x, y); }
    QRgb pixel(int x, int y) const { return Get().pixel(x, y); }

private:
    mutable QImage m_picture;
    mutable std::function<QImage()> m_make;
};
