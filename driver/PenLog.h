#pragma once
// Traces of the pen path, one line per report or event. They are off unless
// asked for (QT_LOGGING_RULES="quillmere.pen.debug=true"), so that drawing
// costs no logging.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPen)
