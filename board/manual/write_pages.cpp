// Writes the manual pages into a folder at build time, or names what they
// must hold for the test that reads them rendered.
//   quendril-manual DIR              DIR/quendril-board.1, DIR/quendril-board.toml.5
//   quendril-manual --commands       each command's words, one a line
//   quendril-manual --settings       each setting's name, one a line
#include "cli/command_table.h"
#include "config/setting_keys.h"
#include "manual/pages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "quendril-manual: %s: cannot be written\n", file.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    if (what == "--commands") {
        for (const auto& c : board::cli::command_table())
            std::printf("%s\n", c.name().c_str());
        return 0;
    }
    if (what == "--settings") {
        for (const auto& k : board::config::setting_keys())
            std::printf("%.*s\n", static_cast<int>(k.name.size()), k.name.data());
        return 0;
    }
    if (what.empty() || what[0] == '-') {
        std::fprintf(stderr, "usage: quendril-manual DIR | --commands | --settings\n");
        return 2;
    }
    const std::filesystem::path dir = what;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return write(dir / "quendril-board.1", board::manual::command_page()) &&
                   write(dir / "quendril-board.toml.5", board::manual::settings_page())
               ? 0
               : 1;
}
