#include "agent/pages/display/TeskUISelectAreaWidget.h"

namespace quill {

TeskUISelectAreaWidget::TeskUISelectAreaWidget(QWidget *parent) : QWidget(parent) {}

} // namespace quill
