#pragma once
// The system's font configuration (fontconfig's configuration files and font
// caches) is read when the first text is measured, some tens of
// milliseconds on the GUI thread. The process entry reads it on a worker of
// its own while the start builds its first forms, and waits for it before
// the first text: the GUI thread then finds it read. fontconfig keeps one
// configuration per process, made by whoever asks first and handed to every
// later caller, so Qt takes this same configuration and the same fonts.

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

class FontConfigurationAhead
{
public:
    // Begins the read on a worker; without one (no thread could be made),
    // the first text reads it as before.
    FontConfigurationAhead()
    {
        try {
            m_worker = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
        }
    }
    ~FontConfigurationAhead() { Wait(); }

    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

    // Returns once the configuration is read; at once when it already was.
    void Wait()
    {
        if (m_worker.joinable())
            m_worker.join();
    }

private:
    std::thread m_worker;
};
