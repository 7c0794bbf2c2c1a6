/*
 * Shows the chosen keyboard layout and lets the user pick another from a pop-up menu. A mouse
 * release over the inner widget, seen by the event filter, builds a fresh KeyMenuListView, ticks
 * the current layout and blocks in the menu's exec(). A pick goes from the menu's triggered signal
 * through OnActionKeyStoke and MenuSelected to MenuSelectedAction, which updates the label, stores
 * the id and emits KeyComBoxChange. The view is deleted after each opening, so only the id carries
 * over.
 */
#include "guide/KeyComBox.h"
#include "agent/widgets/TranslucentWindow.h"

#include "platform/LogCategories.h"
#include "ui_KeyComBox.h"

#include <QDebug>
#include <QEvent>
#include <QListView>

namespace quill::guide {

QStringList keyboardLayoutNames()
{
    return QStringLiteral("English,Chinese Simplified,Chinese Traditional,French,German,Italian,Japanese,Korean,"
                          "Polish,Russian,Spanish")
        .split(QLatin1Char(','));
}

KeyMenuListView::KeyMenuListView(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    useTranslucencyCutToPaint(this);
    m_list = new QListView(this);
    m_menu = new QMenu(m_list);
    m_menu->setObjectName(QStringLiteral("KeyMenu"));
    m_menu->setMinimumWidth(200);
}

void KeyMenuListView::CreateActionToMenu(short group, short id, const QString &text, QMenu *menu)
{
    // m_entryCount is the index of the last entry, so the next one goes to m_entryCount + 1. Index
    // 40 is the last that fits; further entries are dropped.
    if (m_entryCount + 1 >= kEntries || !menu)
        return;
    auto *action = new QAction(text, this);
    action->setCheckable(true);
    ++m_entryCount;
    m_entries[m_entryCount] = Entry{action, id, group, menu};
    menu->addAction(action);
}

void KeyMenuListView::CreateMenuList(int mode)
{
    m_mode = mode;
    const QStringList names = keyboardLayoutNames();
    for (int i = 0; i < names.size(); ++i)
        CreateActionToMenu(1, short(i + 1), names.at(i), m_menu);
    connect(m_menu, &QMenu::triggered, this, &KeyMenuListView::OnActionKeyStoke);
}

void KeyMenuListView::CheckSelected(int id)
{
    for (int i = 0; i <= m_entryCount; ++i) {
        if (m_entries[i].id == id) {
            m_entries[i].action->setChecked(true);
            return;
        }
    }
    // An unknown id ticks the first entry. A new picker has id 0, which no layout uses, so its
    // menu opens with English ticked.
    if (m_entryCount >= 0)
        m_entries[0].action->setChecked(true);
    qCDebug(lcGuide) << "m_iKeystrokeID:" << m_entryCount;
}

void KeyMenuListView::OnActionKeyStoke(QAction *action)
{
    if (!action)
        return;
    for (int i = 0; i <= m_entryCount; ++i) {
        if (m_entries[i].action->text() == action->text()) {
            // Choosing the entry that is already ticked makes Qt untick it; this ticks it again.
            CheckSelected(m_entries[i].id);
            emit MenuSelected(action->text(), m_entries[i].group, m_entries[i].id);
            return;
        }
    }
}

keycombox::keycombox(QWidget *parent) : QWidget(parent), ui(new Ui::GuideKeyComBox)
{
    ui->setupUi(this);
    setMouseTracking(true);
    ui->KeyComboxWidget->setMouseTracking(true);
    ui->KeyComboxWidget->installEventFilter(this);
    SetWidgetHightLight(0);
}

keycombox::~keycombox()
{
    delete ui;
}

QString keycombox::text() const
{
    return ui->KeyComboxlabel1->text();
}

// Changes the label only. m_currentId stays, so the next menu still ticks the last picked layout.
void keycombox::LoadRTContext(int, int, const QString &text)
{
    ui->KeyComboxlabel1->setText(text);
}

void keycombox::SetWidgetHightLight(int mode)
{
    ui->KeyComboxlabel1->setStyleSheet(QStringLiteral("background:#211C1D;border:0px;color:#F5F5F3;font-size: 14px;"));
    const QString arrow = mode == 1 ? QStringLiteral(":/image/Res/comup.png") : QStringLiteral(":/image/Res/comdown.png");
    ui->KeyComboxlabel3->setStyleSheet(QStringLiteral("border:0px;border-image:url(%1);").arg(arrow));
    ui->KeyComboxlabel3->setProperty("picture", arrow);
}

bool keycombox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->KeyComboxWidget)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        m_hover = true;
        return true;
    case QEvent::Leave:
        // Opening the menu can take the pointer off the widget; the hover state is kept until the
        // menu has closed.
        if (m_menuOpen)
            return QWidget::eventFilter(watched, event);
        m_hover = false;
        return true;
    case QEvent::MouseButtonPress:
        return true;
    case QEvent::MouseButtonRelease:
        if (m_hover && m_enabled)
            onShowMenuListView();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void keycombox::onShowMenuListView()
{
    auto *view = new KeyMenuListView;
    view->CreateMenuList(m_menuMode);
    SetWidgetHightLight(1);
    m_menuOpen = true;
    view->CheckSelected(m_currentId);
    // Queued, so the slot gets copies of the arguments from the event loop and needs nothing from
    // the view, which is deleted below.
    connect(view, &KeyMenuListView::MenuSelected, this, &keycombox::MenuSelectedAction, Qt::QueuedConnection);
    m_view = view;
    view->menu()->exec(mapToGlobal(QPoint(0, height() + 2)));
    m_view = nullptr;
    m_menuOpen = false;
    delete view;
}

void keycombox::MenuSelectedAction(QString text, short group, short id)
{
    qCDebug(lcGuide) << text << group << id;
    SetWidgetHightLight(0);
    LoadRTContext(0, 0, text);
    m_currentId = id;
    emit KeyComBoxChange(group, id, text);
}

} // namespace quill::guide
