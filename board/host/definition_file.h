// Module definition files (*.MDF): which library holds a module and its
// init routine, as `Key: value` lines.
#pragma once

#include "core/result.h"
#include <filesystem>

#include <string>

namespace board {

struct ModuleDefinition {
    std::string module;    // Module: the module's name
    std::string library;   // Library: the shared library, without lib and .so
    std::string init;      // Init: the exported init routine
    std::string messages;  // Messages: the message file, without extension
};

// Reads a definition file; a fault is "file:line: why".
Result<ModuleDefinition> read_definition_file(const std::filesystem::path& file);

}  // namespace board
