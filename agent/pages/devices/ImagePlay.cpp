#include "agent/pages/devices/ImagePlay.h"

namespace quill {

ImagePlay::ImagePlay(QWidget *parent) : QWidget(parent) {}

} // namespace quill
