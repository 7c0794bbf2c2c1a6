#pragma once
// How deep a document nests its elements, asked before it is parsed: a
// parser that builds a tree (or recurses) on a document nested hundreds of
// thousands of levels deep runs out of stack. Shared by every reader of
// XML files that arrive from outside (settings, imports, property lists).

#include <QByteArray>

namespace quill {

// Line and column (from 1) of the first element nested deeper than `limit`
// levels in `bytes`; false when none is. Plain markup of an ASCII-compatible
// encoding is scanned directly; other text (UTF-16, a document type with an
// internal subset) is counted by Qt's streaming reader, which never recurses.
bool NestsDeeperThan(const QByteArray &bytes, int limit, int &line, int &column);

} // namespace quill
