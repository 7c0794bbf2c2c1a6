/*
 * Defines the pen trace category, with debug lines disabled by default.
 */
#include "driver/PenLog.h"

Q_LOGGING_CATEGORY(lcPen, "quillmere.pen", QtInfoMsg)
