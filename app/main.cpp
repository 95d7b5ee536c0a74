// Entry of the Devodir workstation. The process entry with its single-instance
// hand-over comes with the application shell; until then the program opens its
// log and says what it is.
#include "QVLog.h"

#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    OpenLog();
    QV_LOG(QV_LOG_INFO, "Devodir started");
    std::puts("Devodir: the workstation's windows are not built yet; see README.md.");
    return 0;
}
