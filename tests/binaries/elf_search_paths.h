#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The library search paths an ELF program or shared library carries in its dynamic section.
struct SearchPaths
{
    QStringList rpath;   // DT_RPATH, one entry per element, empty ones kept
    QStringList runpath; // DT_RUNPATH, likewise
};

// Nullopt when the file is not a 64-bit ELF program or shared library (an object file, an
// archive, a script, anything else); error then says why, or stays empty for a file that is
// simply not ELF.
std::optional<SearchPaths> readSearchPaths(const QString &path, QString *error);
