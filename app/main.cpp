// Entry of the Devodir workstation: the process entry of the application
// shell does everything and ends the process itself.
#include "ProcessEntry.h"

int main(int argc, char** argv)
{
    WinMain(argc, argv);
}
