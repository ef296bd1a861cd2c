#pragma once

#include <QFile>
#include <QTemporaryDir>

// A temporary program folder holding the recorder module, as the installed program has it.
struct ProgramFolder
{
    ProgramFolder()
    {
        QFile::link(QStringLiteral(TAPEVINE_MODULE), path() + QStringLiteral("/libtapevine.so"));
    }
    QString path() const { return dir.path(); }
    QTemporaryDir dir;
};
