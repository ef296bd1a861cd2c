/*
 * Runs the tapevine-register command as a separate process and checks its exit code, its output
 * and what it leaves in the registry file. The fixture gives each test a temporary folder to hold
 * the command's configuration and points this process's own registry lookups at the file the
 * command writes there. A test prepares that folder, runs the command, then makes its assertions
 * on the outcome and on the registry. Parameterised tests cover a registry that has to be left
 * alone and a table of command lines that fail.
 */
#include "tests/platform/ole/test_module_ids.h"

#include "platform/ole/class_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString testModule = QStringLiteral(OLE_TEST_MODULE);

struct ToolRun
{
    // Stays -1 when the command did not end normally, so a run that broke off cannot pass for one
    // that exited with the 0, 1 or 2 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the command with its configuration folder, and so its registry, in configHome.
ToolRun runRegister(const QStringList &arguments, const QString &configHome)
{
    QProcess process;
    // Starts from this process's environment because setProcessEnvironment replaces the whole set:
    // with XDG_CONFIG_HOME alone the command would lose variables such as PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAPEVINE_REGISTER), arguments);
    ToolRun run;
    // waitForFinished returns false when 30 seconds pass and also when the command could not be
    // started; a crash shows only in exitStatus.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "tapevine-register did not finish: " << qPrintable(process.errorString());
        // A command that timed out is still running here, so it is ended and waited for; otherwise
        // it could go on writing to the folder while the test continues.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

class TapevineRegister : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works in a folder
        // that was never made.
        ASSERT_TRUE(dir.isValid());
        // The file the command writes, for this process to read.
        ole::setRegistryFilePath(dir.path() + QStringLiteral("/ondavox-objects/registry.ini"));
    }
    // The path belongs to the process, not to the fixture, so it has to be reset between tests.
    // TearDown runs before dir is destroyed and its folder deleted.
    void TearDown() override { ole::setRegistryFilePath(QString()); }

    QTemporaryDir dir;
};

// Both runs share one configuration folder. The lookups between them prove that the entries
// existed, so finding none at the end is the work of the second run.
TEST_F(TapevineRegister, RegistersAndUnregistersTheModule)
{
    const ToolRun registered = runRegister({testModule}, dir.path());
    EXPECT_EQ(registered.exitCode, 0) << qPrintable(registered.err);
    EXPECT_EQ(registered.out, QStringLiteral("DllRegisterServer: 0x00000000\n"));

    const auto entry = ole::findClass(testmodule::counterClass);
    ASSERT_TRUE(entry);
    // Canonical paths are compared because one file can be spelled in several ways, through links
    // or dots for instance.
    EXPECT_EQ(QFileInfo(entry->modulePath).canonicalFilePath(),
              QFileInfo(testModule).canonicalFilePath());
    EXPECT_EQ(ole::clsidFromProgId(QString::fromLatin1(testmodule::progId)),
              testmodule::counterClass);
    EXPECT_TRUE(ole::findTypeLib(testmodule::typeLibrary, testmodule::typeLibraryMajor,
                                 testmodule::typeLibraryMinor));

    const ToolRun unregistered =
        runRegister({QStringLiteral("--unregister"), testModule}, dir.path());
    EXPECT_EQ(unregistered.exitCode, 0) << qPrintable(unregistered.err);
    EXPECT_EQ(unregistered.out, QStringLiteral("DllUnregisterServer: 0x00000000\n"));
    EXPECT_EQ(ole::findClass(testmodule::counterClass), std::nullopt);
    EXPECT_EQ(ole::clsidFromProgId(QString::fromLatin1(testmodule::progId)), std::nullopt);
    EXPECT_EQ(ole::findTypeLib(testmodule::typeLibrary, testmodule::typeLibraryMajor,
                               testmodule::typeLibraryMinor),
              std::nullopt);
}

// Registering from a folder others may write succeeds, with a warning that containers will
// pass the registration over.
TEST_F(TapevineRegister, WarnsOfAFolderContainersWillNotLoadFrom)
{
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The mode is set explicitly because mkpath leaves it to the umask: 022 would give 0755,
    // without the group write bit. 0775 gives that bit to the group but not to others, which is
    // why the warning expected below speaks of the group.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    const QString module = folder + QStringLiteral("/libcounter.so");
    ASSERT_TRUE(QFile::copy(testModule, module));

    const ToolRun run = runRegister({module}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QStringLiteral("warning: ") + folder +
                                 QStringLiteral(" is writable by its group, so containers will "
                                                "not load the module from there")))
        << qPrintable(run.err);
    EXPECT_TRUE(ole::findClass(testmodule::counterClass));
}

TEST_F(TapevineRegister, RegistersFromASafeFolderWithoutAWord)
{
    const QString module = dir.filePath(QStringLiteral("safe/libcounter.so"));
    // Here the umask decides the folder's mode, unlike in the test above, which adds group write
    // itself.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(module).absolutePath()));
    ASSERT_TRUE(QFile::copy(testModule, module));
    const ToolRun run = runRegister({module}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.err.contains(QStringLiteral("warning"))) << qPrintable(run.err);
}

TEST_F(TapevineRegister, RelativeModuleNameIsTheFileInTheCurrentFolder)
{
    // Sets up its own process because runRegister has no way to choose a working directory. The
    // directory is changed for the command only, not for this process.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QFileInfo(testModule).absolutePath());
    process.start(QStringLiteral(TAPEVINE_REGISTER), {QFileInfo(testModule).fileName()});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const auto entry = ole::findClass(testmodule::counterClass);
    ASSERT_TRUE(entry);
    // A bare file name would mean something only to a process started in the same folder, so the
    // entry has to hold a full path.
    EXPECT_TRUE(QFileInfo(entry->modulePath).isAbsolute());
}

enum class NotOwn { Link, AnotherUsersFile };

// GoogleTest finds this through the enum's namespace and uses it to show the parameter by name in
// its messages.
void PrintTo(NotOwn kind, std::ostream *out)
{
    *out << (kind == NotOwn::Link ? "a link" : "another user's file");
}

class TapevineRegisterNotOwn : public TapevineRegister, public testing::WithParamInterface<NotOwn>
{
};

// A registry.ini that links to another user's registry, or is another user's file, is left as
// it is: the command fails and says why instead of replacing that file with one of its own.
TEST_P(TapevineRegisterNotOwn, LeavesTheRegistryAloneAndSaysWhy)
{
    const QString registry = dir.filePath(QStringLiteral("ondavox-objects/registry.ini"));
    const QByteArray theirs =
        "[ProgId Other.Class.1]\nClass={AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\n";
    // The file that holds the other registry's text. In the link case it lies elsewhere and
    // registry points to it; otherwise the two are the same path.
    QString target = registry;
    // The skip leaves the test body before anything is created. The link case needs no special
    // rights, so it runs for every user.
    if (GetParam() == NotOwn::Link)
        target = dir.filePath(QStringLiteral("other-user/registry.ini"));
    else if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // When target and registry are the same path the second call finds the folder already there,
    // which mkpath counts as success.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registry).absolutePath()));
    {
        // The inner block closes the file, and so flushes its text to disk, before the command
        // runs.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
    }
    if (GetParam() == NotOwn::Link)
        ASSERT_TRUE(QFile::link(target, registry));
    else
        ASSERT_EQ(::chown(QFile::encodeName(registry).constData(), 65534, 65534), 0);

    const ToolRun run = runRegister({testModule}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    // The result line shows that the module was loaded and its entry point called; the failure
    // comes from the registration itself.
    EXPECT_EQ(run.out, QStringLiteral("DllRegisterServer: 0x80040200\n"));
    EXPECT_TRUE(run.err.contains(GetParam() == NotOwn::Link
                                     ? QStringLiteral("symbolic link")
                                     : QStringLiteral("owned by user 65534")))
        << qPrintable(run.err);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), theirs);
    // Needed besides the comparison of contents: putting a new file in place of the link would
    // leave the target's text unchanged, yet the link would be gone.
    EXPECT_EQ(QFileInfo(registry).isSymLink(), GetParam() == NotOwn::Link);
    struct stat info
    {
    };
    // stat follows links, so the owner read is that of the target. In the link case this is the
    // user running the test, who created it; in the other it must still be the one set by chown.
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, GetParam() == NotOwn::Link ? ::geteuid() : 65534u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TapevineRegisterNotOwn,
                         testing::Values(NotOwn::Link, NotOwn::AnotherUsersFile),
                         [](const auto &info) {
                             return std::string(info.param == NotOwn::Link ? "Link"
                                                                           : "AnotherUsersFile");
                         });

enum class Config { Writable, Unwritable, Unreadable };

struct Failure
{
    const char *name;
    // May hold the placeholders @MODULE@, @PLATFORM@ and @MISSING@, which the test body replaces,
    // since the temporary folder is not known until the test runs.
    QStringList arguments;
    Config config;
    int exitCode;
    const char *out; // the whole standard output expected
    const char *err; // part of the standard error expected
};

void PrintTo(const Failure &f, std::ostream *out)
{
    *out << f.name;
}

class TapevineRegisterFailure : public TapevineRegister, public testing::WithParamInterface<Failure>
{
};

TEST_P(TapevineRegisterFailure, ExitsNonZeroAndSaysWhy)
{
    const Failure &f = GetParam();
    QString configHome = dir.path();
    if (f.config == Config::Unwritable) {
        // A configuration folder that is a plain file: nothing can be written under it.
        configHome = dir.filePath(QStringLiteral("plain"));
        // Opening for writing is enough to create the file. Making a folder beneath a plain file
        // fails even for root, whom permission bits would not stop.
        QFile file(configHome);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (f.config == Config::Unreadable) {
        // A registry with a line no registry holds: it may name other classes, so it is left
        // for someone to mend rather than replaced.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("ondavox-objects"))));
        QFile file(dir.filePath(QStringLiteral("ondavox-objects/registry.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[ProgId Other.Class.1]\nClass={AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\n"
                   "just some words\n");
    }
    QStringList arguments;
    // Each argument is copied first because replace changes the string in place and the parameter
    // is const.
    for (const QString &argument : f.arguments)
        arguments << QString(argument)
                         .replace(QStringLiteral("@MODULE@"), testModule)
                         .replace(QStringLiteral("@PLATFORM@"),
                                  QStringLiteral(ONDAVOX_PLATFORM_LIBRARY))
                         .replace(QStringLiteral("@MISSING@"),
                                  dir.filePath(QStringLiteral("none.so")));

    const ToolRun run = runRegister(arguments, configHome);
    EXPECT_EQ(run.exitCode, f.exitCode);
    EXPECT_EQ(run.out, QString::fromLatin1(f.out));
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(f.err))) << qPrintable(run.err);
    // Holds for every row: whatever the reason for the failure, the test module's class must not
    // be left registered.
    EXPECT_EQ(ole::findClass(testmodule::counterClass), std::nullopt);
}

// Exit code 2 goes with a wrong command line, 1 with a command line that was accepted but could
// not be carried out. Standard output stays empty unless the entry point was called, so only the
// two registry rows expect a result line. @PLATFORM@ stands for a library that loads but lacks the
// entry points, which keeps "has no DllRegisterServer" apart from "cannot load". Each name also
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapevineRegisterFailure,
    testing::Values(
        Failure{"NoArguments", {}, Config::Writable, 2, "", "Usage: tapevine-register"},
        Failure{"UnregisterWithoutModule", {"--unregister"}, Config::Writable, 2, "", "Usage"},
        Failure{"TwoModules", {"@MODULE@", "@MODULE@"}, Config::Writable, 2, "", "Usage"},
        Failure{"UnknownOption", {"--bogus", "@MODULE@"}, Config::Writable, 2, "", "Usage"},
        Failure{"MissingModule", {"@MISSING@"}, Config::Writable, 1, "", "cannot load"},
        Failure{"ModuleWithoutEntryPoint",
                {"@PLATFORM@"},
                Config::Writable,
                1,
                "",
                "has no DllRegisterServer"},
        Failure{"UnregisterWithoutEntryPoint",
                {"--unregister", "@PLATFORM@"},
                Config::Writable,
                1,
                "",
                "has no DllUnregisterServer"},
        Failure{"RegistryNotWritable",
                {"@MODULE@"},
                Config::Unwritable,
                1,
                "DllRegisterServer: 0x80040200\n",
                "DllRegisterServer"},
        Failure{"RegistryNotReadable",
                {"@MODULE@"},
                Config::Unreadable,
                1,
                "DllRegisterServer: 0x80040200\n",
                "registry.ini, line 3"}),
    [](const testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

} // namespace
