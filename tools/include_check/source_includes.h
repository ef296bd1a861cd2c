#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One #include of a source file, as written.
struct SourceInclude
{
    int line;
    // Between quotes ("x.h") rather than angle brackets (<x.h>).
    bool quoted;
    std::string name;
};

// The includes of a file, in order; an empty list where it cannot be read.
std::vector<SourceInclude> includesOf(const std::filesystem::path &file);
