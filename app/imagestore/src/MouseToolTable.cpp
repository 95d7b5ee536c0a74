/*
 * Streams a tool as its number, whether or not it has a row.
 */
#include "MouseToolTable.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, MouseTool tool)
{
    return out << ToolNumber(tool);
}
