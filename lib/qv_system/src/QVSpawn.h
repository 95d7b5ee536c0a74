#pragma once
// Starting other programs without a shell: command lines are split by the
// Windows quoting rules (the texts come from configurations written for that
// platform), a bare program name is looked for in the program folder and on
// PATH but never in the current folder, and the child inherits only standard
// input, output and error.

#include <string>
#include <sys/types.h>
#include <vector>

// Splits a command line into words the way the Windows C run time does:
// blanks and tabs separate words; double quotes group; 2n backslashes before
// a quote give n backslashes and the quote toggles grouping, 2n+1 give n
// backslashes and a literal quote; "" inside a group is a literal quote;
// backslashes elsewhere are literal. The first word, the program, takes no
// backslash escapes: it ends at the closing quote or at the first blank.
std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine);

// Splits the arguments part of a command line (every word by the argument
// rules, no program word).
std::vector<std::string> SplitWindowsArguments(const std::string& arguments);

// The file to execute for a program name: a name holding "/" is taken as it
// stands; any other is looked for in the folder of the running program, then
// in the absolute folders of PATH. Empty when no executable file is found.
std::string FindProgramFile(const std::string& program);

// The folder of the running program's file, without a trailing "/".
std::string ProgramFolder();

// Starts argv[0] (already a path) with argv in a session of its own, in
// workingFolder (the caller's when empty), with the caller's environment, a
// clean signal mask and default signal actions, and no descriptor above 2.
// With outputFd >= 0 the child's standard output and error go to it and its
// standard input is empty. Returns the process id, or -1 with the failure's
// errno in error.
pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& workingFolder, int& error,
                   int outputFd = -1);

// Runs argv (argv[0] looked for as FindProgramFile does) to its end and
// collects its standard output and error in output. The exit code, or -1
// with errno in error when it could not be started or waited for.
int RunProgramCapture(const std::vector<std::string>& argv, std::string& output, int& error);

// Collects the exit status of a child nobody waits for, so it leaves no zombie.
void ReapInBackground(pid_t pid);

// The exit code a wait status stands for: the exit status of a normal end,
// 128 + the signal number when a signal ended the process.
int ExitCodeFromStatus(int status);
