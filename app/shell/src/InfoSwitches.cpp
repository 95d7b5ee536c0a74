/*
 * Turns a version or help switch into the text to print, and returns nullopt for other parameters
 * so that the caller can tell the two cases apart.
 */
#include "InfoSwitches.h"

#include "QVSystemTool_Win32.h"

std::optional<std::string> InfoSwitchText(const std::vector<TQVString>& parameters)
{
    // Has to come before front(), which is undefined on an empty vector.
    if (parameters.empty())
        return std::nullopt;
    // Only the first parameter counts, and it must match exactly: "--help PATH:x" gives the help
    // text, while "PATH:x --help" and "--Help" give nullopt.
    const std::string& first = parameters.front();
    if (first == "--version" || first == "-v")
        return "Devodir " + std::string(QVSystemTool_Win32::builtFileVersion()) + "\n";
    if (first == "--help" || first == "-h")
        return "Usage: devodir [NewDevodirInstance] [PATH:<folder> | zuvor://path:<folder> | zuvor://text:<address>]\n"
               "Opens the DICOM files of the folder or the call address over the whole screen; without one, the\n"
               "image server's or the archive folder's studies. A Devodir of this user running already takes the\n"
               "arguments; NewDevodirInstance starts another one all the same.\n"
               "  -h, --help     this text\n"
               "  -v, --version  the version\n"
               "Settings in $KV_CFG_PATH, else $HOME; the log in ${TMPDIR:-/tmp/Devodir-<uid>}/Devodir/Log.\n";
    return std::nullopt;
}
