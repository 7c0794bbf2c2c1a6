/*
 * Draws a framed two-line box and opens the function menu from it. An event filter on the inner
 * frame tracks hover and clicks; a click runs ShowMenuListView, the chosen item arrives in
 * MenuSelectedAction, and a confirmed edit goes out as KeyComBoxChange. The label texts change in
 * SetKeyUIData alone, so the receiver of that signal has to call it to show the new choice.
 */
#include "KeyCombox.h"
#include "ui_KeyCombox.h"

#include "PickerSupport.h"
#include "agent/functions/KeyMenuListView.h"
#include "common/KeyNode.h"

#include <QDialog>
#include <QEvent>
#include <QMenu>

namespace quill {

namespace {

const char kNormal[] = "QWidget{background:rgba(255,255,255,1);border:3px solid #FFEAEAEA;border-radius:4px;}";
const char kHighlighted[] = "QWidget{background:rgba(255,255,255,1);border:3px solid rgba(254,191,0,1);border-radius:4px;}";
const char kHovered[] = "QWidget{background:rgba(255,255,255,1);border:3px solid rgba(254,191,0,0.3);border-radius:4px;}";
const char kLines[] = "background:rgba(255,255,255,1);border:0px;margin-left:0px;";

} // namespace

KeyCombox::KeyCombox(QWidget *parent) : QWidget(parent), ui(new Ui::KeyCombox)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
    SetWidgetHightLight(false);
    ui->KeyComboxWidget->installEventFilter(this);
}

KeyCombox::~KeyCombox()
{
    delete ui;
}

// The frame rule selects any QWidget, so it would also draw its border round labels inside the
// frame; kLines gives the labels no border.
void KeyCombox::applyStyle(const char *frame)
{
    ui->KeyComboxWidget->setStyleSheet(QString::fromLatin1(frame));
    ui->KeyComboxlabel1->setStyleSheet(QString::fromLatin1(kLines));
    ui->KeyComboxlabel2->setStyleSheet(QString::fromLatin1(kLines));
}

void KeyCombox::SetWidgetHightLight(bool on)
{
    applyStyle(on ? kHighlighted : kNormal);
    emit HighLignSignal(on);
}

// Sends the same signal as the full highlight, so a listener cannot tell hover from an open menu.
void KeyCombox::SetWidgetHoverLight(bool on)
{
    applyStyle(on ? kHovered : kNormal);
    emit HighLignSignal(on);
}

void KeyCombox::SetWidgetHightLightFalse()
{
    SetWidgetHightLight(false);
    m_bMenuOpen = false;
}

// An empty first line leaves the earlier name on the label, while the second line is replaced even
// by an empty text.
void KeyCombox::SetKeyUIData(short id, const char *data)
{
    KeyMenuListView catalog;
    catalog.CreateMenuList(0);
    m_strData = picker::fieldText(data, kKeyNodeDataSize);
    const picker::Lines lines = picker::assignmentLines(id, m_strData, catalog.GetActionString(id), false);
    m_nCurId = id;
    if (!lines.first.isEmpty())
        ui->KeyComboxlabel1->setText(lines.first);
    ui->KeyComboxlabel2->setText(lines.second);
}

void KeyCombox::ShowMenuListView()
{
    SetWidgetHightLight(true);
    KeyMenuListView view;
    view.SetIsTskFlag(m_bTskFlag);
    view.CreateMenuList(m_nType);
    // Set before the menu runs, so that the pointer leaving the box for the menu does not clear
    // the highlight; aboutToHide resets it.
    m_bMenuOpen = true;
    view.CheckSelected(m_nCurId);
    picker::passChoiceOn(view, this, m_nLetGo, [this](const QString &text, short group, short id) {
        MenuSelectedAction(text, group, id);
    });
    connect(view.menu(), &QMenu::aboutToHide, this, &KeyCombox::SetWidgetHightLightFalse);
    connect(this, &KeyCombox::HideDialog, view.menu(), &QMenu::close);
    picker::execMenuAt(this, view);
}

void KeyCombox::MenuSelectedAction(QString, short group, short id)
{
    // The editor works on a copy, so a cancelled edit leaves the stored data and id unchanged.
    QString data = m_strData;
    const bool confirmed = picker::editAssignment(parentWidget(), id, data, false, [this](QDialog *dialog) {
        connect(this, &KeyCombox::HideDialog, dialog, &QDialog::close);
    });
    if (!confirmed)
        return;
    m_strData = data;
    m_nCurId = id;
    emit KeyComBoxChange(group, id, m_strData);
}

bool KeyCombox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->KeyComboxWidget)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return true;
    case QEvent::MouseButtonRelease:
        // m_bEnable holds back the menu alone; the hover frame still follows the pointer. A
        // release after the pointer has left the box opens nothing.
        if (m_bHover && m_bEnable)
            ShowMenuListView();
        return true;
    case QEvent::Enter:
        m_bHover = true;
        SetWidgetHoverLight(true);
        return true;
    case QEvent::Leave:
        m_bHover = false;
        if (!m_bMenuOpen) {
            SetWidgetHightLight(false);
            return true;
        }
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace quill
