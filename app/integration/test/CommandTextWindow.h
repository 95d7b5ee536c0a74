#pragma once
// A stand-in for the controller window in tests of the download thread: it
// becomes DataFormHandle for its lifetime and collects the posted command
// texts.

#include "ControllerGlobals.h"
#include "HubMessages.h"
#include "TestApplication.h"
#include "WinWindows.h"

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace downloadtest {

// A stand-in for the controller window that collects the posted command texts.
class CommandTextWindow
{
public:
    CommandTextWindow()
    {
        integrationtest::application();
        m_window = RegisterWindow(&m_receiver, "TDownloadTextSink", [this](UINT message, WPARAM, LPARAM number) -> LRESULT {
            TQVString text;
            if (message == WM_KV_COMMAND_TEXT && TakePostedCommandText(number, text))
                texts.push_back(text);
            return 0;
        });
        m_previous = DataFormHandle;
        DataFormHandle = m_window;
    }
    ~CommandTextWindow()
    {
        DataFormHandle = m_previous;
        DestroyWindow(m_window);
    }

    // Runs the posted messages.
    std::vector<std::string> received()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return texts;
    }

    std::vector<std::string> texts;

private:
    QObject m_receiver;
    HWND m_window = nullptr;
    HWND m_previous = nullptr;
};

} // namespace downloadtest
