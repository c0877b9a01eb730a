/*
 * Turns a definition file into a ModuleDefinition, or into a failure that names the file and, for
 * a faulty line, its number. Lines are trimmed, skipped when empty or starting with #, and split
 * at the first colon. Missing keys and the init routine's name are checked after the last line, so
 * the keys may come in any order, and a repeated key keeps its last value.
 */
#include "host/definition_file.h"

#include "core/shown_text.h"

#include <cctype>
#include <fstream>

namespace board {

static std::string trim(const std::string& s) {
    // The carriage return counts as blank, so files with CR LF line ends read the same.
    std::size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

static std::string upper(std::string s) {
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A dot or slash fails here, so "door.so" and "../door" are both refused, as is an empty value.
static bool plain_name(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

Result<ModuleDefinition> read_definition_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        return failure(file.string() + ": cannot be read");
    }
    ModuleDefinition def;
    std::string line;
    int init_line = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        std::size_t colon = t.find(':');
        const std::string where = file.string() + ":" + std::to_string(number) + ": ";
        if (colon == std::string::npos) {
            return failure(where + "expected `Key: value`");
        }
        std::string key = trim(t.substr(0, colon)), value = trim(t.substr(colon + 1));
        if (key == "Module") {
            def.module = value;
        } else if (key == "Library" || key == "Init" || key == "Messages") {
            // These name files and symbols: plain names only, never paths.
            if (!plain_name(value)) {
                return failure(where + key + " must be a plain name");
            }
            (key == "Library" ? def.library : key == "Init" ? def.init : def.messages) = value;
            if (key == "Init") init_line = number;
        } else {
            return failure(where + "unknown key " + shown_text(key));
        }
    }
    for (auto [name, value] : {std::pair{"Module", &def.module}, std::pair{"Library", &def.library},
                               std::pair{"Init", &def.init}}) {
        if (value->empty()) {
            return failure(file.string() + ": " + name + " is missing");
        }
    }
    // Only a module's init routine may be named, never any other routine the
    // library happens to export: `_INIT__` and the module's name.
    const std::string init_form = "_INIT__" + upper(def.module);
    // Case is ignored: Module "Door" accepts Init "_init__Door", as both sides become
    // "_INIT__DOOR". Init has passed plain_name() by now, so a module name with a space or slash
    // cannot match either. init_line is set, because an empty Init was refused above.
    if (upper(def.init) != init_form) {
        return failure(file.string() + ":" + std::to_string(init_line) +
                       ": Init must be the module's init routine, " + shown_text(init_form));
    }
    return def;
}

}  // namespace board
