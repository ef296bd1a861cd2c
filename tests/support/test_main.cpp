// The main of every test binary. Tests run on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise: test discovery runs these binaries at build time, where there may be no
// display. The debug lines of the program, the recorder and the platform layer, off by default, are
// switched on so tests can read them. Every test
// process gets a configuration folder of its own, so no test reads or writes the user's
// settings or class registry.
#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QLoggingCategory::setFilterRules(
        QStringLiteral("tapevine.*.debug=true\nondavox.*.debug=true\nplatform.*.debug=true"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
