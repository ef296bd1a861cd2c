#pragma once

#include "platform/files/system_result.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// What identifies a call's sound wherever its file is and whatever it is called: the stamp and
// the length its name carries behind the first "»", which a rename keeps.
struct KeptCallKey
{
    qint64 stamp = 0;
    qint32 lengthMs = 0;

    // None for a name that carries no 12-digit stamp and length: a call still being recorded.
    static std::optional<KeptCallKey> of(QStringView callFileName);
    // A stamp of 12 digits as its number; none for any other text.
    static std::optional<qint64> stampNumber(QStringView stamp);
    friend bool operator==(KeptCallKey, KeptCallKey) = default;
};
size_t qHash(KeptCallKey key, size_t seed = 0);

// A selection kept with a call, and the content it was kept for.
struct KeptSelection
{
    qint32 start = 0;
    qint32 end = 0;
    // callContentHash() of the call file the selection was set on.
    quint64 contentHash = 0;
};

// The selections kept by a calls folder, by call, as one listing of the folder gives them.
using KeptSelectionMap = QMultiHash<KeptCallKey, KeptSelection>;

// What tells a call's file from another of the same stamp and length (a copy brought in from
// another studio's folder): its first bytes and its size.
files::SystemResult<quint64> callContentHash(const QString &callFilePath);

// The selections kept with the calls of a calls folder, beside the call files, whose layout
// stays as readers and other studios rely on: the hidden folder ".ondavox-selections" holds one
// empty file per call, whose name says all (the call's stamp, length and content hash, a
// generation, the start and the end), so that the whole folder is read by one listing and every
// write is the atomic creation of one name. Studios that share the folder may write the same
// call at once: each writes the generation after the highest it lists and removes only the names
// it listed below its own, so the highest name stands and no other call is touched. Nothing
// follows a link: the hidden folder and its names are refused when they are links.
class KeptSelections
{
public:
    explicit KeptSelections(QString callsFolder);

    // Every selection kept in the folder; none kept when the hidden folder is not there yet.
    files::SystemResult<KeptSelectionMap> load() const;
    // Keeps a selection with the call of that name, for the content given.
    files::SystemDone keep(const QString &callFileName, const KeptSelection &selection) const;
    // Drops whatever selection is kept with the call of that name (and with any other of its
    // stamp and length); done as well when none is kept.
    files::SystemDone remove(const QString &callFileName) const;

    static QString folderName() { return QStringLiteral(".ondavox-selections"); }

private:
    QString m_callsFolder;
};
