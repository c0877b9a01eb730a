/*
 * Swaps a data directory's files for a backup's in stages. The backup is copied to a staging
 * folder, checked there, and given the audit entries the current board wrote since. Only then are
 * the current files renamed into a "replaced-" folder and the staged ones renamed into their
 * place. A failure before the first rename removes the staging folder and leaves the board's files
 * as they were; a later one leaves both folders and names the one to look in. The note in the
 * restored trail comes last.
 */
#include "control/restore.h"

#include "audit/audit.h"
#include "control/backup_check.h"
#include "control/backup_files.h"
#include "control/restore_audit.h"
#include "core/local_time.h"
#include "records/store.h"

#include <ctime>

namespace board::control {

namespace fs = std::filesystem;

namespace {

// A new folder in `dir` named `prefix`STAMP (with -2, -3... when taken).
Result<fs::path> new_folder(const fs::path& dir, const std::string& prefix) {
    // The stamp is taken once, so all tries share it: base, base-2, up to base-99. Only a name
    // that exists leads to the next number; a folder that cannot be made ends the search with its
    // error.
    const std::string base = prefix + file_stamp_now();
    for (int n = 1; n < 100; ++n) {
        const fs::path p = dir / (n == 1 ? base : base + "-" + std::to_string(n));
        if (fs::exists(p)) continue;
        if (Status made = make_new_folder(p); !made) return failure(made.error());
        return p;
    }
    return failure(dir.string() + ": no free name for " + base);
}

// The files of a board directory that a restore replaces.
std::vector<fs::path> board_files(const fs::path& dir) {
    // Names are relative to `dir`, as the caller joins them to both the data directory and the
    // folder for replaced files. A name listed twice does no harm: the caller looks whether the
    // file is still there before each move.
    std::vector<fs::path> out = with_companions(BOARD_DATABASE);
    for (const fs::path& db : other_databases(dir))
        for (const fs::path& f : with_companions(db))
            out.push_back(f);
    for (const fs::path& f : plain_files(dir))
        out.push_back(f);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".mcv") out.push_back(e.path().filename());
    return out;
}

// The restore in the restored board's audit trail; a failure is said, the
// files stay restored.
std::string note_in_audit_trail(const fs::path& dir, const std::string& detail) {
    try {
        records::Store store;
        store.open_database(dir);
        audit::Trail trail(store);
        if (Status opened = trail.open(dir); !opened) return opened.error();
        // The entry is written inside a call of its own, and the trail is told how the commit went
        // before it and the store are closed.
        store.begin_call();
        trail.record_text("Restore", detail);
        Status committed = store.commit_call();
        if (committed)
            trail.after_commit();
        else
            trail.after_rollback();
        trail.close();
        store.close_database();
        return committed ? std::string() : committed.error();
    } catch (const records::Error& e) {
        return e.what();
    }
}

}  // namespace

// Folders are gathered first and removed after, so that the directory does not change under its
// iterator. is_directory follows links, hence the second test: a link with a staging name is left
// alone.
std::vector<fs::path> clear_restore_staging(const fs::path& data_dir) {
    std::vector<fs::path> cleared;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data_dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(STAGING_PREFIX, 0) == 0 && e.is_directory(ec) && !e.is_symlink(ec))
            cleared.push_back(e.path());
    }
    for (const fs::path& folder : cleared)
        fs::remove_all(folder, ec);
    return cleared;
}

CommandResult restore_directory(const fs::path& data_dir, const fs::path& source,
                                const fs::path& library_dir) {
    if (!fs::is_directory(source)) return {1, "", source.string() + ": no such folder\n"};
    // What a restore that was killed left half copied.
    clear_restore_staging(data_dir);
    // The files are checked as copied here, so that what is put in place is
    // what was checked, and a source on another file system moves in whole.
    auto staged = new_folder(data_dir, STAGING_PREFIX);
    if (!staged) return {1, "", staged.error() + "\n"};
    std::error_code ec;
    // The names come from the source, not from the data directory. A name with no file behind it
    // is passed over when copying and again when moving in.
    std::vector<fs::path> names = {BOARD_DATABASE};
    for (const fs::path& db : other_databases(source))
        names.push_back(db);
    for (const fs::path& f : plain_files(source))
        names.push_back(f);
    std::vector<std::string> problems;
    // Each link is reported, not just the first, and a single one keeps anything from being
    // copied.
    for (const fs::path& name : names)
        if (fs::is_symlink(source / name, ec))
            problems.push_back(name.string() +
                               ": a symbolic link; a backup holds the files themselves");
    // After the first failed copy the rest are skipped, since problems is no longer empty.
    for (const fs::path& name : names)
        if (problems.empty() && fs::exists(source / name))
            if (Status copied = copy_private(source / name, *staged / name); !copied)
                problems.push_back(copied.error());
    // The entries are merged only into a staged copy that passed, so the source stays as it is.
    // This has to come before the moves below, while the current database is still at its old
    // path.
    if (problems.empty()) problems = check_backup(*staged, library_dir);
    if (problems.empty())
        if (Status kept = keep_audit_entries(*staged / BOARD_DATABASE, data_dir / BOARD_DATABASE);
            !kept)
            problems.push_back("the audit trail since the backup cannot be kept: " + kept.error());
    if (!problems.empty()) {
        fs::remove_all(*staged, ec);
        // Named as the backup's files, not the copies checked.
        for (auto& p : problems)
            for (std::size_t at; (at = p.find(staged->string())) != std::string::npos;)
                p.replace(at, staged->string().size(), source.string());
        std::string err = source.string() + ": refused, nothing was changed:\n";
        for (const auto& p : problems)
            err += "  " + p + "\n";
        return {1, "", err};
    }
    // The last step that can fail with the board's files untouched.
    auto kept = new_folder(data_dir, "replaced-");
    if (!kept) {
        fs::remove_all(*staged, ec);
        return {1, "", kept.error() + "\n"};
    }
    // The old files all leave before a new one arrives, so no companion of an old database ends up
    // beside a restored one. Both folders lie inside the data directory, which lets a rename do
    // instead of a copy.
    for (const fs::path& name : board_files(data_dir))
        if (fs::exists(data_dir / name)) {
            fs::rename(data_dir / name, *kept / name, ec);
            if (ec)
                return {1, "",
                        (data_dir / name).string() + ": " + ec.message() +
                            "; the files moved so far are in " + kept->string() + "\n"};
        }
    std::string out = "kept the replaced files in " + kept->string() + "\n";
    for (const fs::path& name : names) {
        if (!fs::exists(*staged / name)) continue;
        fs::rename(*staged / name, data_dir / name, ec);
        if (ec)
            return {1, out,
                    (data_dir / name).string() + ": " + ec.message() +
                        "; the checked files are in " + staged->string() + "\n"};
        out += "restored " + (data_dir / name).string() + "\n";
    }
    // The named files have moved out by now; this drops the folder with whatever else is in it.
    fs::remove_all(*staged, ec);
    const std::string why =
        note_in_audit_trail(data_dir, "restored from " + source.string() +
                                          "; the replaced files are in " + kept->string());
    // The files are in place already, so a missing note is told as err text and the status stays
    // 0.
    if (!why.empty()) return {0, out, "the audit trail does not say so: " + why + "\n"};
    return {0, out, ""};
}

}  // namespace board::control
