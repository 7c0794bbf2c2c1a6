// The device access rule as `make install` lays it out, checked by udev's own
// verifier where the system has it, and by its grammar otherwise.

#include "common/DeviceTable.h"
#include "support/Programs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kRulesFile = QStringLiteral("lib/udev/rules.d/70-quillmere.rules");

// Every line: comma-separated KEY op "value" items, at least one match and one
// assignment; no MODE, GROUP or OWNER, so access goes to the seat's user only.
QStringList grammarErrors(const QString &text)
{
    static const QRegularExpression item(
        QStringLiteral(R"re(^(ACTION|KERNELS?|SUBSYSTEMS?|DRIVERS?|ATTRS?\{[\w./-]+\}|ENV\{\w+\}|TAG|OPTIONS)(==|!=|\+=|=)"[^"]*"$)re"));
    QStringList errors;
    int lineNumber = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool match = false, assign = false;
        for (const QString &part : line.split(QLatin1Char(','))) {
            const QRegularExpressionMatch m = item.match(part.trimmed());
            if (!m.hasMatch()) {
                errors << QStringLiteral("line %1: %2").arg(lineNumber).arg(part.trimmed());
                continue;
            }
            const QString op = m.captured(2);
            (op == QLatin1String("==") || op == QLatin1String("!=") ? match : assign) = true;
        }
        if (!match || !assign)
            errors << QStringLiteral("line %1 has no match or no assignment").arg(lineNumber);
    }
    return errors;
}

} // namespace

TEST(UdevRules, InstallPutsAVerifiedRuleForTheFamilyAndUinputInPlace)
{
    QTemporaryDir root;
    ASSERT_TRUE(quill::test::installBuild(root.path()));

    QFile file(QDir(root.path()).filePath(kRulesFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(grammarErrors(text), QStringList());

    const QString vendor = QStringLiteral("%1").arg(quill::kVendorId, 4, 16, QLatin1Char('0'));
    const QStringList rules = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^[^#].*\\S")));
    ASSERT_EQ(rules.size(), 4);
    EXPECT_TRUE(rules[0].contains(QStringLiteral("SUBSYSTEM==\"hidraw\"")) && rules[0].contains(vendor));
    EXPECT_TRUE(rules[1].contains(QStringLiteral("SUBSYSTEM==\"usb\"")) && rules[1].contains(vendor));
    EXPECT_TRUE(rules[2].contains(QStringLiteral("KERNEL==\"uinput\"")));
    // The kernel's own event nodes of the family: the seat's user's, for the
    // driver to hold while it serves the device, and never hidden from the
    // desktop (what reaches which node is tested on an emulated kernel).
    EXPECT_TRUE(rules[3].contains(QStringLiteral("SUBSYSTEM==\"input\"")) && rules[3].contains(QStringLiteral("KERNEL==\"event*\""))
                && rules[3].contains(vendor));
    for (const QString &rule : rules)
        EXPECT_TRUE(rule.contains(QStringLiteral("TAG+=\"uaccess\""))) << rule.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("LIBINPUT_IGNORE_DEVICE")));

    // The grammar check must refuse what udev refuses.
    EXPECT_FALSE(grammarErrors(QStringLiteral("SUBSYSTEM==\"hidraw\" TAG+=\"uaccess\"")).isEmpty());
    EXPECT_FALSE(grammarErrors(QStringLiteral("SUBSYSTEM==\"hidraw\", MODE=\"0666\"")).isEmpty());
    EXPECT_FALSE(grammarErrors(QStringLiteral("SUBSYSTEM==\"hidraw\"")).isEmpty());

    const QString udevadm = QStandardPaths::findExecutable(QStringLiteral("udevadm"));
    if (udevadm.isEmpty())
        return;
    QProcess verify;
    verify.start(udevadm, {QStringLiteral("verify"), file.fileName()});
    ASSERT_TRUE(verify.waitForFinished(30000));
    const QByteArray err = verify.readAllStandardError();
    if (err.contains("Unknown command")) // older udev has no verifier: the grammar check stands
        return;
    EXPECT_EQ(verify.exitCode(), 0) << err.toStdString();
}
