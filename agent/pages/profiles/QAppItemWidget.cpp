/*
 * Lays a list of entry texts over ten fixed buttons, one page at a time, and draws a mark below
 * the chosen one. Entry and button numbers count from 1 while pages and list positions count from
 * 0, so entry e sits on page (e - 1) / 10 at button (e - 1) % 10 + 1. A click works out the entry
 * from the page and the button, then reports it through onSelectAppItem. Paging changes what the
 * buttons show but leaves the choice alone, and the mark is hidden while its page is away.
 */
#include "agent/pages/profiles/QAppItemWidget.h"

#include "agent/widgets/LanguageText.h"
#include "agent/widgets/TextWidgets.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace quill {

namespace {

constexpr int kButtonLeft[QAppItemWidget::kPerPage] = {30, 80, 140, 200, 260, 320, 380, 440, 500, 560};
const char kGlobalEnglish[] = "Global Defaults Settings";
const char kArrowStyle[] = "QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}";

// Starts hidden; applyArrowRule shows it once there is a page on its side.
QPushButton *arrow(QWidget *parent, int x, const char *picture)
{
    auto *b = new QPushButton(parent);
    b->setGeometry(x, 18, 26, 40);
    b->setIcon(QIcon(QString::fromLatin1(picture)));
    b->setIconSize(QSize(13, 20));
    b->setStyleSheet(QString::fromLatin1(kArrowStyle));
    b->hide();
    return b;
}

} // namespace

QAppItemWidget::QAppItemWidget(QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < kPerPage; ++i) {
        auto *b = new QTextIconButton(this);
        b->setObjectName(QStringLiteral("toolButton_%1").arg(i + 1));
        b->setGeometry(kButtonLeft[i], 20, 40, 40);
        b->setIconSize(QSize(40, 40));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setPopupMode(QToolButton::DelayedPopup);
        connect(b, &QToolButton::clicked, this, &QAppItemWidget::onToolClick);
        m_buttons.append(b);
    }
    m_pSelectLine = new QLabel(this);
    m_pSelectLine->setObjectName(QStringLiteral("selectLine"));
    m_pSelectLine->setGeometry(0, 70, 43, 6);
    m_pSelectLine->setPixmap(QPixmap(QStringLiteral(":/image/Res/app_select_line.png")));
    m_pSelectLine->setScaledContents(true);
    m_pPreButton = arrow(this, 0, ":/image/Res/Arrow-left.png");
    m_pNextButton = arrow(this, 605, ":/image/Res/Arrow-right.png");
    connect(m_pPreButton, &QPushButton::clicked, this, &QAppItemWidget::onPreClick);
    connect(m_pNextButton, &QPushButton::clicked, this, &QAppItemWidget::onNextClick);
    initWidgetUI();
}

QAppItemWidget::~QAppItemWidget() = default;

void QAppItemWidget::initWidgetUI()
{
    for (int i = 0; i < kPerPage; ++i) {
        m_buttons[i]->number = i + 1;
        m_buttons[i]->hide();
    }
    m_appList = QStringList{QString::fromLatin1(kGlobalEnglish)};
    showEntry(m_buttons[0], 1);
    // Set after showEntry, which has just put the entry's text there as the tooltip.
    m_buttons[0]->setToolTip(QStringLiteral("Other"));
    m_iCurPage = 0;
    m_iSelectButton = 1;
    m_iSelectIndex = 1;
    m_strSelectAppPath = m_appList.first();
    moveMark(1);
    emit onSelectAppItem(m_strSelectAppPath, 1);
}

void QAppItemWidget::showEntry(QTextIconButton *b, int entry)
{
    const QString &text = m_appList.at(entry - 1);
    if (entry == 1) {
        b->setIcon(QIcon(QPixmap(QStringLiteral(":/image/Res/app_web.png")).scaled(40, 40)));
    } else {
        QPixmap pixmap = QFileIconProvider().icon(QFileInfo(text)).pixmap(40, 40, QIcon::Normal, QIcon::Off);
        // A null pixmap would leave the button empty, so a stock picture takes its place.
        if (pixmap.isNull())
            pixmap = QPixmap(QStringLiteral(":/image/Res/noico.png"));
        b->setIcon(QIcon(pixmap));
    }
    b->setToolTip(text);
    b->show();
}

void QAppItemWidget::moveMark(int buttonNumber)
{
    m_pSelectLine->move(m_buttons[buttonNumber - 1]->x() - 1, m_pSelectLine->y());
    m_pSelectLine->show();
}

void QAppItemWidget::applyArrowRule()
{
    m_pPreButton->setVisible(m_iCurPage > 0);
    // Twenty entries on page 1 give 20 > 20, so no arrow; the twenty-first makes it appear.
    m_pNextButton->setVisible(m_appList.size() > (m_iCurPage + 1) * kPerPage);
}

void QAppItemWidget::applyMarkRule()
{
    // Changes the visibility and not the place: moveMark has already set the column, which is
    // still right when the user pages back.
    m_pSelectLine->setVisible((m_iSelectIndex - 1) / kPerPage == m_iCurPage);
}

void QAppItemWidget::cleanAppItem()
{
    m_pPreButton->hide();
    m_pNextButton->hide();
    m_appList = QStringList{languageText(QStringLiteral("Common.GlobalSetting"), QString::fromLatin1(kGlobalEnglish))};
    m_iSelectButton = 1;
    m_iSelectIndex = 1;
    m_strSelectAppPath = m_appList.first();
    moveMark(1);
    // Comes last because it draws from the list just reset: it hides buttons 2 to 10 and sets the
    // page to 0.
    reLoadAppItem(0);
}

bool QAppItemWidget::doAddItem(const QString &path)
{
    const int n = m_appList.size();
    if (n >= kMaxEntries || path.isEmpty() || m_appList.contains(path, Qt::CaseSensitive))
        return false;
    m_appList.append(path);
    // With fewer than ten entries there is just page 0, so the new entry's button can be shown
    // directly.
    if (n < kPerPage) {
        showEntry(m_buttons[n], n + 1);
        return true;
    }
    const int page = n / kPerPage;
    // From a later page the view jumps to the page of the new entry; from page 0 it stays, and the
    // next arrow shows that there is more.
    if (m_iCurPage != 0)
        reLoadAppItem(page);
    applyArrowRule();
    applyMarkRule();
    return true;
}

void QAppItemWidget::reLoadAppItem(int page)
{
    for (int b = 1; b <= kPerPage; ++b) {
        const int entry = page * kPerPage + b;
        if (entry <= m_appList.size())
            showEntry(m_buttons[b - 1], entry);
        else
            m_buttons[b - 1]->hide();
    }
    m_iCurPage = page;
}

void QAppItemWidget::reloadSetSelectAppItem(int position)
{
    if (position < 0 || position >= m_appList.size())
        return;
    // Position 23 gives page 2, button 4 and entry number 24.
    const int page = position / kPerPage;
    const int b = position % kPerPage + 1;
    moveMark(b);
    if (page != m_iCurPage) {
        reLoadAppItem(page);
        applyArrowRule();
    }
    m_iSelectButton = b;
    m_iSelectIndex = position + 1;
    m_strSelectAppPath = m_appList.at(position);
}

void QAppItemWidget::removeSelectItem()
{
    const int s = m_iSelectIndex;
    // The global entry, number 1, cannot be removed, so there is an entry before the removed one
    // to fall back on.
    if (s <= 1 || s > m_appList.size())
        return;
    m_appList.removeAt(s - 1);
    m_strSelectAppPath = m_appList.at(s - 2);
    // Removing entry 11 chooses entry 10: (11 - 2) / 10 is page 0 and 9 % 10 + 1 is button 10.
    m_iCurPage = (s - 2) / kPerPage;
    m_iSelectButton = (s - 2) % kPerPage + 1;
    m_iSelectIndex = s - 1;
    applyArrowRule();
    moveMark(m_iSelectButton);
    emit onSelectAppItem(m_strSelectAppPath, m_iSelectIndex);
    reLoadAppItem(m_iCurPage);
}

void QAppItemWidget::onToolClick(bool)
{
    auto *b = qobject_cast<QTextIconButton *>(sender());
    if (!b)
        return;
    const int a = m_iCurPage * kPerPage + b->number;
    moveMark(b->number);
    if (a == m_iSelectIndex || a > m_appList.size())
        return;
    m_iSelectButton = b->number;
    m_strSelectAppPath = m_appList.at(a - 1);
    emit onSelectAppItem(m_strSelectAppPath, a);
    // Updated after the emit: a directly connected receiver gets the new number as its argument
    // while m_iSelectIndex still holds the former one.
    m_iSelectIndex = a;
}

void QAppItemWidget::onPreClick(bool)
{
    m_iCurPage = std::max(m_iCurPage - 1, 0);
    applyArrowRule();
    reLoadAppItem(m_iCurPage);
    applyMarkRule();
}

void QAppItemWidget::onNextClick(bool)
{
    // Page 4 is the last that 50 entries can fill.
    m_iCurPage = std::min(m_iCurPage + 1, kMaxEntries / kPerPage - 1);
    applyArrowRule();
    reLoadAppItem(m_iCurPage);
    applyMarkRule();
}

} // namespace quill
