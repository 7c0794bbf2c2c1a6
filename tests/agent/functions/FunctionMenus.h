#pragma once
// Choosing from an open function menu as a user does.

#include "agent/functions/KeyMenuListView.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace quill::test {

// The catalog entry `id` of the open function menu `opened`, as a user
// picks it.
inline void chooseInFunctionMenu(QWidget *opened, short id)
{
    auto *menu = qobject_cast<QMenu *>(opened);
    ASSERT_NE(menu, nullptr);
    KeyMenuListView *catalog = nullptr;
    for (QObject *up = menu->parent(); up && !catalog; up = up->parent())
        catalog = qobject_cast<KeyMenuListView *>(up);
    ASSERT_NE(catalog, nullptr);
    ASSERT_NE(catalog->actionOf(id), nullptr);
    catalog->actionOf(id)->trigger();
}

// The entries of `menu` and of its submenus that read `text`.
inline QList<QAction *> entriesReading(QMenu *menu, const QString &text)
{
    QList<QAction *> found;
    for (QAction *action : menu->actions()) {
        if (action->menu())
            found += entriesReading(action->menu(), text);
        else if (!action->isSeparator() && action->text() == text)
            found << action;
    }
    return found;
}

// The one entry of the open function menu `opened` that reads `text`, as a
// user picks it by its words.
inline void chooseInFunctionMenu(QWidget *opened, const QString &text)
{
    auto *menu = qobject_cast<QMenu *>(opened);
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> named = entriesReading(menu, text);
    ASSERT_EQ(named.size(), 1) << named.size() << " entries read \"" << text.toStdString() << "\"";
    named.front()->trigger();
}

} // namespace quill::test
