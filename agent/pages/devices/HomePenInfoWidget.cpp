#include "agent/pages/devices/HomePenInfoWidget.h"

namespace quill {

HomePenInfoWidget::HomePenInfoWidget(QWidget *parent) : QWidget(parent) {}

} // namespace quill
