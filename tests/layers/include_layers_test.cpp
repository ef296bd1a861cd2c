// The layers of the source tree, as the build links them: a file includes headers of its own
// folder and of the folders below it, never of one above. An include that points upward would
// make a circle between the folders' libraries, and the linker, taking them in layer order,
// would not resolve it; this test names the include instead of leaving it to a link error.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer
{
    std::string folder;
    int rank;
};

// Bottom first. Folders of one rank may not include each other: the recorder module and the
// program are built apart and meet only through the published interface.
const std::vector<Layer> kLayers = {
    {"platform", 0},
    {"interface", 1},
    {"control", 2},
    {"app", 2},
    {"app/hosts", 3},
    {"app/settings", 4},
    {"app/calllog", 5},
    {"app/transport", 6},
    {"app/mainwindow", 8},
    // The program's main() sits on top of everything it starts.
    {"app/main.cpp", 9},
};

// The layer a path in the tree belongs to: the file itself where it has one of its own, else
// the longest folder that holds it.
std::optional<Layer> layerOf(const std::string &path)
{
    std::optional<Layer> found;
    for (const Layer &layer : kLayers) {
        if (path == layer.folder)
            return layer;
        const std::string prefix = layer.folder + "/";
        if (path.rfind(prefix, 0) != 0)
            continue;
        // A file directly in app/ belongs to app; one in a subfolder of app/ not listed above
        // is an unknown layer and reported as such.
        const std::string rest = path.substr(prefix.size());
        if (layer.folder == "app" && rest.find('/') != std::string::npos)
            continue;
        if (!found || layer.folder.size() > found->folder.size())
            found = layer;
    }
    return found;
}

struct Include
{
    std::string from;
    std::string to;
};

std::vector<Include> includesOf(const fs::path &root)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> found;
    for (const char *top : {"app", "control", "interface", "platform"}) {
        for (const auto &entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file())
                continue;
            const auto extension = entry.path().extension();
            if (extension != ".h" && extension != ".cpp")
                continue;
            const std::string from = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (std::regex_search(line, match, kInclude))
                    found.push_back({from, match[1]});
            }
        }
    }
    return found;
}

TEST(IncludeLayers, EverySourceFolderHasALayer)
{
    const fs::path root(ONDAVOX_SOURCE_DIR);
    std::vector<std::string> unknown;
    for (const char *top : {"app", "control", "interface", "platform"}) {
        for (const auto &entry : fs::recursive_directory_iterator(root / top)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            if (!layerOf(path))
                unknown.push_back(path);
        }
    }
    EXPECT_TRUE(unknown.empty()) << "no layer for " << unknown.front();
}

TEST(IncludeLayers, NoIncludePointsUpwardOrAcross)
{
    const fs::path root(ONDAVOX_SOURCE_DIR);
    const std::vector<Include> includes = includesOf(root);
    ASSERT_GT(includes.size(), 100u) << "the tree was not found under " << root;
    std::vector<std::string> wrong;
    for (const Include &include : includes) {
        // System and library headers, and a folder's own headers named without their folder.
        if (include.to.find('/') == std::string::npos || !fs::exists(root / include.to))
            continue;
        const auto from = layerOf(include.from);
        const auto to = layerOf(include.to);
        if (!from || !to || from->folder == to->folder)
            continue;
        if (to->rank >= from->rank)
            wrong.push_back(include.from + " includes " + include.to);
    }
    std::string all;
    for (const std::string &line : wrong)
        all += "\n  " + line;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " includes against the layers:" << all;
}

} // namespace
