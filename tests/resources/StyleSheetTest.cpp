// Qt drops every rule after the first it cannot parse and says so in one
// warning: each style sheet of the programs parses whole.

#include "support/CapturedLog.h"
#include "tools/qtfaults/QtFaultMessages.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QStringList styleSheetFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral(QUILLMERE_SOURCE_DIR), {QStringLiteral("*.qss")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(QLatin1String("/build")))
            files << path;
    }
    files.sort();
    return files;
}

} // namespace

TEST(StyleSheets, EveryFileParses)
{
    const QStringList files = styleSheetFiles();
    ASSERT_GE(files.size(), 2) << "the agent's and the guide's style sheets";
    for (const QString &path : files) {
        SCOPED_TRACE(qPrintable(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(file.readAll());
        quill::test::CapturedLog log;
        qApp->setStyleSheet(sheet);
        // Qt parses the application's sheet when it first styles a widget.
        QWidget host;
        auto *label = new QLabel(QStringLiteral("text"), &host);
        auto *button = new QPushButton(QStringLiteral("OK"), &host);
        host.ensurePolished();
        label->ensurePolished();
        button->ensurePolished();
        qApp->setStyleSheet(QString());
        EXPECT_TRUE(log.matching(QStringLiteral("Could not parse")).isEmpty());
    }
}

TEST(StyleSheets, WarningsThatAreFaults)
{
    const struct
    {
        const char *message;
        bool fault;
    } cases[] = {
        {"Could not parse application stylesheet", true},
        {"Could not parse stylesheet of object QLabel(0x55d0c, name = \"Title\")", true},
        {"QObject::connect: No such signal QPushButton::clickd()", true},
        {"QObject::connect: No such slot quill::PairDevice::onRefresh()", true},
        {"QMetaObject::connectSlotsByName: No matching signal for on_PairDeviceOkBtn_clicked()", true},
        // The change-pairing dialog's answers are signals of such names.
        {"QMetaObject::connectSlotsByName: No matching signal for on_remove_device()", false},
        {"QMetaObject::connectSlotsByName: No matching signal for on_replace_device()", false},
        {"QMetaObject::connectSlotsByName: No matching signal for on_stackedWidget_currentChanged(int)", true},
        {"QWidget::setMinimumSize: (/QLabel) Negative sizes (-1,-1) are not possible", false},
        {"device 3 left", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quill::qtfaults::isFaultMessage(QString::fromLatin1(c.message)), c.fault) << c.message;
}
