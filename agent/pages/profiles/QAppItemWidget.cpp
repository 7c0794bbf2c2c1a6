#include "agent/pages/profiles/QAppItemWidget.h"

#include <algorithm>

namespace quill {

QAppItemWidget::QAppItemWidget(QWidget *parent) : QWidget(parent) {}

void QAppItemWidget::cleanAppItem()
{
    m_paths.clear();
    m_selected = -1;
}

bool QAppItemWidget::doAddItem(const QString &path)
{
    if (path.isEmpty() || m_paths.contains(path) || m_paths.size() >= kMaxApps)
        return false;
    m_paths.append(path);
    return true;
}

QString QAppItemWidget::getSelectAppPath() const
{
    return m_selected < 0 ? QString() : m_paths.at(m_selected);
}

void QAppItemWidget::removeSelectItem()
{
    if (m_selected < 0)
        return;
    m_paths.removeAt(m_selected);
    m_selected = std::min(m_selected, int(m_paths.size())) - 1;
    emit onSelectAppItem(getSelectAppPath(), selectedNumber());
}

} // namespace quill
