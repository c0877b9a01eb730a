// The terminal the page draws with, from the installation: Debian ships
// xterm.js as CommonJS modules (node-xterm) beside a browser file that only
// requires them. The board wraps every module of the folder, and the fit
// add-on, in one script with a small `require` of its own, read once at the
// start; nothing is fetched from elsewhere and nothing is evaluated from text.
#pragma once

#include "core/result.h"

#include <filesystem>
#include <string>

namespace board::web {

// `modules`: the folder of xterm.js's modules (public/Terminal.js among
// them); `fit`: the fit add-on's file. The script sets window.Terminal, with
// the fit add-on applied.
Result<std::string> bundle_xterm(const std::filesystem::path& modules,
                                 const std::filesystem::path& fit);

}  // namespace board::web
