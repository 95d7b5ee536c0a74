/*
 * Defines the single TransferCalls object that includers share; its std::function members start
 * empty.
 */
#include "TransferProgramCalls.h"

TransferProgramCalls TransferCalls;
