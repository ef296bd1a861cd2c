// No program or library the build makes looks for libraries in the folder it is started from:
// an empty element of a search path (as in "$ORIGIN:" or ":::") or a relative one is read by
// the dynamic linker against the working folder, so a library dropped where the operator
// happens to start the program would be loaded and run.
#include "tests/binaries/elf_search_paths.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The program and library files the build makes that are there: a target left out of the
// default build (a tool built on demand) may not be.
QStringList builtBinaries(QString *error)
{
    QFile list(QStringLiteral(BINARY_LIST));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = list.fileName() + QStringLiteral(": ") + list.errorString();
        return {};
    }
    QStringList files;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString file = QString::fromLocal8Bit(line.trimmed());
        if (!file.isEmpty() && QFileInfo::exists(file))
            files << QFileInfo(file).absoluteFilePath();
    }
    return files;
}

// Why an element of a search path is looked up against the working folder, or an empty text.
QString workingFolderElement(const QString &element)
{
    if (element.isEmpty())
        return QStringLiteral("an empty element");
    if (!element.startsWith(u'/') && !element.startsWith(QLatin1String("$ORIGIN")) &&
        !element.startsWith(QLatin1String("${ORIGIN}")))
        return QStringLiteral("the relative element \"%1\"").arg(element);
    return QString();
}

TEST(Binaries, NoneLooksForLibrariesInTheWorkingFolder)
{
    QString listError;
    const QStringList binaries = builtBinaries(&listError);
    ASSERT_TRUE(listError.isEmpty()) << qPrintable(listError);
    for (const char *shipped : {ONDAVOX_PROGRAM, TAPEVINE_MODULE, PLATFORM_LIBRARY, REGISTER_TOOL})
        EXPECT_TRUE(
            binaries.contains(QFileInfo(QString::fromLocal8Bit(shipped)).absoluteFilePath()))
            << shipped << " was not among the binaries found";

    for (const QString &binary : binaries) {
        QString error;
        const auto paths = readSearchPaths(binary, &error);
        ASSERT_TRUE(paths) << qPrintable(binary) << ": " << qPrintable(error);
        for (const auto &[name, list] :
             {std::pair{"RPATH", paths->rpath}, std::pair{"RUNPATH", paths->runpath}}) {
            QStringList why;
            for (const QString &element : list) {
                if (const QString reason = workingFolderElement(element); !reason.isEmpty())
                    why << reason;
            }
            EXPECT_TRUE(why.isEmpty())
                << qPrintable(binary) << ": " << name << " [" << qPrintable(list.join(u':'))
                << "] holds " << qPrintable(why.join(QStringLiteral(", ")));
        }
    }
}

struct Element
{
    const char *what;
    const char *text;
    bool workingFolder;
};

class BinariesSearchPathElement : public ::testing::TestWithParam<Element>
{
};

TEST_P(BinariesSearchPathElement, IsToldWhenTheWorkingFolderIsMeant)
{
    EXPECT_EQ(!workingFolderElement(QString::fromLatin1(GetParam().text)).isEmpty(),
              GetParam().workingFolder);
}

INSTANTIATE_TEST_SUITE_P(Elements, BinariesSearchPathElement,
                         ::testing::Values(Element{"empty", "", true}, Element{"dot", ".", true},
                                           Element{"relative", "lib", true},
                                           Element{"origin", "$ORIGIN", false},
                                           Element{"below_origin", "$ORIGIN/../program", false},
                                           Element{"braced_origin", "${ORIGIN}/lib", false},
                                           Element{"absolute", "/usr/lib", false}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
