// A library with a bind routine but no init routine of its own: it links
// libthrower.so, so looking _INIT__THROWER up in it finds the one of the
// library it depends on. The board must not take that for its init.
#include "quendril_api.h"

extern "C" void _INIT__THROWER();

extern "C" __attribute__((visibility("default"))) uint32_t quendril_bind_host(const HostApi*) {
    return HOST_API_VERSION;
}

// Keeps the dependency: the library really uses libthrower.so.
extern "C" __attribute__((visibility("default"))) void _INIT__BORROWER() {
    _INIT__THROWER();
}
