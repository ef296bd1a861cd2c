/*
 * Picks the #include lines out of a file by regular expression, one text line at a time.
 */
#include "tools/include_check/source_includes.h"

#include <fstream>
#include <regex>

std::vector<SourceInclude> includesOf(const std::filesystem::path &file)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<SourceInclude> found;
    std::ifstream in(file);
    std::string text;
    std::smatch match;
    for (int line = 1; std::getline(in, text); ++line) {
        // For example, "# include <a/b.h>" gives quoted false and the name a/b.h.
        if (std::regex_search(text, match, kInclude))
            found.push_back({line, match[1] == "\"", match[2]});
    }
    return found;
}
