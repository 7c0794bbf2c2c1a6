/*
 * Draws one numbered box with up to two lines of text and lets the user change its assignment.
 * Mouse events of the inner frame arrive in eventFilter; a release opens the catalog menu, whose
 * choice comes back queued to MenuSelectedAction, which runs the dialog and emits
 * NumberComboxChange. That updates the stored data and id but not the labels: new lines appear
 * only when a text setter is called. SetKeyBoxType must come before SetKeyUIData and
 * ShowMenuListView, since the type picks the catalog both build.
 */
#include "NumberCombox.h"
#include "platform/LogCategories.h"
#include "ui_NumberCombox.h"

#include "PickerSupport.h"
#include "agent/functions/KeyMenuListView.h"
#include "agent/store/AssignmentData.h"
#include "common/KeyNode.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QMenu>

namespace quill {

namespace {

// One look of the box: frame goes on the outer frame widget, lines on the three text labels and
// number on the label with the position.
struct Style
{
    const char *frame;
    const char *lines;
    const char *number;
};

// Indexed by int(Look), so the rows must keep the enum's order: Normal, Highlighted, Hovered.
const Style kStyles[] = {
    {"QWidget{background:rgba(255,255,255,1);border:4px solid rgba(0,0,0,0);border-radius:4px;}",
     "background:rgba(255,255,255,1);border:0px solid rgba(19,19,19,1);margin-left:0px;",
     "background:rgba(213,213,213,1);border:0px solid rgba(19,19,19,1);border-top-left-radius:4px;border-bottom-left-radius:4px;border-top-right-radius:0px;border-bottom-right-radius:0px;"},
    {"QWidget{background:rgba(255,255,255,1);border:3px solid rgba(254,191,0,1);border-radius:4px;}",
     "background:rgba(255,255,255,1);border:0px solid rgba(254,191,0,1);margin-left:0px;",
     "background:rgba(254,191,0,1);border:0px solid rgba(254,191,0,1);border-top-left-radius:0px;border-bottom-left-radius:0px;border-top-right-radius:0px;border-bottom-right-radius:0px;"},
    {"QWidget{background:rgba(255,255,255,1);border:3px solid rgba(254,191,0,0.3);border-radius:4px;}",
     "background:rgba(255,255,255,1);border:0px solid rgba(254,191,0,0.3);margin-left:0px;",
     "background:rgba(254,191,0,0.3);border:0px solid rgba(254,191,0,0.3);border-top-left-radius:0px;border-bottom-left-radius:0px;border-top-right-radius:0px;border-bottom-right-radius:0px;"},
};

} // namespace

NumberCombox::NumberCombox(QWidget *parent) : QWidget(parent), ui(new Ui::NumberCombox)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
    ui->NCMBLabel3->hide();
    SetWidgetHightLight(false);
    ui->NumberComboxWidget->installEventFilter(this);
}

NumberCombox::~NumberCombox()
{
    delete ui;
}

void NumberCombox::applyStyle(Look look)
{
    const Style &style = kStyles[int(look)];
    ui->NumberComboxWidget->setStyleSheet(QString::fromLatin1(style.frame));
    for (QLabel *label : {static_cast<QLabel *>(ui->NCMBLabel1), static_cast<QLabel *>(ui->NCMBLabel2), ui->NCMBLabel3})
        label->setStyleSheet(QString::fromLatin1(style.lines));
    ui->NCMBLabel0->setStyleSheet(QString::fromLatin1(style.number));
}

// Hover and highlight report through the same signal, so a receiver learns on or off but not which
// look was applied.
void NumberCombox::SetWidgetHightLight(bool on)
{
    applyStyle(on ? Look::Highlighted : Look::Normal);
    emit HighLignSignal(m_nNumber, on);
}

void NumberCombox::SetWidgetHoverLight(bool on)
{
    applyStyle(on ? Look::Hovered : Look::Normal);
    emit HighLignSignal(m_nNumber, on);
}

void NumberCombox::MenuClose()
{
    SetWidgetHightLight(false);
    m_bMenuOpen = false;
}

// Hides QWidget's own non-virtual slot: only the inner frame is disabled, and m_bEnable makes
// eventFilter stop reacting. A call through a QWidget pointer would miss both.
void NumberCombox::setEnabled(bool enabled)
{
    m_bEnable = enabled;
    ui->NumberComboxWidget->setEnabled(enabled);
}

void NumberCombox::SetLabel0Text(int n)
{
    if (n <= 0)
        return;
    m_nNumber = n;
    ui->NCMBLabel0->setText(QString::number(n));
}

// An empty first line leaves the box as it is, second line included. Without the branch symbol
// only the first "$" becomes a space, so "A$B$C" shows as "A B$C".
void NumberCombox::SetLabel1Text(QString first, const QString &second)
{
    if (first.isEmpty())
        return;
    if (!m_bBranchSymbol) {
        const int at = first.indexOf(QLatin1Char('$'));
        if (at >= 0)
            first[at] = QLatin1Char(' ');
    }
    ui->NCMBLabel1->setText(first);
    ui->NCMBLabel2->setText(second);
    ui->NCMBLabel3->hide();
    ui->NCMBLabel1->show();
}

void NumberCombox::SetLabel1Text(const QString &first, const QString &second, int id)
{
    SetLabel1Text(first, second);
    m_nCurId = short(id);
}

QString NumberCombox::secondLine() const
{
    return ui->NCMBLabel2->text();
}

// Empties the two ordinary lines as well, so secondLine() returns nothing until SetLabel1Text
// fills them again.
void NumberCombox::SetDisableText(const QString &text)
{
    ui->NCMBLabel3->setText(text);
    ui->NCMBLabel3->show();
    ui->NCMBLabel1->hide();
    ui->NCMBLabel1->setText(QString());
    ui->NCMBLabel2->setText(QString());
}

void NumberCombox::SetKeyUIData(short id, const char *data)
{
    KeyMenuListView catalog;
    catalog.CreateMenuList(m_nType);
    m_strData = picker::fieldText(data, kKeyNodeDataSize);
    picker::Lines lines = picker::assignmentLines(id, m_strData, catalog.GetActionString(id), true);
    // Only 2, 3 and 601 show something of their data; other ids are named from the id alone and
    // have no second line.
    if (id != 2 && id != 3 && id != 601)
        lines = {assignment::functionText(id), QString()};
    m_nCurId = id;
    SetLabel1Text(lines.first, lines.second);
    m_strFunText = lines.first;
}

void NumberCombox::ShowMenuListView()
{
    if (m_nType == 7) {
        emit NumberComboxChange(m_nNumber, 0, 0, QStringLiteral("PAIRDEVICEMENU"));
        return;
    }
    SetWidgetHightLight(true);
    KeyMenuListView view;
    view.CreateMenuList(m_nType);
    // Set before the menu runs: execMenuAt blocks in a nested event loop, and a Leave arriving
    // there must find the flag to keep the highlight.
    m_bMenuOpen = true;
    view.CheckSelected(m_nCurId);
    picker::passChoiceOn(view, this, m_nLetGo, [this](const QString &text, short group, short id) {
        MenuSelectedAction(text, group, id);
    });
    connect(view.menu(), &QMenu::aboutToHide, this, &NumberCombox::MenuClose);
    connect(this, &NumberCombox::DeleteDialog, view.menu(), &QMenu::close);
    picker::execMenuAt(this, view);
}

void NumberCombox::MenuSelectedAction(QString text, short group, short id)
{
    qCDebug(lcAgent) << text << "--" << id << "__" << m_strData;
    // The dialog edits a copy, so a cancel keeps both the old data and the old id. An id without a
    // dialog comes back confirmed with empty data, which clears what was stored.
    QString data = m_strData;
    const bool confirmed = picker::editAssignment(parentWidget(), id, data, m_nType == 4, [this](QDialog *dialog) {
        connect(this, &NumberCombox::DeleteDialog, dialog, &QDialog::close);
    });
    if (!confirmed)
        return;
    m_strData = data;
    m_nCurId = id;
    emit NumberComboxChange(m_nNumber, group, id, m_strData);
}

bool NumberCombox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->NumberComboxWidget || !m_bEnable)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return true;
    case QEvent::MouseButtonRelease:
        if (m_bHover && m_bEnable)
            ShowMenuListView();
        return true;
    case QEvent::Enter:
        m_bHover = true;
        SetWidgetHoverLight(true);
        return true;
    case QEvent::Leave:
        m_bHover = false;
        // While the menu is open the highlight stays; MenuClose removes it when the menu hides.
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
