/*
 * Gets a message table from a compiled file, rebuilding that file when this may help.
 * open_compiled() first has the compiled file brought up to date, then loads it; a compile error
 * turns into a notice if the file on disk still loads. If it does not load, at most one rebuild
 * follows. The final error joins the load problem with the reason no rebuild helped.
 */
#include "messages/loader.h"

#include "messages/compiler.h"
#include "messages/file_io.h"
#include "messages/mcv_format.h"

namespace board::messages {

Result<MessageTable> load(const std::filesystem::path& compiled) {
    Result<std::string> text = read_file(compiled, MCV_MAX_FILE_SIZE);
    if (!text) return failure(text.error());
    return decode_mcv(*text, compiled.filename().string());
}

Result<Opened> open_compiled(const std::filesystem::path& source,
                             const std::filesystem::path& compiled) {
    const std::string compiled_name = compiled.filename().string();
    Result<bool> ensured = ensure_compiled(source, compiled);
    std::string source_problem = ensured ? std::string() : ensured.error();
    Result<MessageTable> loaded = load(compiled);
    if (loaded) {
        Opened opened{std::move(loaded).value(), {}};
        if (!source_problem.empty()) {
            opened.notices.push_back(source_problem + "; the last good compilation, " +
                                     compiled_name + ", stays in use");
        }
        return opened;
    }
    // A compiled file that does not load is rebuilt, unless its source has
    // just failed to compile (or was compiled just now and still does not load).
    const std::string load_problem = loaded.error();
    // False inside `ensured` means that no compile was tried, so one may still help. If the source
    // is missing, compile() fails and its error explains why. load_problem is a copy because
    // `loaded` is overwritten below.
    if (ensured && !*ensured) {
        if (Status rebuilt = compile(source, compiled); !rebuilt) {
            source_problem = rebuilt.error();
        } else if (loaded = load(compiled); loaded) {
            Opened opened{std::move(loaded).value(), {}};
            opened.notices.push_back(load_problem + "; rebuilt from " + source.string());
            return opened;
        } else {
            source_problem = "rebuilt from " + source.string() + ": " + loaded.error();
        }
    } else if (ensured) {
        source_problem = "compiled from " + source.string() + " just now";
    }
    return failure(load_problem + ", and it cannot be rebuilt: " + source_problem);
}

}  // namespace board::messages
