// The module's end of the host table: the one routine, beside the init
// routine, that a library of this module exports.
#include "host/quendril_host.h"

const HostApi* quendril_api = nullptr;

extern "C" __attribute__((visibility("default"))) uint32_t quendril_bind_host(const HostApi* api) {
    // A table older than this build lacks slots the module calls: keep none of it.
    if (api != nullptr && api->version >= HOST_API_VERSION && api->size >= sizeof(HostApi))
        quendril_api = api;
    else
        quendril_api = nullptr;
    return HOST_API_VERSION;
}
