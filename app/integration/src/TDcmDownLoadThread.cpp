#include "TDcmDownLoadThread.h"

#include "NotYetBuilt.h"

TDcmDownLoadThread::TDcmDownLoadThread(bool)
{
    NOT_YET_BUILT();
}

void TDcmDownLoadThread::SetAuthentication(const TQVString&, const TQVString&, const TQVString&)
{
    NOT_YET_BUILT();
}

bool TDcmDownLoadThread::DownloadFile(const TQVString&, const TQVString&)
{
    NOT_YET_BUILT();
    return false;
}
