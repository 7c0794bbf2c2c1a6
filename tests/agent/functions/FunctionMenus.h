#pragma once
// Choosing from an open function menu as a user does.

#include "agent/functions/KeyMenuListView.h"

#include <QMenu>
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

} // namespace quill::test
