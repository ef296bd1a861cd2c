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
    // Once the child has ended as File > Exit ends the program: the call is kept under its start
    // name with every frame recorded and the sizes written (read by libsndfile), and no window
    // placement was saved.
    void expectCallKeptAsAtExit() const;

    ProgramFolder folder;
    QTemporaryDir config;
    QProcess process;
    // The call file being recorded, under its start name.
    QString callName;
};
