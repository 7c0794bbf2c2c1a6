// Assigning functions: the catalog's menu, the key-stroke, modifier and
// run-application dialogs, both key pickers in their three looks and the
// radial menu with one sector hovered.

#include "ShotRegistry.h"

#include "agent/functions/pickers/DefineModifiersDialog.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/functions/KeyMenuListView.h"
#include "agent/functions/pickers/KeyStrokeDialog.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/functions/pickers/RadialWidget.h"
#include "agent/functions/pickers/RunApplicationDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cstring>

namespace quill::shots {

namespace {

// Note the crossing of names: group goes into id and the id argument into Actid. setData(node, 5,
// 502, "") leaves id 5, Actid 502 and an empty text.
void setData(tagKeyNode &node, int16_t group, int16_t id, const char *data)
{
    node.id = group;
    node.Actid = id;
    // The copy stops one byte short of the buffer and strncpy adds no terminator to a text that
    // fills it, so the node has to start out zeroed. Shorter texts are padded with zeros.
    std::strncpy(node.data, data, sizeof node.data - 1);
}

const RegisterShot catalog("KeyMenuListView_mode0", [] {
    KeyMenuListView view;
    view.CreateMenuList(0);
    view.CheckSelected(2);
    // popup() returns at once, where exec() would block until the menu is dismissed, so the next
    // line can take the picture while the menu is still open.
    view.menu()->popup(QPoint(40, 40));
    const QImage image = grabWindow(view.menu());
    view.menu()->close();
    return image;
});

const RegisterShot keyStroke("KeyStrokeDialog", [] {
    KeyStrokeDialog dialog(nullptr);
    dialog.show();
    // The field is found by its object name. findChild gives null when nothing matches, so this
    // string has to stay equal to the name the dialog sets.
    auto *keys = dialog.findChild<QLineEdit *>(QStringLiteral("KeyStroke_textEdit"));
    keys->setFocus();
    // Lets the pending show and focus events run before the keys are sent.
    QApplication::processEvents();
    // Control goes down first and C second, the order in which a user presses them. Both events
    // carry NoModifier, so the field learns of Control only from its own press event.
    for (int key : {int(Qt::Key_Control), int(Qt::Key_C)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // enough. postEvent would need one from the heap.
        QApplication::sendEvent(keys, &press);
    }
    // Control alone is released; no release is sent for C.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(keys, &release);
    dialog.findChild<QLineEdit *>(QStringLiteral("ShortcutNameLineEdit2"))->setText(QStringLiteral("Copy"));
    return grabWindow(&dialog);
});

const RegisterShot modifiers("DefineModifiersDialog", [] {
    DefineModifiersDialog dialog(nullptr);
    // Fields are parted by bars and lead with 3, the same text that the KeyCombox shot passes with
    // id 3.
    dialog.LoadDataForDialog(QStringLiteral("3|Command+shift|10+1"));
    return grabWindow(&dialog);
});

const RegisterShot runApplication("RunApplicationDialog", [] {
    RunApplicationDialog dialog(nullptr);
    dialog.LoadDataForDialog(QStringLiteral("6|1|Calculator|/Applications/Calculator.app"));
    return grabWindow(&dialog);
});

// Three boxes, one for each look: normal, hovered and highlighted.
template <typename Box>
QImage pickerStates(const std::function<void(Box &, int)> &fill)
{
    auto *host = new QWidget;
    // The host is on the heap and has no parent, so close() at the end is what frees it, and the
    // three boxes go with it as its children.
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->setObjectName(QStringLiteral("ScreenshotHost"));
    // The selector names the host, so the grey background does not cascade into the boxes and
    // change the looks being pictured.
    host->setStyleSheet(QStringLiteral("QWidget#ScreenshotHost { background: #F4F4F4; }"));
    host->resize(600, 73);
    host->move(40, 40);
    for (int i = 0; i < 3; ++i) {
        auto *box = new Box(host);
        // Left edges fall at 10, 205 and 400 inside a host 600 wide.
        box->move(10 + i * 195, 10);
        fill(*box, i);
        if (i == 1)
            box->SetWidgetHoverLight(true);
        if (i == 2)
            box->SetWidgetHightLight(true);
    }
    // The picture has to be taken before close(), which hides the host and schedules its deletion.
    const QImage image = grabWindow(host);
    host->close();
    return image;
}

const RegisterShot keyPickers("KeyCombox_states", [] {
    return pickerStates<KeyCombox>([](KeyCombox &box, int i) {
        // The same index picks the sample and the look: the key stroke is shown normal, the
        // modifiers hovered, and the entry without text highlighted.
        static const struct { short id; const char *data; } samples[] = {
            {2, "2|Copy|Command+c|16777250:55+67:8"},
            {3, "3|Command+shift|10+1"},
            {102, ""},
        };
        box.SetKeyUIData(samples[i].id, samples[i].data);
    });
});

const RegisterShot numberPickers("NumberCombox_states", [] {
    return pickerStates<NumberCombox>([](NumberCombox &box, int i) {
        static const struct { short id; const char *data; } samples[] = {
            {601, "6|1|Calculator|/Applications/Calculator.app"},
            {2, "2||Shift+Command+z|16777248:56+16777250:55+90:6"},
            {505, ""},
        };
        // The label counts from one while the samples count from zero, so the boxes read 1, 2 and
        // 3.
        box.SetLabel0Text(i + 1);
        box.SetKeyUIData(samples[i].id, samples[i].data);
    });
});

const RegisterShot radial("RadialDialog", [] {
    // The dialog is given the address of this set, and static storage keeps it valid beyond the
    // dialog's life.
    static tagRadialSetNode set;
    // A static keeps its contents between calls, so it is reset here before the items are filled.
    // Otherwise text from an earlier run could remain behind a shorter one.
    set = tagRadialSetNode();
    setData(set.Items[0].node, 2, 2, "2|Copy|Command+c|16777250:55+67:8");
    setData(set.Items[1].node, 2, 2, "2|Paste|Command+v|16777250:55+86:9");
    setData(set.Items[2].node, 5, 502, "");
    setData(set.Items[3].node, 5, 505, "");
    setData(set.Items[4].node, 5, 506, "");
    setData(set.Items[5].node, 2, 2, "2||Shift+Command+z|16777248:56+16777250:55+90:6");
    setData(set.Items[6].node, 7, 7, "");
    setData(set.Items[7].node, 4, 404, "");
    RadialDialog dialog;
    dialog.Init(&set);
    QWidget *ring = dialog.findChild<RadialWidget *>(QStringLiteral("radialwidget"));
    // The event reports no button, so it is a hover and not a drag. The position is local to the
    // ring, and sending it directly leaves the real mouse pointer where it is.
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ring, &move);
    return grabWindow(&dialog);
});

} // namespace

} // namespace quill::shots
