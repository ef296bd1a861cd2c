#include "tools/include_check/layers.h"

#include <algorithm>

namespace {

// Bottom first, each with the layers it uses: the arrows point one way. The recorder module
// and the program are built apart and meet only through the published interface, so neither
// reaches the other. The libraries of app/ link in this order too (app/CMakeLists.txt), and
// each library's include folder holds its own headers alone, so the compiler refuses what
// this table refuses wherever an include is spelled from the source root; this table also
// judges the spellings a compiler resolves from the including file's own folder.
const std::vector<Layer> kLayers = {
    {"platform", {}},
    {"interface", {"platform"}},
    {"control", {"interface"}},
    {"app", {"interface"}},
    // What a screen reader needs beyond Qt's interfaces, for the transport and the main
    // window; it knows nothing of the hosts, nor they of it.
    {"app/accessibility", {"app"}},
    {"app/hosts", {"app"}},
    {"app/settings", {"app/accessibility", "app/hosts"}},
    {"app/calllog", {"app/settings"}},
    // A call's shape and loudness, and its clips: the slider that draws the shape takes its
    // type from platform, and the main window joins the two.
    {"app/clip", {"app/calllog"}},
    {"app/transport", {"app/clip"}},
    {"app/mainwindow", {"app/transport"}},
    // The program's main() sits on top of everything it starts.
    {"app/main.cpp", {"app/mainwindow"}},
};

const Layer *named(const std::string &folder)
{
    const auto found = std::find_if(kLayers.begin(), kLayers.end(),
                                    [&](const Layer &layer) { return layer.folder == folder; });
    return found == kLayers.end() ? nullptr : &*found;
}

} // namespace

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
        // has no layer, and is reported as such.
        const std::string rest = path.substr(prefix.size());
        if (layer.folder == "app" && rest.find('/') != std::string::npos)
            continue;
        if (!found || layer.folder.size() > found->folder.size())
            found = layer;
    }
    return found;
}

std::vector<std::string> reachableFrom(const Layer &from)
{
    std::vector<std::string> reached;
    std::vector<std::string> next = {from.folder};
    while (!next.empty()) {
        const std::string folder = next.back();
        next.pop_back();
        if (std::find(reached.begin(), reached.end(), folder) != reached.end())
            continue;
        reached.push_back(folder);
        if (const Layer *layer = named(folder))
            next.insert(next.end(), layer->uses.begin(), layer->uses.end());
    }
    // In the table's order, bottom first.
    std::vector<std::string> ordered;
    for (const Layer &layer : kLayers) {
        if (std::find(reached.begin(), reached.end(), layer.folder) != reached.end())
            ordered.push_back(layer.folder);
    }
    return ordered;
}

const std::vector<std::string> &layeredFolders()
{
    static const std::vector<std::string> kFolders = {"app", "control", "interface", "platform"};
    return kFolders;
}
