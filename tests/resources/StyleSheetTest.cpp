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
        // Also for a signal whose name reads like such a slot: the binding
        // still goes looking for an object of that name.
        {"QMetaObject::connectSlotsByName: No matching signal for on_remove_device()", true},
        {"QObject::connect: Cannot connect (nullptr)::clicked() to quill::PairDevice::onRefresh()", true},
        {"QObject::connect(QPushButton, Unknown): invalid nullptr parameter", true},
        {"QMetaObject::connectSlotsByName: No matching signal for on_stackedWidget_currentChanged(int)", true},
        {"QWidget::setMinimumSize: (/QLabel) Negative sizes (-1,-1) are not possible", false},
        {"device 3 left", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quill::qtfaults::isFaultMessage(QString::fromLatin1(c.message)), c.fault) << c.message;
}

// A warning Qt logs is told from one of this project's: the project's log
// calls carry their place, Qt's libraries' do not. Tried on warnings logged
// for real, then on the cases around them.
TEST(StyleSheets, QtWarningsAreToldFromTheProjectsOwn)
{
    QStringList seen;
    quill::qtfaults::watchForQtWarnings([&seen](const QString &message) { seen << message; });
    QWidget widget;
    widget.setMinimumSize(-1, -1); // Qt: "Negative sizes ... are not possible"
    qWarning("a warning of the project's own");
    quill::qtfaults::watchForQtWarnings({});
    ASSERT_EQ(seen.size(), 1) << qPrintable(seen.join(QLatin1Char('\n')));
    EXPECT_TRUE(seen.first().contains(QLatin1String("Negative sizes")));

    const struct
    {
        const char *what;
        QtMsgType type;
        const char *file;
        const char *message;
        bool qts;
    } cases[] = {
        {"Qt's, no place", QtWarningMsg, nullptr, "requestActivate() called for QWidgetWindow", true},
        {"Qt's, critical", QtCriticalMsg, nullptr, "QPainter::begin: Paint device returned engine == 0", true},
        {"Qt's inline code", QtWarningMsg, "/usr/include/x86_64-linux-gnu/qt5/QtCore/qlist.h", "QList: index", true},
        {"the project's", QtWarningMsg, "../../agent/pages/display/MainWindowVirtualArea.cpp", "no size", false},
        {"a debug line", QtDebugMsg, nullptr, "QWidget::repaint", false},
        {"the platform's note", QtWarningMsg, nullptr, "This plugin does not support raise()", false},
        {"the platform plugin's", QtWarningMsg, nullptr, "QXcbConnection: XCB error: 8 (BadMatch)", false},
    };
    for (const auto &c : cases) {
        const bool platform = QByteArray(c.what) == "the platform plugin's";
        const QMessageLogContext context(c.file, 1, nullptr, platform ? "qt.qpa.xcb" : "default");
        EXPECT_EQ(quill::qtfaults::isQtWarning(c.type, context, QString::fromLatin1(c.message)), c.qts) << c.what;
    }
}
