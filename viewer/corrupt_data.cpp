#include "corrupt_data.h"

bool corruptData(const Reporter& report, const char* encoding, const char* what)
{
    report.say("corrupt %s data: %s\n", encoding, what);
    return false;
}
