#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

// The program run as the user runs it, from a program folder of its own holding copies of the
// program and its two libraries, so a test's runs leave the build alone, with a home of its own:
// a runtime folder only the user may enter, a configuration folder, and a sound server address
// nobody answers at.
struct ProgramCopy
{
    // Copies the program and makes the runtime folder; fails the test where either fails.
    void make();
    QString program() const;
    // Points the folders and the sound server of `env` into the home.
    void useHome(QProcessEnvironment &env) const;
    // Waits, within a bound, until the running instance answers on its socket. Asks often, so
    // what a test does next can reach the program while it is still putting up its splash.
    bool instanceAnswers() const;

    QTemporaryDir folder;
    QTemporaryDir home;
};
