#include "ImportProgramCalls.h"

ImportProgramCalls ImportCalls;
