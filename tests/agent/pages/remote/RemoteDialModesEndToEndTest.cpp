// The dial-mode editing on a simulated remote through the real driver: the
// first mode becomes a key stroke in the click-sequence dialog, its OK sends
// the mode's colour and speed, and the remote's dial then plays the left
// keys when turned back and the right keys when turned on.

#include "RemotePageRoadFixture.h"

#include "agent/pages/remote/DiaClickSequenceSettings.h"
#include "agent/pages/remote/RemoteKeystoreDia.h"
#include "tests/agent/functions/pickers/AssignmentFixture.h"

#include "ui_DiaClickSequenceSettings.h"
#include "ui_RemoteKeystoreDia.h"

#include <QKeyEvent>

using namespace quill;
using quill::test::spinUntil;

using DialModesRoad = quill::test::RemotePageRoad;

namespace {

void keys(QWidget *field, std::initializer_list<std::pair<int, bool>> events)
{
    for (const auto &[key, down] : events) {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(field, &event);
    }
}

// The keys pressed down, in order, from a key log of "<code>v" and "<code>^".
QStringList pressed(const QStringList &log)
{
    QStringList out;
    for (const QString &entry : log)
        if (entry.endsWith(QLatin1Char('v')))
            out << entry.chopped(1);
    return out;
}

} // namespace

TEST_F(DialModesRoad, AKeystrokeModeSetOnThePageIsLitAndPlayedByTheDial)
{
    startPage();
    ASSERT_TRUE(page);
    remotestate::SetDialMode(record->CommonAppConfig, 1);

    test::whenModalOpens([](QWidget *window) {
        auto *dialog = static_cast<DiaClickSequenceSettings *>(window);
        test::whenModalOpens([](QWidget *window) {
            auto *strokes = static_cast<RemoteKeystoreDia *>(window);
            // Qt's Control is the Command key.
            keys(strokes->form()->KL_textEdit,
                 {{Qt::Key_Control, true}, {Qt::Key_Z, true}, {Qt::Key_Z, false}, {Qt::Key_Control, false}});
            keys(strokes->form()->KR_textEdit, {{Qt::Key_Control, true}, {Qt::Key_Shift, true}, {Qt::Key_Z, true},
                                                {Qt::Key_Z, false}, {Qt::Key_Shift, false}, {Qt::Key_Control, false}});
            strokes->form()->RemoteKeystoreDiaOKBtn->click();
        });
        dialog->MenuSelectedAction(QStringLiteral("Keystroke..."), 4);
        dialog->form()->ClickSeqSetDialOKBtn->click();
    });
    const int from = remoteReceived.size();
    page->onDialSeqWidgetMousePress(1);
    const tagRingNode &mode = record->CommonAppConfig.Rings[0];
    ASSERT_EQ(mode.id, 4);
    EXPECT_EQ(QString::fromUtf8(mode.data),
              QStringLiteral("4||Command+Z|Command+Shift+Z|16777250:55+90:6|16777250:55+16777248:56+90:6"));
    const tagRingColour colour = ringColour(mode.color, mode.colorbright);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 2; }, 10000)) << screen(from).join(" / ").toStdString();
    EXPECT_EQ(screen(from), QStringList({QStringLiteral("colour %1 %2 %3").arg(colour.r).arg(colour.g).arg(colour.b),
                                         QStringLiteral("speed %1").arg(mode.speed)}));

    report(0, 0, 0x02); // a step back: the left keys
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= 4; }, 10000)) << keyLog().join(' ').toStdString();
    EXPECT_EQ(pressed(keyLog()), QStringList({"55", "6"}));
    const int played = keyLog().size();
    report(0, 0, 0x01); // a step on: the right keys
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= played + 6; }, 10000)) << keyLog().join(' ').toStdString();
    EXPECT_EQ(pressed(keyLog().mid(played)), QStringList({"55", "56", "6"}));
}
