#pragma once
// DCMTK's own log (oflog) written into the program's log instead of the
// terminal: its warnings and errors as WARN and ERROR lines (FATAL as ERROR),
// its INFO, DEBUG and TRACE messages as DEBUG lines. DCMTK keeps one logger
// tree per process (its shared libraries), so the imaging library's parsing
// reports through the same route.

#include <cstdint>

// Replaces every appender of DCMTK's root logger with one that writes into
// the program's log and sets DCMTK's level from the log's threshold (WARN;
// INFO for a log of DEBUG lines, DEBUG for one of TRACE lines). Call once the
// log is open; calling again only sets the level again. Until the process
// ends no DCMTK message reaches the terminal.
void RouteDcmtkLogToProgramLog();

// The program's log level of a DCMTK message level.
int32_t ProgramLevelOfDcmtkLevel(int dcmtkLevel);
