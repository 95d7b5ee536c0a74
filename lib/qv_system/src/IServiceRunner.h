#pragma once
// Reads the command-line switches of a service program and installs,
// uninstalls, runs it as a service or runs its body in the console.

class IServiceRunner
{
public:
    virtual ~IServiceRunner() = default;
    // The program's exit code: 0, or the one reported with the stopped state.
    virtual int run(int argc, char** argv) = 0;
};
