/*
 * Builds the store tool's argument list, runs the tool while the GUI's messages keep flowing, and
 * folds a failed start, the exit code and the output text into one result.
 */
#include "StoreToolRun.h"

#include "QVLog.h"
#include "QVSingleMoveHandler.h"
#include "QVSpawn.h"
#include "QVToolRunner.h"
#include "SettingsGlobals.h"
#include "TApplication.h"

#include <unistd.h>

#include <string>
#include <vector>

int32_t RunStoreToolOnFile(const TQVString& host, int32_t port, const TQVString& calledAETitle,
                           const TQVString& callingAETitle, const TQVString& file, TQVString& output)
{
    const std::string portText = std::to_string(port);
    // Each argument is an element of its own, so the file path needs no quotes; StoreParams holds
    // several words in one string and has to be split first.
    std::vector<std::string> args{StoreTool};
    for (std::string& word : SplitWindowsArguments(StoreParams))
        args.push_back(std::move(word));
    args.insert(args.end(), {host, portText, "-aet", callingAETitle, "-aec", calledAETitle, file});
    QV_LOG(QV_LOG_TRACE, "MoveCmd: " << StoreTool << " " << StoreParams << " " << host << " " << portText
                                     << " -aet " << callingAETitle << " -aec " << calledAETitle << " \"" << file
                                     << "\"");

    QVToolRunner runner;
    const bool ran = runner.Run(args, [] {
        if (Application != nullptr)
            Application->ProcessMessages();
    });
    std::string text = runner.Output();
    // Stays 1 when the tool never started, so that case returns -1 too.
    uint32_t code = 1;
    if (!ran) {
        const std::string reason = runner.ErrorText();
        text += "\r\n" + (reason.empty() ? std::string("Failed to start process. Unknown reason.") : reason);
    } else {
        code = static_cast<uint32_t>(runner.ExitCode());
        // Tested before the exit line is added, so only the tool's own text counts and the line
        // then shows 9.
        if (code == 0 && ToolOutputTellsFailure(text, false))
            code = 9;
        text += ToolExitLine(code);
    }
    output = TQVString(text);
    if (!file.empty())
        ::unlink(static_cast<const std::string&>(file).c_str());
    return code == 0 ? 0 : -1;
}
