#include "app/calllog/keep_marks.h"

#include "app/calllog/call_file_name.h"
#include "app/log_categories.h"

#include <QFile>
#include <QSaveFile>

#include <utility>

KeepMarks::KeepMarks(QString callsFolder) : m_folder(std::move(callsFolder)) {}

QString KeepMarks::keyOf(QStringView callFileName)
{
    const qsizetype end = callFileName.indexOf(DescriptionEnd);
    return trimSpaces(end < 0 ? callFileName : callFileName.sliced(end));
}

void KeepMarks::load()
{
    QFile file(m_folder + u'/' + FileName);
    if (!file.exists()) {
        m_keys.clear();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCallLog) << "the marks of the kept calls could not be read:"
                             << file.errorString();
        return;
    }
    QSet<QString> keys;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            keys.insert(QString::fromUtf8(line));
    m_keys = std::move(keys);
}

bool KeepMarks::isKept(QStringView callFileName) const
{
    return !m_keys.isEmpty() && m_keys.contains(keyOf(callFileName));
}

std::optional<QString> KeepMarks::setKept(QStringView callFileName, bool kept)
{
    QSet<QString> keys = m_keys;
    if (kept)
        keys.insert(keyOf(callFileName));
    else
        keys.remove(keyOf(callFileName));
    if (std::optional<QString> why = save(keys))
        return why;
    m_keys = std::move(keys);
    return std::nullopt;
}

std::optional<QString> KeepMarks::save(const QSet<QString> &keys) const
{
    QSaveFile file(m_folder + u'/' + FileName);
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString &key : keys)
            file.write(key.toUtf8() + '\n');
        if (file.commit())
            return std::nullopt;
    }
    qCWarning(lcCallLog) << "the marks of the kept calls could not be written:"
                         << file.errorString();
    return file.errorString();
}
