#pragma once
// One run of dcmpsprt in spool mode, watched to the end of the spooler it
// starts. dcmpsprt forks DCMTK's spooler dcmprscu, writes the job file and a
// "terminate" job into the spool folder and exits at once; the spooler reads
// both, deletes the job file as soon as it has read it (before it even
// connects to the printer), carries the job to the printer and then ends. It
// ends with status 0 whatever became of the job and tells the outcome only in
// its log lines on the standard error it inherited from dcmpsprt. So the run
// reads that output through a pipe: the pipe reaches its end when the last
// process holding it, the spooler, has ended.

#include <chrono>
#include <string>
#include <vector>

struct SpoolRun
{
    // dcmpsprt's exit code; -1 when it could not be started.
    int printStatus = -1;
    // Every process of the run ended within the limit.
    bool finished = false;
    // What dcmpsprt and the spooler wrote on standard output and error.
    std::string output;
};

// Runs arguments (arguments[0] a path) in a session of its own and waits for
// it and everything it started to end, at most limit; the session is killed
// when the limit passes, and when dcmpsprt fails, because then it never asks
// its spooler to end. The output is passed on to standard error as it comes.
SpoolRun RunSpooling(const std::vector<std::string>& arguments, std::chrono::steady_clock::duration limit);

// Why the job did not reach the printer, "" when the spooler delivered it:
// the run did not finish, dcmpsprt failed, the spooler never took a stored
// print, or it logged an error or fatal line (a refusal by the printer, a
// failed connection, a file it could not load).
std::string UndeliveredReason(const SpoolRun& run, std::chrono::steady_clock::duration limit);
