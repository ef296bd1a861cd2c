#pragma once

#include "tests/app/mainwindow/program_folder.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// The exit-signal child over a program folder and a settings folder of its own, recording a
// call, for the tests of how the session's end and the system's limits end a recording.
struct RecordingChild
{
    // Starts the child on the Qt platform given, with `beforeStart` run in the child before the
    // program (a limit set from outside, say), and waits until it says which call it records.
    // Fails the test where it does not start or does not record.
    void start(const QString &platform, const std::function<void()> &beforeStart = {});

    ProgramFolder folder;
    QTemporaryDir config;
    QProcess process;
    // The call file being recorded, under its start name.
    QString callName;
};
