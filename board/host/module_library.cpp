/*
 * Works out where a module's library lies and test-loads it to see that it defines the bind
 * routine and the init routine its definition names. The loader starts modules through the same
 * path and lookup, so both judge a library alike.
 */
#include "host/module_library.h"

#include "quendril_api.h"

#include <cctype>
#include <dlfcn.h>

namespace board {

std::filesystem::path module_library_path(const std::filesystem::path& library_dir,
                                          const ModuleDefinition& def) {
    std::string lib = def.library;
    // A library given as RAFFLE lies in libraffle.so. The cast keeps a negative char out of
    // tolower, which is undefined for it.
    for (char& c : lib)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return library_dir / ("lib" + lib + ".so");
}

void* own_routine(void* handle, const std::filesystem::path& library, const char* name) {
    // dlsym also searches the library's dependencies, so dladdr must tell which file the address
    // came from.
    void* routine = dlsym(handle, name);
    Dl_info info{};
    if (routine == nullptr || dladdr(routine, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    std::error_code ec;
    // Compares the files themselves, not the spelling of their paths; an error counts as no match.
    return std::filesystem::equivalent(info.dli_fname, library, ec) ? routine : nullptr;
}

std::string module_library_problem(const std::filesystem::path& file, const ModuleDefinition& def,
                                   const std::filesystem::path& library_dir) {
    const auto path = module_library_path(library_dir, def);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return file.string() + ": cannot load " + path.string() + ": " + dlerror();
    const char* missing =
        own_routine(handle, path, QUENDRIL_BIND_ROUTINE) == nullptr ? QUENDRIL_BIND_ROUTINE
        : own_routine(handle, path, def.init.c_str()) == nullptr    ? def.init.c_str()
                                                                    : nullptr;
    std::string why;
    if (missing != nullptr)
        why = file.string() + ": " + path.string() + " has no routine " + missing + " of its own";
    dlclose(handle);
    return why;
}

}  // namespace board
