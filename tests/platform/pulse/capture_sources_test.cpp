// The sound server's capture sources as the Options dialog lists them, against the server
// test.sh runs (a null sink's monitor, and the source remapped from it), a second null sink
// loaded for the test, and servers that cannot be reached or never answer.
#include "platform/pulse/capture_sources.h"

#include "tests/support/sound_server.h"

#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr unsigned TimeoutMs = 2000;

QString pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

const pulse::CaptureSource *find(const std::vector<pulse::CaptureSource> &sources,
                                 const std::string &name)
{
    const auto at = std::find_if(sources.begin(), sources.end(),
                                 [&](const pulse::CaptureSource &s) { return s.name == name; });
    return at == sources.end() ? nullptr : &*at;
}

// The null sink's monitor and the source remapped from it, each by the description the server
// gives it (PulseAudio and PipeWire word them differently), as pactl lists them.
TEST(CaptureSources, ListsEverySourceByNameAndDescription)
{
    REQUIRE_SOUND_SERVER();
    const pulse::CaptureSourceList listed = pulse::listCaptureSources(TimeoutMs);
    ASSERT_TRUE(listed.sources) << listed.error;
    EXPECT_TRUE(listed.error.empty());
    std::vector<ListedSource> found;
    for (const pulse::CaptureSource &s : *listed.sources)
        found.push_back({QString::fromStdString(s.name), QString::fromStdString(s.description)});
    const std::vector<ListedSource> expected = pactlSources();
    EXPECT_EQ(found, expected);
    for (const char *name : {"ondavox_null.monitor", "ondavox_in"}) {
        const pulse::CaptureSource *source = find(*listed.sources, name);
        ASSERT_NE(source, nullptr) << name;
        EXPECT_FALSE(source->description.empty()) << name;
    }
}

TEST(CaptureSources, ASourceAddedIsListedAndOneRemovedIsNot)
{
    REQUIRE_SOUND_SERVER();
    const QString module = pactl({"load-module", "module-null-sink", "sink_name=ondavox_listed",
                                  "sink_properties=device.description=Listed"});
    ASSERT_FALSE(module.isEmpty()) << "pactl cannot load a second null sink";
    pulse::CaptureSourceList listed = pulse::listCaptureSources(TimeoutMs);
    pactl({"unload-module", module});
    ASSERT_TRUE(listed.sources) << listed.error;
    const pulse::CaptureSource *added = find(*listed.sources, "ondavox_listed.monitor");
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->description.find("Listed"), std::string::npos) << added->description;

    listed = pulse::listCaptureSources(TimeoutMs);
    ASSERT_TRUE(listed.sources) << listed.error;
    EXPECT_EQ(find(*listed.sources, "ondavox_listed.monitor"), nullptr);
    EXPECT_NE(find(*listed.sources, "ondavox_in"), nullptr);
}

TEST(CaptureSources, NoServerGivesNoListAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnv server("PULSE_SERVER", "unix:" + QFile::encodeName(dir.path()) + "/no-server");
    const pulse::CaptureSourceList listed = pulse::listCaptureSources(TimeoutMs);
    EXPECT_FALSE(listed.sources);
    EXPECT_NE(listed.error.find("cannot reach the sound server"), std::string::npos)
        << listed.error;
}

TEST(CaptureSources, AServerThatNeverAnswersIsGivenUpOnAtTheDeadline)
{
    // A socket that takes the connection and never says a word: a hung server.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));
    ScopedEnv server("PULSE_SERVER", "unix:" + QFile::encodeName(silent.fullServerName()));
    Watchdog watchdog(30s, "listing the sources of a silent server");
    const pulse::CaptureSourceList listed = pulse::listCaptureSources(300);
    EXPECT_FALSE(listed.sources);
    EXPECT_NE(listed.error.find("no answer from the sound server in time"), std::string::npos)
        << listed.error;
}

} // namespace
