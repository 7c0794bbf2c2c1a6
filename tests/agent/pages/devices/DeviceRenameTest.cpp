// Renaming a pen display in the real window: from its page and its home
// tile, with an accented and a Chinese name, and what leaves it unchanged;
// and a name typed and ended with Enter, the pen display's and the remote's.

#include "WindowFixture.h"

#include "agent/pages/devices/EditDeviceName.h"
#include "agent/widgets/TextWidgets.h"
#include "support/Spin.h"

#include "ui_EditDeviceName.h"
#include "ui_PentabletWidget.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kDisplay = "M5c1028bd520a";
constexpr const char *kRemote = "M5c1028bd5202";

// Runs `whileOpen` on the rename dialog once it is open.
void whenRenameOpens(std::function<void(EditDeviceName *)> whileOpen)
{
    QTimer::singleShot(0, [whileOpen] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<EditDeviceName *>(w); dialog && dialog->isVisible()) {
                whileOpen(dialog);
                return;
            }
    });
}

// Once the dialog has the keyboard, types `name` over the text of the widget
// that has the focus, as a user does, and presses Enter; the focused
// widget's name. A dialog Enter left open is closed.
QString typeAndPressEnter(QDialog *dialog, const QString &name)
{
    EXPECT_TRUE(spinUntil([dialog] { return QApplication::activeWindow() == dialog; }, 20000));
    QWidget *focused = QApplication::focusWidget();
    const QString focusedName = focused ? focused->objectName() : QString();
    if (focused) {
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, name);
        QTest::keyClick(focused, Qt::Key_Return);
    }
    EXPECT_FALSE(dialog->isVisible()) << "Enter left the dialog open";
    if (dialog->isVisible())
        dialog->reject();
    return focusedName;
}

void typeAndConfirm(EditDeviceName *dialog, const QString &name, const QString &notes)
{
    dialog->form()->edit_app_lineEdit_display->setText(name);
    dialog->form()->edit_app_textEdit_notes->setPlainText(notes);
    QTest::mouseClick(dialog->form()->edit_app_pushButton_ok, Qt::LeftButton);
}

class DeviceRenameTest : public DeviceWindowTest
{
protected:
    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        driver->devices = {listedDevice(1, 0x520A, kDisplay, "display", 0x30),
                           listedDevice(2, 0x5202, kRemote, "remote", 0x21)};
        openWindow();
        ASSERT_EQ(window->devicePages().size(), 1);
        page = window->devicePages()[0];
        entry = window->pageOf(ui->listWidget_left->item(1)) == page ? ui->listWidget_left->item(1) : nullptr;
        ASSERT_NE(entry, nullptr);
        record = page->GetWidgetTablet()->GetTabletXMLData();
        ASSERT_NE(record, nullptr);
    }
    PentabletWidget *page = nullptr;
    QListWidgetItem *entry = nullptr;
    tagTablet_XMLData *record = nullptr;

    // The record's name and notes as a fresh load of config.xml gives them.
    QPair<QString, QString> storedNameAndNotes()
    {
        CTablet again;
        again.m_DeviceAttributes = page->GetWidgetTablet()->m_DeviceAttributes;
        EXPECT_TRUE(again.AddDevice(*page->GetWidgetTablet()->m_DeviceList.first()));
        const tagTablet_XMLData *loaded = again.GetTabletXMLData();
        return loaded ? qMakePair(QString::fromUtf8(loaded->Name), QString::fromUtf8(loaded->Notes))
                      : QPair<QString, QString>();
    }
};

TEST_F(DeviceRenameTest, ANameOutsideAsciiReachesEveryPlaceAndComesBack)
{
    const QString name = QStringLiteral("Zoë 数位屏");
    const QString notes = QStringLiteral("<b>desk</b> & studio");
    whenRenameOpens([&](EditDeviceName *dialog) { typeAndConfirm(dialog, name, notes); });
    QTest::mouseClick(page->form()->pushButton_editDisplayName, Qt::LeftButton);

    EXPECT_EQ(page->form()->PenDisplayNameLabel->text(), name);
    EXPECT_EQ(entry->text(), name);
    EXPECT_EQ(entry->toolTip(), name);
    EXPECT_EQ(ui->widget_home_1->titleLabel()->text(), name);
    EXPECT_EQ(ui->DisplayNameLabel->text(), name);
    EXPECT_EQ(QString::fromUtf8(record->Name), name);
    EXPECT_EQ(storedNameAndNotes(), qMakePair(name, notes));

    // Opened again, the dialog shows both unchanged; cancelling keeps them.
    QString shownName, shownNotes;
    whenRenameOpens([&](EditDeviceName *dialog) {
        shownName = dialog->GetControllerName();
        shownNotes = dialog->GetNotesText();
        QTest::mouseClick(dialog->form()->edit_app_pushButton_cancel, Qt::LeftButton);
    });
    window->onHomeItemClickedRenameButton(entry);
    EXPECT_EQ(shownName, name);
    EXPECT_EQ(shownNotes, notes);
    EXPECT_EQ(storedNameAndNotes(), qMakePair(name, notes));
}

TEST_F(DeviceRenameTest, EscapeOrADeviceChangeLeavesEverythingAsItWas)
{
    const QByteArray before = config();
    const QString label = page->form()->PenDisplayNameLabel->text();
    whenRenameOpens([](EditDeviceName *dialog) {
        dialog->form()->edit_app_lineEdit_display->setText(QStringLiteral("Other"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    window->onPushButtonEditDisplayNameClicked(page->GetWidgetTablet()->m_nIndex);
    whenRenameOpens([this](EditDeviceName *dialog) {
        dialog->form()->edit_app_lineEdit_display->setText(QStringLiteral("Other"));
        emit window->PenTabletChange();
    });
    window->onPushButtonEditDisplayNameClicked(page->GetWidgetTablet()->m_nIndex);
    EXPECT_EQ(page->form()->PenDisplayNameLabel->text(), label);
    EXPECT_NE(entry->text(), QStringLiteral("Other"));
    EXPECT_EQ(config(), before);
}

// Edit Device Name opens with the focus in its name field; what is typed
// there and ended with Enter is saved as OK saves it.
TEST_F(DeviceRenameTest, ANameTypedAndEndedWithEnterIsSaved)
{
    const QString name = QStringLiteral("Studio Display");
    QString focused;
    whenRenameOpens([&](EditDeviceName *dialog) { focused = typeAndPressEnter(dialog, name); });
    QTest::mouseClick(page->form()->pushButton_editDisplayName, Qt::LeftButton);
    EXPECT_EQ(focused, QStringLiteral("edit_app_lineEdit_display"));
    EXPECT_EQ(storedNameAndNotes().first, name);
    EXPECT_EQ(entry->text(), name);
    EXPECT_EQ(page->form()->PenDisplayNameLabel->text(), name);
}

// The remote's Rename Controller, opened from its home tile, the same way.
TEST_F(DeviceRenameTest, ARemotesNameTypedAndEndedWithEnterIsSaved)
{
    ASSERT_EQ(window->remotePages().size(), 1);
    QListWidgetItem *remoteEntry = nullptr;
    for (int row = 0; row < ui->listWidget_left->count(); ++row)
        if (window->pageOf(ui->listWidget_left->item(row)) == window->remotePages()[0])
            remoteEntry = ui->listWidget_left->item(row);
    ASSERT_NE(remoteEntry, nullptr);
    const QString name = QStringLiteral("Desk Keys");
    QString focused;
    QObject::connect(window.get(), &MainWindow::remoteRenameOpened, [&](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] { focused = typeAndPressEnter(qobject_cast<QDialog *>(dialog), name); });
    });
    window->onHomeItemClickedRenameButton(remoteEntry);
    EXPECT_EQ(focused, QStringLiteral("RenameControllerlineEdit"));
    EXPECT_EQ(configDocument().elementsByTagName(kRemote).at(0).firstChildElement().attribute(QStringLiteral("name")), name);
    EXPECT_EQ(remoteEntry->text(), name);
}

TEST_F(DeviceRenameTest, ThePenEntriesOfTheListRenameNothing)
{
    bool opened = false;
    whenRenameOpens([&](EditDeviceName *dialog) {
        opened = true;
        dialog->reject();
    });
    window->onHomeItemClickedRenameButton(window->largePenItem());
    window->onHomeItemClickedRenameButton(window->thinPenItem());
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
