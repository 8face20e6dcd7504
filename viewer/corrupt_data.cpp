#include "corrupt_data.h"

#include "args.h"

#include <cstdio>

bool corruptData(const char* encoding, const char* what)
{
    fprintf(stderr, "%s: corrupt %s data: %s\n", programName, encoding, what);
    return false;
}
