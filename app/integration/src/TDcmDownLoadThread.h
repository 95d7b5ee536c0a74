#pragma once
// The download thread of the web portal and the cloud library. Built with
// the web-portal downloads.

#include "TQVString.h"

class TDcmDownLoadThread
{
public:
    // Loads the download library; with createSuspended the thread waits for
    // Start.
    explicit TDcmDownLoadThread(bool createSuspended);
    virtual ~TDcmDownLoadThread() = default;

    TDcmDownLoadThread(const TDcmDownLoadThread&) = delete;
    TDcmDownLoadThread& operator=(const TDcmDownLoadThread&) = delete;

    // The credentials of later transfers.
    void SetAuthentication(const TQVString& user, const TQVString& password, const TQVString& third);
    // Downloads the address into the file (an existing file is replaced);
    // true when the file exists afterwards.
    bool DownloadFile(const TQVString& address, const TQVString& file);
};
