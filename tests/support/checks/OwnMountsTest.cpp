// A test that runs again in a mount namespace of its own has the child's
// verdict: its pass a pass, its failure a failure, its skip a skip. The
// outer run is a test program run on one test, as ctest runs it; its verdict
// is read from its own report, since its output holds the child's too.

#include "support/Bounds.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The outer run's word on its one test: "passed", "failed", "skipped", or
// why there is none.
QString verdictIn(const QString &report)
{
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no report");
    const QJsonArray suites = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("testsuites")).toArray();
    for (const QJsonValue &suite : suites) {
        for (const QJsonValue &test : suite.toObject().value(QStringLiteral("testsuite")).toArray()) {
            const QJsonObject t = test.toObject();
            if (!t.value(QStringLiteral("failures")).toArray().isEmpty())
                return QStringLiteral("failed");
            return t.value(QStringLiteral("result")).toString() == QLatin1String("SKIPPED") ? QStringLiteral("skipped")
                                                                                             : QStringLiteral("passed");
        }
    }
    return QStringLiteral("no test in the report");
}

} // namespace

TEST(OwnMounts, TheTestHasTheVerdictOfItsRunInItsOwnNamespace)
{
    const struct
    {
        const char *test;
        const char *verdict;
    } cases[] = {
        {"OwnMountsChild.Passes", "passed"},
        {"OwnMountsChild.Fails", "failed"},
        {"OwnMountsChild.Skips", "skipped"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        const QString report = dir.filePath(QLatin1String(c.test) + QStringLiteral(".json"));
        QProcess outer;
        outer.setProcessChannelMode(QProcess::MergedChannels);
        outer.start(QStringLiteral(QUILLMERE_TEST_OWNMOUNTS),
                    {QStringLiteral("--gtest_filter=") + c.test, QStringLiteral("--gtest_output=json:") + report});
        ASSERT_TRUE(outer.waitForFinished(quill::test::scaledMs(120000)));
        const QByteArray output = outer.readAll();
        if (output.contains("no filesystem of the test's own can be mounted"))
            GTEST_SKIP() << "no mount namespace here: " << output.constData();
        // Shown without gtest's skip mark, which ctest would take for this
        // test's own.
        EXPECT_EQ(verdictIn(report), QLatin1String(c.verdict))
            << QByteArray(output).replace("[  SKIPPED ]", "[ (skipped) ]").constData();
    }
}
