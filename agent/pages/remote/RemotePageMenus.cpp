/*
 * Builds two popup menus for a remote page: one with the options of a key set, one with the
 * settings of the device. Each constructor makes all its rows at once, and each row has a number
 * by which it is later found. The option menu puts the set's name into its texts, and
 * SetMutMenuShow then drops the row that does not fit the set's state. The customize menu creates
 * its submenus before filling them, and its Check methods mark the current values.
 */
#include "RemotePageMenus.h"

#include "agent/widgets/LanguageText.h"
#include "platform/LogCategories.h"

#include <QAction>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QWidgetAction>

namespace quill {

// ---- Key-set options --------------------------------------------------------------

RemoteOptionMenuList::RemoteOptionMenuList(int setIndex, const QString *setNames, QWidget *parent)
    : DialPopupMenu(parent, 15, 290, QStringLiteral("RemoteOptionMenu"), QStringLiteral("RemoteOptionMenu.")),
      m_strSetName(setNames && setIndex >= 0 && setIndex < 5 ? setNames[setIndex] : QString()),
      m_iSetIndex(setIndex)
{
    // The set's name is already in place here, because named puts it into the row texts. A null
    // array or an index outside 0 to 4 leaves it empty.
    CreateCopyAction();
    menu()->addSeparator();
    CreateResetAction();
    menu()->addSeparator();
    CreateReplaceAllSetsMenu(setNames);
    CreateResetALLAction();
    menu()->addSeparator();
    CreateViewAllSetAction();
    qCDebug(lcAgent) << "m_iActionStructNum" << actionStructNum();
}

QString RemoteOptionMenuList::named(const char *key, const char *english) const
{
    // For a set called Draw, the English copy row reads Copy "Draw".
    return languageText(QString::fromLatin1(key), QString::fromLatin1(english)) + QStringLiteral(" \"") + m_strSetName +
           QLatin1Char('"');
}

void RemoteOptionMenuList::CreateCopyAction()
{
    addEntry(1, named("RemoteOptionMenu.1", "Copy"));
    addEntry(2, languageText(QStringLiteral("RemoteOptionMenu.2"), QStringLiteral("Paste configuration")));
}

void RemoteOptionMenuList::CreateResetAction()
{
    // The id and the number in the text key are separate: row 4 takes its text from
    // RemoteOptionMenu.5 and row 7 from RemoteOptionMenu.11.
    addEntry(3, named("RemoteOptionMenu.3", "Disable"));
    menu()->addSeparator();
    addEntry(4, named("RemoteOptionMenu.5", "Re-enable"));
    menu()->addSeparator();
    addEntry(7, named("RemoteOptionMenu.11", "Rename"));
    menu()->addSeparator();
    addEntry(5, named("RemoteOptionMenu.7", "Reset"));
}

void RemoteOptionMenuList::CreateReplaceAllSetsMenu(const QString *setNames)
{
    m_pReplaceMenu = addSubmenu(
        languageText(QStringLiteral("RemoteOptionMenu.9"), QStringLiteral("Replace ALL Sets with Configuration From")));
    // Ids 81 to 85 stand for sets 0 to 4, so 83 is set C. A given array must hold five names;
    // without one the rows read Set A to Set E.
    for (int s = 0; s < 5; ++s)
        addEntry(int16_t(81 + s), setNames ? setNames[s] : QStringLiteral("Set %1").arg(QChar('A' + s)), m_pReplaceMenu);
}

void RemoteOptionMenuList::CreateResetALLAction()
{
    addEntry(9, languageText(QStringLiteral("RemoteOptionMenu.10"), QStringLiteral("Reset All Sets to Defaults")));
}

void RemoteOptionMenuList::CreateViewAllSetAction()
{
    addEntry(6, languageText(QStringLiteral("RemoteOptionMenu.8"), QStringLiteral("View All Sets")));
}

void RemoteOptionMenuList::SetMutMenuShow(bool enabled)
{
    // An enabled set loses Re-enable (4) and keeps Disable (3), a disabled one the reverse.
    // Nothing here puts a removed row back, so calls with both values would leave neither.
    if (QAction *action = actionFor(enabled ? 4 : 3))
        menu()->removeAction(action);
}

// ---- Customize --------------------------------------------------------------------

namespace {

// The sleep and brightness texts leave room for the style sheet's check mark.
QString spaced(const char *key, const char *english)
{
    return QString(10, QLatin1Char(' ')) + languageText(QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

RemoteCustomizeMenuList::RemoteCustomizeMenuList(QWidget *parent)
    : DialPopupMenu(parent, 19, 231, QStringLiteral("RemoteCustomizeMenu"), QStringLiteral("RemoteCustomizeAction."))
{
    // This has to run first: it creates the three submenus, and the fillers add nothing when
    // theirs is null.
    CreateFirstClassMenu();
    CreateRotateMenu();
    CreateSleepMenu();
    CreateBrightnessMenu();
}

void RemoteCustomizeMenuList::CreateFirstClassMenu()
{
    m_pRotateMenu = addSubmenu(
        languageText(QStringLiteral("RemoteCustomizeMenu.1"), QStringLiteral("Rotate Remote Orientation")), 160);
    menu()->addSeparator();
    menu()->addSeparator();
    CreateActionToMenu(2, languageText(QStringLiteral("RemoteCustomizeMenu.2"), QStringLiteral("Rename Controller ...")),
                       menu());
    menu()->addSeparator();
    m_pSleepMenu = addSubmenu(languageText(QStringLiteral("RemoteCustomizeMenu.3"), QStringLiteral("Sleep Timer")), 168);
    menu()->addSeparator();
    m_pBrightnessMenu =
        addSubmenu(languageText(QStringLiteral("RemoteCustomizeMenu.5"), QStringLiteral("Screen Brightness")), 160);
    menu()->addSeparator();
    CreateActionToMenu(4, languageText(QStringLiteral("RemoteCustomizeMenu.4"), QStringLiteral("Copy Device Setting From...")),
                       menu());
}

void RemoteCustomizeMenuList::CreateRotateMenu()
{
    if (!m_pRotateMenu)
        return;
    static const char *const texts[] = {"0°", "90°", "180°", "270°"};
    // Ids 101 to 104 select the picture rows, so 103 is 180°. The degree sign takes more than one
    // byte in UTF-8, hence fromUtf8.
    for (int i = 0; i < 4; ++i)
        CreateActionToMenu(short(101 + i), QString::fromUtf8(texts[i]), m_pRotateMenu);
}

void RemoteCustomizeMenuList::CreateSleepMenu()
{
    // Ids 301 to 304 step by 30 minutes, so 303 is 90 minutes; 305 is Never.
    static const SpacedEntry entries[] = {{301, "RemoteCustomizeAction.301", "30 mins"},
                                          {302, "RemoteCustomizeAction.302", "60 mins"},
                                          {303, "RemoteCustomizeAction.303", "90 mins"},
                                          {304, "RemoteCustomizeAction.304", "120 mins"},
                                          {305, "Preference.Never", "Never"}};
    CreateSpacedEntries(m_pSleepMenu, entries, 5);
}

void RemoteCustomizeMenuList::CreateBrightnessMenu()
{
    // Listed from 504 down to 501, brightest first. The count passed below has to match the
    // table's length.
    static const SpacedEntry entries[] = {{504, "PenTablet.Bright", "Bright"},
                                          {503, "PenTablet.Medium", "Medium"},
                                          {502, "PenTablet.Dim", "Dim"},
                                          {501, "PenTablet.Off", "Off"}};
    CreateSpacedEntries(m_pBrightnessMenu, entries, 4);
}

void RemoteCustomizeMenuList::CreateSpacedEntries(QMenu *target, const SpacedEntry *entries, int count)
{
    if (!target)
        return;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            target->addSeparator();
        CreateActionToMenu(entries[i].id, spaced(entries[i].key, entries[i].english), target);
    }
}

void RemoteCustomizeMenuList::CreateActionToMenu(short id, const QString &text, QMenu *target)
{
    // Rows beyond the capacity, or without a target menu, are dropped silently. The constructor
    // asks for 15 rows here: 2 in the main menu, 4 orientations, 5 sleep times and 4 brightness
    // steps.
    if (int(m_entries.size()) >= m_nCapacity || !target)
        return;
    if (id < 101 || id > 104) {
        if (QAction *action = addEntry(id, text, target))
            action->setCheckable(true);
        return;
    }
    // An orientation row: check mark, text and a small picture of the remote.
    auto *row = new QWidget;
    // The row is made without a parent; setDefaultWidget below hands it to the action, which then
    // owns it and its labels.
    row->setFixedSize(150, 48);
    auto *check = new QLabel(row);
    check->setGeometry(14, 18, 14, 11);
    // The scaling reads the label's size, so the geometry has to be set before it.
    check->setPixmap(QPixmap(QStringLiteral(":/image/Res/Checkmark.png"))
                         .scaled(check->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto *label = new QLabel(text, row);
    label->setGeometry(30, 12, 65, 20);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:rgba(0,0,0,1);line-height:24px;font-size:13px;"));
    auto *picture = new QLabel(row);
    picture->setGeometry(105, 3, 42, 42);
    picture->setAlignment(Qt::AlignCenter);
    // The picture number is the id less 101: id 103 loads remote_rotate_2.png.
    picture->setPixmap(QPixmap(QStringLiteral(":/image/Res/remote_rotate_%1.png").arg(id - 101))
                           .scaled(21, 21, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(row);
    action->setText(text);
    action->setCheckable(true);
    // This row does not go through addEntry, so it is listed by hand; otherwise it would not count
    // towards the capacity.
    m_entries.push_back({action, id});
    target->addAction(action);
    // Kept at index 0 to 3 for CheckRemoteRotateSelected; the label lives as long as the action's
    // row.
    m_pRotateCheckLabels[id - 101] = check;
}

void RemoteCustomizeMenuList::CheckSleepSelected(int id)
{
    // Finds the row by id alone and takes no mark off another row itself.
    if (QAction *action = actionFor(int16_t(id)))
        action->setChecked(true);
}

void RemoteCustomizeMenuList::CheckRemoteRotateSelected(int id)
{
    // Id 102 shows the mark at index 1 and hides the other three; an id outside 101 to 104 hides
    // all four. The visible mark is this label, and the action's checked state is left alone.
    for (int i = 0; i < 4; ++i)
        if (m_pRotateCheckLabels[i])
            m_pRotateCheckLabels[i]->setVisible(101 + i == id);
}

} // namespace quill
