/*
 * Defines the single program-wide call table, whose function members all start empty.
 */
#include "TemplateControllerCalls.h"

TemplateControllerCalls TemplateCalls;
