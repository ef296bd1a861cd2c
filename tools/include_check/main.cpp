// ondavox-include-check SOURCE_ROOT
//
// Reads every header and source of the layered folders and refuses each include that points
// to a layer above or beside the including file's own, whatever its spelling: from the source
// root ("app/transport/x.h"), in angle brackets (<app/transport/x.h>), or relative to the
// including file's folder ("../transport/x.h"), which a compiler finds there whatever include
// folders it was given. The build runs it; a refusal fails the build, one line per include in
// the compiler's form, so an editor takes the reader to it.
#include "tools/include_check/layers.h"
#include "tools/include_check/source_includes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Refusal
{
    fs::path file;
    int line;
    std::string reason;
};

bool isSource(const fs::path &path)
{
    const fs::path extension = path.extension();
    return extension == ".h" || extension == ".cpp";
}

// The path from the source root of a file the include names, if it is one of the tree's.
std::optional<std::string> headerInTree(const fs::path &root, const std::string &name)
{
    const fs::path named(name);
    const fs::path resolved = (named.is_absolute() ? named : root / named).lexically_normal();
    const fs::path relative = resolved.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(resolved, error))
        return std::nullopt;
    return relative.generic_string();
}

std::string joined(const std::vector<std::string> &folders)
{
    std::string text;
    for (const std::string &folder : folders)
        text += (text.empty() ? "" : ", ") + folder;
    return text;
}

// Why the include of `file` (of layer `from`) is refused, if it is.
std::optional<std::string> refusalOf(const fs::path &root, const fs::path &file, const Layer &from,
                                     const SourceInclude &include)
{
    std::error_code error;
    const fs::path beside = file.parent_path() / include.name;
    if (include.quoted && fs::is_regular_file(beside, error))
        return "\"" + include.name + "\" (" +
               beside.lexically_normal().lexically_relative(root).generic_string() +
               ") is found from the including file's folder, where no include folder decides: "
               "name it by its path from the source root";
    const std::optional<std::string> header = headerInTree(root, include.name);
    if (!header)
        return std::nullopt;
    const std::optional<Layer> to = layerOf(*header);
    if (!to)
        return *header + " belongs to no layer the program is built of";
    const std::vector<std::string> reachable = reachableFrom(from);
    if (std::find(reachable.begin(), reachable.end(), to->folder) != reachable.end())
        return std::nullopt;
    return *header + " is of " + to->folder + ", which " + from.folder +
           " does not use: it may include " + joined(reachable);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("Usage: ondavox-include-check SOURCE_ROOT\n", stderr);
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]).lexically_normal();
    std::vector<Refusal> refusals;
    std::size_t includes = 0;
    for (const std::string &top : layeredFolders()) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root / top, error), end; !error && it != end;
             it.increment(error)) {
            if (!it->is_regular_file() || !isSource(it->path()))
                continue;
            const std::string path = it->path().lexically_relative(root).generic_string();
            const std::optional<Layer> from = layerOf(path);
            if (!from) {
                refusals.push_back({it->path(), 1,
                                    path + " belongs to no layer: add its folder "
                                           "to the table of layers"});
                continue;
            }
            for (const SourceInclude &include : includesOf(it->path())) {
                ++includes;
                if (auto reason = refusalOf(root, it->path(), *from, include))
                    refusals.push_back({it->path(), include.line, *reason});
            }
        }
        if (error) {
            std::fprintf(stderr, "ondavox-include-check: %s: %s\n", (root / top).c_str(),
                         error.message().c_str());
            return 2;
        }
    }
    // A tree that is not there, or not this one, would pass with nothing to refuse.
    if (includes < 100) {
        std::fprintf(stderr, "ondavox-include-check: only %zu includes under %s\n", includes,
                     root.c_str());
        return 2;
    }
    for (const Refusal &refusal : refusals)
        std::fprintf(stderr, "%s:%d: error: include against the layers: %s\n", refusal.file.c_str(),
                     refusal.line, refusal.reason.c_str());
    return refusals.empty() ? 0 : 1;
}
