// The home page in the agent's look, in the real window: a tile's name with
// descenders keeps its ink inside its label, a wireless device that has not
// reported its battery shows no level, and the help buttons take no Tab stop.

#include "WindowFixture.h"

#include "agent/widgets/BatteryWidget.h"
#include "agent/widgets/TextWidgets.h"
#include "agent/widgets/TipsToolButton.h"
#include "resources/ArtResources.h"
#include "tests/agent/widgets/WidgetFixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";
constexpr const char *kRemote = "M5c1028bd5202";

// Where a one-line label draws its text's ink: the text block centred in
// the contents rectangle as the label's alignment asks, the glyphs' tight
// box on its baseline.
QRectF inkOf(const QLabel &label)
{
    const QFontMetricsF metrics(label.font());
    const QString shown = label.QLabel::text();
    const QRectF room = label.contentsRect();
    double top = room.top();
    if (label.alignment() & Qt::AlignVCenter)
        top += (room.height() - metrics.height()) / 2;
    else if (label.alignment() & Qt::AlignBottom)
        top += room.height() - metrics.height();
    return metrics.tightBoundingRect(shown).translated(room.left(), top + metrics.ascent());
}

QString levelText(HomePenInfoWidget *tile)
{
    return tile->battery()->findChild<QLabel *>(QStringLiteral("LabelBatteryShow"))->text();
}

class HomeLookTest : public DeviceWindowTest
{
protected:
    QFont appFont = QApplication::font();

    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        useApplicationFont();
        useAgentLook();
    }
    void TearDown() override
    {
        DeviceWindowTest::TearDown();
        qApp->setStyleSheet(QString());
        QApplication::setFont(appFont);
    }

    HomePenInfoWidget *tileWithIcon(const char *icon) const
    {
        for (HomePenInfoWidget *t : window->findChildren<HomePenInfoWidget *>())
            if (!t->isHidden() && t->icon().endsWith(QLatin1String(icon)))
                return t;
        return nullptr;
    }
};

TEST_F(HomeLookTest, ANameWithDescendersKeepsItsInkAndNoReadingShowsNoLevel)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12), listedDevice(2, 0x5202, kRemote, "remote", 0x21)};
    openWindow();
    ASSERT_EQ(window->remotePages().size(), 1);
    tagRemote_XMLData *record = window->remotePages()[0]->GetRemoteXmlData();
    ASSERT_NE(record, nullptr);
    const QString name = QStringLiteral("Gypsy Jpg Remote");
    QObject::connect(window.get(), &MainWindow::remoteRenameOpened, [&](QWidget *dialog) {
        QTimer::singleShot(0, dialog, [dialog, name] {
            dialog->findChild<QLineEdit *>(QStringLiteral("RenameControllerlineEdit"))->setText(name);
            dialog->findChild<QPushButton *>(QStringLiteral("RenameControllerOKBtn"))->click();
        });
    });
    window->onRemoteQStringAndIntSignal(QString::fromUtf8(record->name), 100, record);
    ui->listWidget_left->setCurrentItem(window->homeItem());

    HomePenInfoWidget *remote = tileWithIcon("Remote21.png");
    HomePenInfoWidget *tablet = tileWithIcon("Home_PenTablet12.png");
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(tablet, nullptr);
    const FixLengTextLabel &title = *remote->titleLabel();
    EXPECT_EQ(title.text(), name);
    const QRectF ink = inkOf(title);
    EXPECT_TRUE(QRectF(title.contentsRect()).contains(ink))
        << "ink " << ink.top() << ".." << ink.bottom() << " in a label of " << title.contentsRect().height();

    // Both are wireless and neither has reported a level yet.
    for (HomePenInfoWidget *tile : {remote, tablet}) {
        EXPECT_TRUE(tile->showsBattery());
        EXPECT_FALSE(tile->battery()->isVisibleTo(tile));
        EXPECT_FALSE(levelText(tile).contains(QLatin1Char('%')));
    }
    // The tablet's first report shows its level; the remote still shows none.
    window->ReceivActionMsg(0, 801, 57);
    EXPECT_TRUE(tablet->battery()->isVisibleTo(tablet));
    EXPECT_EQ(levelText(tablet), QStringLiteral("57%"));
    EXPECT_FALSE(remote->battery()->isVisibleTo(remote));
}

TEST_F(HomeLookTest, HelpButtonsTakeNoTabStop)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
    openWindow();
    const QList<TipsToolButton *> helps = window->findChildren<TipsToolButton *>();
    ASSERT_FALSE(helps.isEmpty());
    for (const TipsToolButton *help : helps)
        EXPECT_FALSE(help->focusPolicy() & Qt::TabFocus) << qPrintable(help->objectName());
}

} // namespace
