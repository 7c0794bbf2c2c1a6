#pragma once
// The pen-display page's orientation menu, used as a user uses it: a press
// on the box opens its menu, a click takes the entry. And the orientation
// the settings file keeps.

#include "agent/shell/MainWindow.h"
#include "agent/widgets/MenuCombox.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QApplication>
#include <QDomDocument>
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

// The number `config` (the text of config.xml, which holds the one device's
// settings) keeps as `attribute` of its first `element`; -1 without one.
inline int storedNumber(const QByteArray &config, const QString &element, const QString &attribute)
{
    QDomDocument d;
    if (!d.setContent(config))
        return -1;
    const QDomNodeList found = d.elementsByTagName(element);
    return found.isEmpty() ? -1 : found.at(0).toElement().attribute(attribute, QStringLiteral("-1")).toInt();
}

// The pen display's orientation as config.xml keeps it.
inline int storedOrientation(const QByteArray &config)
{
    return storedNumber(config, QStringLiteral("TabletPannel"), QStringLiteral("Orientation"));
}

} // namespace quill::test
