// The shared library a definition file names: where it lies and whether it
// defines the routines a start calls, checked before anything of it runs.
#pragma once

#include "host/definition_file.h"

#include <filesystem>
#include <string>

namespace board {

// LIBRARY_DIR/libNAME.so for the definition's library (in lower case).
std::filesystem::path module_library_path(const std::filesystem::path& library_dir,
                                          const ModuleDefinition& def);

// The routine `name` as the library itself defines it; null when it lacks
// one, even if a library it depends on has one.
void* own_routine(void* handle, const std::filesystem::path& library, const char* name);

// Why a start would refuse the definition file `file`: its library cannot be
// opened or lacks a routine of its own; empty when it has both. The library
// is closed again.
std::string module_library_problem(const std::filesystem::path& file, const ModuleDefinition& def,
                                   const std::filesystem::path& library_dir);

}  // namespace board
