#pragma once
// Documents crafted to lead an XML or property-list reader deeper than its
// bound: what a hostile file in the user's folders can hold.

#include <QByteArray>

namespace quill::test {

// A property list whose document type carries an internal subset, then
// `levels` arrays nested in one another (65,000 make 975 KB, under the
// small-file bound).
QByteArray subsetPropertyList(int levels = 65000);

// A document with root `root` whose document type quotes a ">" before its
// internal subset, and whose chained entities expand to `levels` elements
// nested under the root.
QByteArray entityDocument(const QByteArray &root, int levels = 400);

// A small property list whose one string holds a NUL byte: a document no
// XML parser may accept, which the property-list library parses and then
// asserts on.
QByteArray nulPropertyList();

} // namespace quill::test
