// Loading modules named by the data directory's definition files.
#include "host/board.h"
#include "host/definition_file.h"
#include "host/module_library.h"

#include <algorithm>
#include <cctype>
#include <dlfcn.h>
#include <map>
#include <utility>
#include <vector>

namespace board {

namespace {

// Libraries opened for a start; those not handed to a started module are
// closed again when the start ends, however it ends.
class OpenedLibraries {
  public:
    OpenedLibraries() = default;
    OpenedLibraries(const OpenedLibraries&) = delete;
    OpenedLibraries& operator=(const OpenedLibraries&) = delete;
    ~OpenedLibraries() {
        for (void* handle : handles_)
            if (handle != nullptr) dlclose(handle);
    }
    void keep(void* handle) { handles_.push_back(handle); }
    // The library now belongs to a started module.
    void* release(std::size_t i) { return std::exchange(handles_.at(i), nullptr); }

  private:
    std::vector<void*> handles_;
};

std::string lower_case(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Status Board::load_modules_from_definitions(const std::filesystem::path& library_dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(config_.data_dir, ec)) {
        if (lower_case(e.path().extension().string()) == ".mdf") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    // Everything is checked and opened before any module starts, so the board
    // never runs half-loaded.
    struct Pending {
        ModuleDefinition def;
        std::filesystem::path file;
        ModuleEntry entry;
    };
    std::vector<Pending> pending;
    OpenedLibraries libraries;
    std::map<std::string, std::filesystem::path> named;  // library -> the file naming it
    for (const auto& file : files) {
        auto def = read_definition_file(file);
        if (!def) return failure(def.error());
        const std::string lib = lower_case(def->library);
        // One library, one module: a second start would run its init twice
        // on the same memory.
        if (auto [at, fresh] = named.emplace(lib, file); !fresh)
            return failure(at->second.string() + " and " + file.string() + " both name library " +
                           def->library);
        const auto path = module_library_path(library_dir, *def);
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return failure(file.string() + ": cannot load " + path.string() + ": " + dlerror());
        libraries.keep(handle);
        ModuleEntry entry;
        entry.bind =
            reinterpret_cast<BindRoutine>(own_routine(handle, path, QUENDRIL_BIND_ROUTINE));
        entry.init = reinterpret_cast<InitRoutine>(own_routine(handle, path, def->init.c_str()));
        const char* missing = entry.bind == nullptr   ? QUENDRIL_BIND_ROUTINE
                              : entry.init == nullptr ? def->init.c_str()
                                                      : nullptr;
        if (missing != nullptr)
            return failure(file.string() + ": " + path.string() + " has no routine " + missing +
                           " of its own");
        // A module built for a table this board does not have is refused
        // before any module starts; binding runs none of its routines.
        if (std::string why = binding_problem(entry); !why.empty())
            return failure(file.string() + ": " + path.string() + " " + why);
        pending.push_back(Pending{std::move(*def), file, entry});
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = pending[i];
        if (Status started = load_module(p.entry, p.def.module); !started)
            return failure(p.file.string() + ": " + started.error());
        modules_.back().library = libraries.release(i);
        modules_.back().definition = p.file;
    }
    return {};
}

}  // namespace board
