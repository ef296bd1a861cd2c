#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// Which calls the operator marked to keep: they never age out to the trash. A call file holds
// nothing but its 44-byte header and its sound, so the marks lie beside the calls, in one small
// hidden file of the calls folder that every studio over the folder reads. A call is known by
// its name from the "»" on, its stamp and its length, which a new description keeps, so a
// kept call stays kept when it is renamed.
class KeepMarks
{
public:
    // The file of the marks: hidden, and not ending in ".wav", so neither the listing nor the
    // folder's watcher takes it for a call.
    static inline const QString FileName = QStringLiteral(".ondavox-keep");

    explicit KeepMarks(QString callsFolder);

    // Reads the marks afresh, as another studio may have changed them. A file that is not there
    // is no marks; one that cannot be read leaves the marks as they were, and is warned of.
    void load();

    bool isKept(QStringView callFileName) const;
    // Marks or unmarks a call and writes the marks at once, whole (a new file renamed over the
    // old one), so a reader never sees half of them. When they cannot be written, the marks
    // stay as they were and the reason is given.
    std::optional<QString> setKept(QStringView callFileName, bool kept);

    // What a call is known by: its name from the first "»" on, trimmed; the whole name when
    // it has none.
    static QString keyOf(QStringView callFileName);

private:
    std::optional<QString> save(const QSet<QString> &keys) const;

    QString m_folder;
    QSet<QString> m_keys;
};
