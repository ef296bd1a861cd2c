#pragma once

#include <optional>
#include <string>
#include <vector>

// The layers of the source tree: a file includes headers of its own layer and of the layers
// below it that its layer uses, never of one above or beside it.
struct Layer
{
    std::string folder;
    // The layers directly below that this one uses; it may use what they use too.
    std::vector<std::string> uses;
};

// The layer a path relative to the source root belongs to, if any.
std::optional<Layer> layerOf(const std::string &path);

// The layers a file of `from` may include, bottom first, `from` itself last.
std::vector<std::string> reachableFrom(const Layer &from);

// The folders of the tree that hold layers.
const std::vector<std::string> &layeredFolders();
