/*
 * Joins the installed terminal modules into one browser script. bundle_xterm() checks that the two
 * required files exist, collects the modules, and writes LOADER, one define() call for each
 * module, the fit add-on and TAIL, in that order. LOADER opens a function that TAIL closes, so
 * neither stands alone. A file that cannot be read or a limit that is passed gives a failure, not
 * a partial script.
 */
#include "web/xterm_bundle.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace board::web {

namespace {

constexpr std::uintmax_t MAX_FILE = 2 << 20;  // no module of the terminal is this big
constexpr std::size_t MAX_TOTAL = 16u << 20;  // nor all of them together

// Resolves a module's require() against the module's own id, as Node does
// for relative names; ids are paths below the folder without ".js".
constexpr const char* LOADER = R"((function () {
'use strict';
var defined = {}, loaded = {};
function define(id, body) { defined[id] = body; }
function resolve(from, name) {
  var parts = from.split('/');
  parts.pop();
  name.split('/').forEach(function (p) {
    if (p === '..') parts.pop(); else if (p !== '.' && p !== '') parts.push(p);
  });
  var id = parts.join('/');
  return id.slice(-3) === '.js' ? id.slice(0, -3) : id;
}
function load(id) {
  if (loaded[id]) return loaded[id].exports;
  if (!defined[id]) throw new Error('xterm bundle: no module ' + id);
  var module = { exports: {} };
  loaded[id] = module;
  defined[id](function (name) { return load(resolve(id, name)); }, module, module.exports);
  return module.exports;
}
)";

// load() runs a module at its first use, so the order of the define() calls does not matter. It
// enters the module in `loaded` before running it, so modules that require each other get
// unfinished exports instead of endless recursion. The two ids here must match those given to
// add_module().
constexpr const char* TAIL = R"(var Terminal = load('public/Terminal').Terminal;
Terminal.applyAddon(load('addons/fit/fit'));
window.Terminal = Terminal;
})();
)";

// The id is put between quotes unescaped, so the caller must have checked it.
Status add_module(std::string& out, const std::string& id, const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MAX_FILE) return failure(file.string() + ": cannot be read, or too big");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return failure(file.string() + ": cannot be read");
    out += "define('" + id + "', function (require, module, exports) {\n";
    out += text.str();
    // The leading newline matters: a module ending in a // comment without a line end would
    // otherwise swallow the closing bracket.
    out += "\n});\n";
    if (out.size() > MAX_TOTAL)
        return failure(file.string() + ": the terminal's files are too big");
    return {};
}

}  // namespace

Result<std::string> bundle_xterm(const std::filesystem::path& modules,
                                 const std::filesystem::path& fit) {
    const std::string missing = " is missing: install node-xterm and libjs-xterm, or set "
                                "[web] xterm_modules and xterm_files in board.toml";
    if (!std::filesystem::is_regular_file(modules / "public" / "Terminal.js"))
        return failure((modules / "public" / "Terminal.js").string() + missing);
    if (!std::filesystem::is_regular_file(fit)) return failure(fit.string() + missing);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code forms end the loop on an error instead of throwing; the check after the loop
    // reports it.
    for (auto it = std::filesystem::recursive_directory_iterator(modules, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.ends_with(".js") && !name.ends_with(".test.js"))
            files.push_back(it->path());
    }
    if (ec) return failure(modules.string() + ": " + ec.message());
    // Directory order is unspecified; sorting gives the same script for the same files.
    std::sort(files.begin(), files.end());
    std::string out = LOADER;
    for (const auto& file : files) {
        // "public/Terminal.js" becomes "public/Terminal", the form resolve() produces: from there,
        // "../Buffer" resolves to "Buffer".
        std::string id = file.lexically_relative(modules).replace_extension().generic_string();
        // Ids go into the script in quotes: only plain path characters.
        if (!std::all_of(id.begin(), id.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' ||
                       c == '-' || c == '.';
            }))
            continue;
        if (Status added = add_module(out, id, file); !added) return failure(added.error());
    }
    // The id is fixed wherever the file lies, and being defined last it replaces a folder module
    // of the same id.
    if (Status added = add_module(out, "addons/fit/fit", fit); !added)
        return failure(added.error());
    out += TAIL;
    return out;
}

}  // namespace board::web
