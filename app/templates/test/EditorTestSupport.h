#pragma once
// What the editor tests share: message boxes answered by the test, the
// colours of rendered bitmaps, and a file-size limit that makes the next
// write fail half-way.

#include "MessageBoxFlags.h"
#include "TApplication.h"
#include "TemplateTestSupport.h"

#include <QColor>
#include <QImage>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace templatetest {

// The template fixture with the answer of question boxes chosen by the test.
class EditorForm : public TemplateForm
{
protected:
    EditorForm()
    {
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            boxes.push_back({text, caption, flags});
            return (flags & MB_TYPEMASK) == MB_YESNO ? answer : IDOK;
        };
    }

    // Names in the configuration folder other than the one given.
    std::vector<std::string> namesBeside(const std::string& kept) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(config.path()))
            if (entry.path().filename() != kept)
                names.push_back(entry.path().filename());
        return names;
    }

    bool boxShown(const std::string& text) const
    {
        for (const Box& box : boxes)
            if (box.Text == text)
                return true;
        return false;
    }

    int answer = IDYES;
};

inline QColor pixelAt(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Pixels of the colour inside the rectangle.
inline int countColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                ++count;
    return count;
}

// While it lives, no file of this process may grow beyond a few bytes: the
// next write of a settings file fails half-way.
class FileSizeLimit
{
public:
    FileSizeLimit()
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_previous;
        small.rlim_cur = 16;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    struct rlimit m_previous {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace templatetest
