#include "config/backup_folder.h"

#include "core/shown_text.h"

#include <algorithm>

namespace board::config {

namespace fs = std::filesystem;

namespace {

// True when `inner` is `outer` or lies inside it (both absolute, normal).
bool within(const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first ==
           outer.end();
}

// Absolute, without "." or "..", symbolic links of what exists followed.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(fs::absolute(p), ec);
    if (ec) out = fs::absolute(p);
    out = out.lexically_normal();
    // "/srv/board/" and "/srv/board" are the same folder.
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

}  // namespace

std::string refuse_backup_folder(const fs::path& data_dir, const std::string& folder) {
    const fs::path dir = resolved(data_dir);
    const fs::path to = resolved(fs::path(folder).is_absolute() ? fs::path(folder) : dir / folder);
    const std::string quoted = "\"" + shown_text(folder) + "\"";
    if (to == to.root_path()) return quoted + " is the root folder; name a folder for the backups";
    if (to == dir)
        return quoted +
               " is the data directory itself; name a folder for the backups (\"backups\")";
    if (within(to, dir) && !within(to, dir / "backups"))
        return quoted + " is inside the data directory; only its backups/ folder may hold backups";
    return {};
}

}  // namespace board::config
