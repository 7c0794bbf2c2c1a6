#pragma once
// The one rule every reader of XML files that arrive from outside (settings,
// imports, property lists) applies before its parser sees the bytes: a
// parser that builds a tree (or recurses) on a document nested hundreds of
// thousands of levels deep runs out of stack, and a document type's internal
// subset can declare entities that nest a document far deeper than its text
// shows. So a document passes only when the rule can follow every element of
// it as any parser would, and none is nested deeper than the limit.

#include <QByteArray>
#include <QString>

namespace quill {

struct XmlRefusal
{
    // Nested too deep (line and column of the first element too deep), or
    // markup the rule does not follow: a document type with an internal
    // subset, a declaration outside one, a closing tag that matches no open
    // element, a quoted value holding "<" or ">", or, for text the byte scan
    // leaves to Qt's streaming reader, any error that reader finds.
    bool tooDeep = false;
    QString reason;
    int line = 0; // from 1; 0 when unknown
    int column = 0;
};

// True, with the reason in `why`, when `bytes` must not reach a parser.
// Plain markup of an ASCII-compatible encoding is scanned directly; other
// text (UTF-16, UTF-32) is followed by Qt's streaming reader, which never
// recurses and expands no entity here.
bool XmlRefused(const QByteArray &bytes, int limit, XmlRefusal &why);

} // namespace quill
