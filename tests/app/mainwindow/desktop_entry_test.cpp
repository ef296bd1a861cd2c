// The desktop entry that puts Ondavox in the user's menu, written by the script that run.sh
// runs, for a program folder whose name holds the characters an entry must escape.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A string value of a desktop entry as it reads: \\ is one backslash.
QString stringValue(const QString &written)
{
    QString value;
    for (qsizetype i = 0; i < written.size(); ++i) {
        // A pair is folded by stepping over its first backslash and keeping the second, so three
        // backslashes read as two. A lone backslash is kept, also at the very end.
        if (written[i] == u'\\' && i + 1 < written.size() && written[i + 1] == u'\\')
            ++i;
        value += written[i];
    }
    return value;
}

// The one quoted argument of an Exec value, as the desktop runs it.
QString execProgram(const QString &written)
{
    // Two layers are undone, in the reverse order of writing: first the string escapes, then the
    // quoting. A dollar sign written as \\$ becomes \$ here and $ in the loop below.
    const QString value = stringValue(written);
    if (!value.startsWith(u'"') || !value.endsWith(u'"'))
        return {};
    QString program;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        // The bound i + 2 leaves a backslash right before the closing quote as it is, so the quote
        // is never taken into the program. For the percent sign, value[i + 1] is at worst that
        // closing quote, so it is in range.
        if (value[i] == u'\\' && i + 2 < value.size())
            ++i;
        else if (value[i] == u'%' && value[i + 1] == u'%')
            ++i;
        program += value[i];
    }
    return program;
}

class DesktopEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A space, a dollar sign, double quotes, backticks, a percent sign and one backslash,
        // which the source has to double.
        folder = base.filePath(QStringLiteral("Ondavox $HOME \"studio\" `a` 100% \\x"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DESKTOP_TEMPLATE), folder + "/ondavox.desktop"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DESKTOP_ICON), folder + "/ondavox.svg"));
        QFile program(folder + QStringLiteral("/ondavox"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.setPermissions(program.permissions() | QFile::ExeOwner);
    }

    // Runs the script; its entry's lines, or none when it failed.
    QStringList install()
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("/bin/bash"), {QStringLiteral(INSTALL_SCRIPT), folder});
        // The function returns a value, so gtest's ASSERT macros, which return nothing, cannot be
        // used in it. The failure is recorded instead, and the empty list stops the test that
        // called.
        if (!script.waitForFinished(30000) || script.exitCode() != 0) {
            ADD_FAILURE() << script.readAllStandardError().toStdString();
            return {};
        }
        QFile entry(data.filePath(QStringLiteral("applications/ondavox.desktop")));
        if (!entry.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(entry.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    static QString value(const QStringList &lines, const QString &key)
    {
        // The equals sign is part of what is matched, so Exec does not find the TryExec line. The
        // first match wins.
        for (const QString &line : lines)
            if (line.startsWith(key + u'='))
                return line.mid(key.size() + 1);
        return {};
    }

    QTemporaryDir base;
    QTemporaryDir data;
    QString folder;
};

TEST_F(DesktopEntry, RunsTheProgramAndShowsTheIconFromTheProgramFolder)
{
    const QStringList lines = install();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    EXPECT_EQ(execProgram(value(lines, QStringLiteral("Exec"))), folder + "/ondavox");
    EXPECT_EQ(stringValue(value(lines, QStringLiteral("TryExec"))), folder + "/ondavox");
    EXPECT_EQ(stringValue(value(lines, QStringLiteral("Icon"))), folder + "/ondavox.svg");
    EXPECT_EQ(value(lines, QStringLiteral("Name")), QStringLiteral("Ondavox"));
    EXPECT_EQ(lines.filter(QStringLiteral("Exec=")).size(), 2) << "Exec and TryExec, once each";
}

TEST_F(DesktopEntry, PassesTheValidator)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP()
            << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    ASSERT_FALSE(install().isEmpty());
    QProcess check;
    check.start(validator, {data.filePath(QStringLiteral("applications/ondavox.desktop"))});
    ASSERT_TRUE(check.waitForFinished(30000));
    // The streamed text is read only if this check fails. When it passes, the output is still
    // unread for the next line.
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    EXPECT_TRUE(check.readAllStandardOutput().isEmpty()) << "no hints either";
}

} // namespace
