#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>

// One studio of the tests of several studios on one calls folder: the folder peer (the
// program's main window with simulated capture, driven by commands on its standard input) in
// a program folder, configuration folder and runtime folder of its own.
struct StudioOptions
{
    QString peer;        // the folder peer program
    QString module;      // the recorder module, linked into the program folder
    QString callsFolder; // stored as the calls folder before the start
    // The studio's wall clock against the real one, by libfaketime; its steady clock and the
    // file times it reads stay real, as on a machine whose clock is set wrong.
    std::chrono::seconds clockOffset{0};
    // The host name, in a UTS namespace of the studio's own; empty for this machine's.
    QString hostName;
    // The level of the square wave its capture delivers; negative for the driver's ramp.
    int level = -1;
};

class Studio
{
public:
    // How long a studio is given to answer one command.
    static constexpr std::chrono::milliseconds AnswersWithin{20000};

    Studio() = default;
    ~Studio();
    Studio(const Studio &) = delete;
    Studio &operator=(const Studio &) = delete;

    // Starts the studio; why not when it cannot.
    std::optional<QString> start(const StudioOptions &options);
    // Why a clock offset cannot be had here (libfaketime missing); none when it can.
    static std::optional<QString> clockOffsetMissing();

    void send(const QString &command);
    // The answer to the command sent first of those not answered yet, a line each;
    // "<no answer>" as its last line when none came within AnswersWithin.
    QStringList answer();
    QStringList ask(const QString &command);
    // Asks "list" until a row passes, within limit: that row, or none.
    QString rowWhere(const std::function<bool(const QString &)> &passes,
                     std::chrono::milliseconds limit);
    // Asks "asked" until something is said, within limit: what was said.
    QStringList toldWithin(std::chrono::milliseconds limit);

    // Ends the program at once (SIGKILL), as a crash or a pulled plug would.
    void kill();
    qint64 processId() const { return m_process.processId(); }

private:
    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QProcess m_process;
};
