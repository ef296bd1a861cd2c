/*
 * Reads the library search paths out of a 64-bit ELF file by walking its section headers. For a
 * dynamic section it loads the linked string table's header, goes through the entries and turns
 * the RPATH and RUNPATH offsets into text, split at the colons. The helpers seek before they read,
 * so no step depends on where the previous one left the file.
 */
#include "tests/binaries/elf_search_paths.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace {

// A short read counts as failure. The bytes are copied straight into the struct, so T must be a
// plain file-format type.
template <typename T> bool readAt(QFile &file, qint64 offset, T *out)
{
    return file.seek(offset) && file.read(reinterpret_cast<char *>(out), sizeof(T)) == sizeof(T);
}

// The text at offset in the string table section.
std::optional<QString> stringAt(QFile &file, const Elf64_Shdr &table, Elf64_Xword offset)
{
    // Refusing an offset at or past the end also keeps the subtraction below from wrapping round.
    if (offset >= table.sh_size || !file.seek(qint64(table.sh_offset + offset)))
        return std::nullopt;
    const QByteArray rest = file.read(qint64(table.sh_size - offset));
    const qsizetype end = rest.indexOf('\0');
    // Without a terminator inside the table the text would run past its end, so it is refused.
    if (end < 0)
        return std::nullopt;
    return QString::fromLocal8Bit(rest.left(end));
}

} // namespace

std::optional<SearchPaths> readSearchPaths(const QString &path, QString *error)
{
    // Cleared first, because an empty error beside nullopt has a meaning of its own for the
    // caller.
    error->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    Elf64_Ehdr header{};
    if (!readAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    if (header.e_ident[EI_CLASS] != ELFCLASS64) {
        *error = QStringLiteral("not a 64-bit ELF file");
        return std::nullopt;
    }
    // ET_DYN covers shared libraries and position-independent executables alike.
    if (header.e_type != ET_EXEC && header.e_type != ET_DYN)
        return std::nullopt;

    // The stride is the size of the struct, so the file's own entry size must match it. Index 3
    // lies 3 * 64 = 192 bytes after e_shoff.
    const auto section = [&](Elf64_Half index, Elf64_Shdr *out) {
        return index < header.e_shnum && header.e_shentsize == sizeof(Elf64_Shdr) &&
               readAt(file, qint64(header.e_shoff + Elf64_Off(index) * sizeof(Elf64_Shdr)), out);
    };
    SearchPaths paths;
    for (Elf64_Half i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic{};
        if (!section(i, &dynamic)) {
            *error = QStringLiteral("a section header cannot be read");
            return std::nullopt;
        }
        if (dynamic.sh_type != SHT_DYNAMIC)
            continue;
        Elf64_Shdr strings{};
        if (!section(Elf64_Half(dynamic.sh_link), &strings)) {
            *error = QStringLiteral("the dynamic string table cannot be read");
            return std::nullopt;
        }
        // Testing the end of the entry, not its start, leaves out a partial one at the tail.
        for (Elf64_Xword at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            if (!readAt(file, qint64(dynamic.sh_offset + at), &entry)) {
                *error = QStringLiteral("the dynamic section cannot be read");
                return std::nullopt;
            }
            // DT_NULL ends the dynamic array, whatever padding the section holds after it.
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag != DT_RPATH && entry.d_tag != DT_RUNPATH)
                continue;
            const auto text = stringAt(file, strings, entry.d_un.d_val);
            if (!text) {
                *error = QStringLiteral("a search path lies outside the string table");
                return std::nullopt;
            }
            // split keeps empty elements, which are what the dynamic linker reads as the
            // working folder.
            (entry.d_tag == DT_RPATH ? paths.rpath : paths.runpath) += text->split(u':');
        }
    }
    // A file with no dynamic section arrives here too and yields two empty lists, not nullopt.
    return paths;
}
