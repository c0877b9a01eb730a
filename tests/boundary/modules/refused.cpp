// Libraries the board must refuse before any of their routines runs: one
// built for a newer table (REFUSED_FUTURE) and one without a bind routine
// (REFUSED_UNBOUND). Their init routines leave a mark, the file named by
// QUENDRIL_TEST_MARK, so a test sees whether they ran.
#include "quendril_api.h"

#include <cstdio>
#include <cstdlib>

namespace {
void leave_mark() {
    if (const char* mark = std::getenv("QUENDRIL_TEST_MARK"))
        if (FILE* f = std::fopen(mark, "w")) std::fclose(f);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void _INIT__REFUSED() {
    leave_mark();
}

#ifdef REFUSED_FUTURE
// Keeps nothing of the table and answers with a version the board lacks.
extern "C" __attribute__((visibility("default"))) uint32_t quendril_bind_host(const HostApi*) {
    return HOST_API_VERSION + 1;
}
#endif
