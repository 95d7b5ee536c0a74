// The start screen's buttons, its document links and its small routines.

#include "StartScreen.h"

#include "ControllerGlobals.h"
#include "MenuBandButtons.h"
#include "QVEnvironment.h"
#include "QVLog.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <link.h>

// Handles the start screen's clicks and supplies small helpers for paths and version texts. The
// constructor connects the two buttons, while eventFilter sends presses on the document labels to
// openDocument and presses on the other watched controls to the window drag. FormatVersion builds
// on SplitString, whose tokens it joins again.
void TStartScreen::ExitButtonClick()
{
    Close();
}

void TStartScreen::StatusButtonClick()
{
    TNEWTOPFORM_R* band = MenuBands[0];
    if (band == nullptr)
        return;
    SpeedButton81Click(band);
    processMessages();
}

void TStartScreen::FormClose(TCloseAction&) {}

void TStartScreen::FormDblClick() {}

void TStartScreen::z3DLabel5MouseDown()
{
    // The window system moves the window with the mouse, as a drag on a
    // caption would.
    raise();
    // windowHandle() is null until the form has a native window, and then there is nothing to
    // drag.
    if (QWindow* window = windowHandle())
        window->startSystemMove();
}

void TStartScreen::openDocument(const char* name)
{
    const TQVString path = ProgramFolder + name;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        QV_LOG(QV_LOG_WARN, "Cannot open " << path);
}

void TStartScreen::lblHilfeMouseDown()
{
    openDocument("Hilfe.pdf");
}

void TStartScreen::lblGebrauchMouseDown()
{
    openDocument("Devodir_DE.pdf");
}

void TStartScreen::lblSicherheitMouseDown()
{
    openDocument("Sicherheitshandbuch_DE.pdf");
}

// Signal 0 delivers nothing and only tests for existence. The check for a positive id matters
// because kill() takes 0 and negative values as process groups.
bool TStartScreen::SetLockMemoryPrivilege(pid_t process, bool enable)
{
    (void)enable;
    // The process must exist; one of another user exists too (EPERM).
    return process > 0 && (::kill(process, 0) == 0 || errno == EPERM);
}

void TStartScreen::FormatVersion(const TQVString& version, TQVString& result)
{
    std::vector<TQVString> parts;
    SplitString(version, parts, ".");
    // A version of fewer than three parts keeps the parts it has.
    result.clear();
    // The parts are copies, so clearing result first does no harm even if it is the same string as
    // version. Empty parts vanish: "5..9" gives "5.9".
    for (size_t i = 0; i < parts.size() && i < 3; ++i) {
        if (i > 0)
            result += ".";
        result += parts[i];
    }
}

void SplitString(const TQVString& text, std::vector<TQVString>& tokens, const TQVString& delimiters)
{
    size_t position = 0;
    for (;;) {
        const size_t start = text.find_first_not_of(delimiters, position);
        if (start == std::string::npos)
            return;
        // With "a..b" and ".", the first pass takes "a" and stops at 1; the next skips to 3, takes
        // "b" and returns at the end of the text.
        const size_t end = text.find_first_of(delimiters, start);
        tokens.emplace_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return;
        position = end;
    }
}

TQVString GetModuleFolder(void* module)
{
    if (module == nullptr)
        return GetExeDir();
    struct link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return TQVString();
    const std::string file = map->l_name;
    // Keeps the slash, so "/opt/x/lib.so" gives "/opt/x/"; a name without one gives an empty text.
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? TQVString() : TQVString(file.substr(0, slash + 1));
}
