// Loading modules named by the data directory's definition files.
#include "host/board.h"
#include "host/definition_file.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>

namespace board {

bool Board::load_modules_from_definitions(const std::filesystem::path& library_dir,
                                          std::string& error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(config_.data_dir, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
        if (ext == ".MDF") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    // Everything is checked and opened before any module starts, so the board
    // never runs half-loaded.
    struct Pending {
        ModuleDefinition def;
        std::filesystem::path file;
        void* library;
        ModuleEntry entry;
    };
    std::vector<Pending> pending;
    auto close_all = [&] {
        for (auto& p : pending)
            dlclose(p.library);
    };
    for (const auto& file : files) {
        auto def = read_definition_file(file, error);
        if (!def) {
            close_all();
            return false;
        }
        std::string lib = def->library;
        std::transform(lib.begin(), lib.end(), lib.begin(), ::tolower);
        const auto path = library_dir / ("lib" + lib + ".so");
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            error = file.string() + ": cannot load " + path.string() + ": " + dlerror();
            close_all();
            return false;
        }
        ModuleEntry entry;
        entry.bind = reinterpret_cast<BindRoutine>(dlsym(handle, QUENDRIL_BIND_ROUTINE));
        entry.init = reinterpret_cast<InitRoutine>(dlsym(handle, def->init.c_str()));
        const char* missing = entry.bind == nullptr   ? QUENDRIL_BIND_ROUTINE
                              : entry.init == nullptr ? def->init.c_str()
                                                      : nullptr;
        if (missing != nullptr) {
            error = file.string() + ": " + path.string() + " has no routine " + missing;
            dlclose(handle);
            close_all();
            return false;
        }
        // A module built for a table this board does not have is refused
        // before any module starts; binding runs none of its routines.
        if (std::string why = binding_problem(entry); !why.empty()) {
            error = file.string() + ": " + path.string() + " " + why;
            dlclose(handle);
            close_all();
            return false;
        }
        pending.push_back(Pending{*def, file, handle, entry});
    }
    for (auto& p : pending) {
        if (!load_module(p.entry, p.def.module, error)) {
            error = p.file.string() + ": " + error;
            return false;
        }
        modules_.back().library = p.library;
        modules_.back().definition = p.file;
        p.library = nullptr;
    }
    return true;
}

}  // namespace board
