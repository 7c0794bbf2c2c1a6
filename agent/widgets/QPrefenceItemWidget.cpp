/*
 * Shows the attached devices on a fixed pool of ten buttons, which are hidden or shown but not
 * created later. The model list is the leading state: the model at index i belongs to the button
 * numbered i + 1. Indexes passed in count from 0, while the current number and the reported one
 * count from 1. Clicks and selections by code both move the line, store the number and emit
 * onSelectItem, the latter only if asked.
 */
#include "agent/widgets/QPrefenceItemWidget.h"

#include "resources/ArtResources.h"

#include "agent/widgets/TextWidgets.h"

#include <QLabel>
#include <QPixmap>

namespace quill {

namespace {
// The number is read back from the name: "toolButton_7" without its 11 leading characters gives 7.
const QString kButtonPrefix = QStringLiteral("toolButton_");
}

QString preferenceModelName(int deviceType)
{
    // The name is also part of the picture's path and is searched for in reLoadAppItem, so a
    // change here has to be made there and in the resources too.
    switch (deviceType) {
    case 17:
    case 20:
        return QStringLiteral("Pen Tablet Brisk");
    case 18:
    case 21:
        return QStringLiteral("Pen Tablet Vale");
    case 48:
        return QStringLiteral("Pen Display Ziruz");
    case 50:
        return QStringLiteral("Pen Display QZ");
    default:
        return QStringLiteral("Pen Tablet");
    }
}

QPrefenceItemWidget::QPrefenceItemWidget(QWidget *parent)
    : QWidget(parent)
{
    initArtResources();
    for (int n = 1; n <= kButtons; ++n) {
        auto *b = new QTextIconButton(this);
        b->setObjectName(kButtonPrefix + QString::number(n));
        b->setIconSize(QSize(70, 70));
        // Buttons 70 wide with gaps of 20: number 1 is at x 20, number 2 at 110 and number 10 at
        // 830.
        b->setGeometry(20 + 90 * (n - 1), 0, 70, 70);
        b->setPopupMode(QToolButton::DelayedPopup);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    line = new QLabel(this);
    line->setGeometry(30, 70, 70, 6);
    line->setPixmap(QPixmap(QStringLiteral(":/image/Res/app_select_line.png")));
    line->setScaledContents(true);
    // Needs the buttons to exist, since it collects them from the children.
    initWidgetUI();
}

QPrefenceItemWidget::~QPrefenceItemWidget() = default;

void QPrefenceItemWidget::initWidgetUI()
{
    buttons.clear();
    // Direct children come in the order of their creation, so buttons[0] is number 1.
    for (QTextIconButton *b : findChildren<QTextIconButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        b->number = b->objectName().mid(kButtonPrefix.size()).toInt();
        b->hide();
        // A second call would connect again, and one click would be reported twice.
        connect(b, &QToolButton::clicked, this, &QPrefenceItemWidget::onToolClick);
        buttons.append(b);
    }
}

QTextIconButton *QPrefenceItemWidget::button(int number) const
{
    // Null for a number outside 1 to 10.
    return findChild<QTextIconButton *>(kButtonPrefix + QString::number(number), Qt::FindDirectChildrenOnly);
}

void QPrefenceItemWidget::showModel(QTextIconButton *b, const QString &model)
{
    // Leaves the type code alone; callers set it themselves.
    b->setIcon(QIcon(QStringLiteral(":/image/Res/prefer_") + model + QStringLiteral(".png")));
    b->setButtonTitle(model);
    b->setToolTip(model);
    b->show();
}

bool QPrefenceItemWidget::doAddItem(int deviceType)
{
    const int shown = modelList.size();
    if (shown >= kMaxDevices)
        return false;
    if (QTextIconButton *b = button(shown + 1)) {
        const QString model = preferenceModelName(deviceType);
        showModel(b, model);
        b->setItemClass(deviceType);
        modelList.append(model);
    }
    return true;
}

void QPrefenceItemWidget::doDeleteItem(int index)
{
    if (modelList.size() < index)
        return;
    if (index >= 0 && index < modelList.size())
        modelList.removeAt(index);
    reLoadAppItem();
    // The chosen position stays and the models move up: with three models, number 2 chosen and
    // index 1 deleted, button 2 now reports the former third one.
    if (curNumber > 0 && curNumber <= modelList.size()) {
        if (QTextIconButton *b = button(curNumber))
            emit onSelectItem(b->itemClass, curNumber);
        return;
    }
    // The chosen position no longer exists, so a click on the first button is imitated;
    // onToolClick then moves the line and reports.
    if (QTextIconButton *first = button(1))
        emit first->clicked(true);
}

void QPrefenceItemWidget::reLoadAppItem()
{
    for (int i = 0; i < buttons.size(); ++i) {
        QTextIconButton *b = buttons[i];
        if (i >= modelList.size()) {
            b->hide();
            continue;
        }
        // The list keeps names only, so the type codes are derived from them again.
        const QString &model = modelList[i];
        showModel(b, model);
        // Only the pen displays keep a type code of their own here.
        if (model.contains(QLatin1String("Pen Display Ziruz")))
            b->setItemClass(48);
        else if (model.contains(QLatin1String("Pen Display QZ")))
            b->setItemClass(50);
        else
            b->setItemClass(0);
    }
}

void QPrefenceItemWidget::setSelectAppItem(int index, bool notify)
{
    // An index of 12 falls back to the first button, but 5 with three models changes nothing.
    if (index < 0 || index > 9)
        index = 0;
    if (index >= modelList.size())
        return;
    QTextIconButton *b = buttons.value(index);
    if (!b)
        return;
    line->move(b->frameGeometry().left() - 1, 70);
    line->show();
    curNumber = b->number;
    if (notify)
        emit onSelectItem(b->itemClass, b->number);
}

void QPrefenceItemWidget::cleanAppItem()
{
    modelList.clear();
    // Below 1, so doDeleteItem does not take it for a chosen button.
    curNumber = -1;
    for (int i = 1; i < buttons.size(); ++i) {
        buttons[i]->hide();
        buttons[i]->setItemClass(0);
    }
}

void QPrefenceItemWidget::onToolClick(bool)
{
    // Works only when called through a button's signal; a direct call has no sender and does
    // nothing.
    auto *b = qobject_cast<QTextIconButton *>(sender());
    if (!b)
        return;
    line->show();
    line->setGeometry(b->frameGeometry().left() - 1, 70, 70, 6);
    curNumber = b->number;
    emit onSelectItem(b->itemClass, b->number);
}

} // namespace quill
