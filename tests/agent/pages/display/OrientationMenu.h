#pragma once
// The pen-display page's orientation menu, used as a user uses it: a press
// on the box opens its menu, a click takes the entry.

#include "agent/shell/MainWindow.h"
#include "agent/widgets/MenuCombox.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quill::test {

inline void chooseOrientation(MainWindow &window, int position)
{
    MenuCombox *box = window.form()->comboBox_DisplaySwitch;
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || position >= menu->actions().size())
            return;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions()[position]).center());
        picked = true;
    });
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(picked) << "the orientation menu did not open";
}

} // namespace quill::test
