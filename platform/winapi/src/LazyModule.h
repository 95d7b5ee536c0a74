#pragma once
// A module of the program's own (a shared object beside the program) that is
// loaded when it is first needed, and the one entry the program calls in it.
// Large libraries a module needs stay out of the program's start: most
// sessions never need them.
//
// The module is loaded at most once, by full path (so nothing else of that
// name is found), and never unloaded: the libraries such modules bring cannot
// be unloaded safely. The process locale is kept across the load: libraries
// may set it up as they are loaded, and the program's conversions depend on
// the locale it chose at its start. Every member may be called from any
// thread; a thread that asks while another loads waits for that load.

#include "TQVString.h"

#include <mutex>

class LazyModule
{
public:
    // `what` names the module in the log ("web engine"); `fileName` is its
    // file in the program's folder, loaded while no path is set; `entry` is
    // the name of the entry looked up in it.
    LazyModule(TQVString what, TQVString fileName, TQVString entry);

    LazyModule(const LazyModule&) = delete;
    LazyModule& operator=(const LazyModule&) = delete;

    // The module to load at the next use. A module loaded already stays;
    // else the new path is tried once, also after a failed load.
    void setPath(const TQVString& path);

    // The entry, the module loaded on the first call. Null when the module
    // cannot be loaded ("Cannot load the <what> <path>: <error>") or lacks
    // the entry ("The <what> <path> has no entry <entry>"); logged once, and
    // later calls answer null without trying again until setPath.
    void* entry();

    // The entry as the function type the module's entry has.
    template <typename Function>
    Function entryAs()
    {
        return reinterpret_cast<Function>(entry());
    }

    // Whether the module is loaded (it stays until the process ends), with
    // or without its entry.
    bool loaded() const;

private:
    mutable std::mutex m_lock;
    const TQVString m_what;
    const TQVString m_fileName;
    const TQVString m_entryName;
    TQVString m_path;
    bool m_tried = false;
    void* m_handle = nullptr;
    void* m_entry = nullptr;
};
