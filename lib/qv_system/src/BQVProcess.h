#pragma once
// What every process object keeps: the program, its arguments and working
// folder, and whether it was started and seen to finish.

#include "IQVProcess.h"
#include "TQVString.h"

class BQVProcess : public virtual IQVProcess
{
protected:
    BQVProcess(const TQVString& program, const TQVString& arguments, const TQVString& workingFolder)
        : m_program(program), m_arguments(arguments), m_workingFolder(workingFolder)
    {
    }

    TQVString m_program;
    TQVString m_arguments;
    // Empty for the caller's current folder.
    TQVString m_workingFolder;
    bool m_started = false;
    bool m_finished = false;
};
