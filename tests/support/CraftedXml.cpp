/*
 * Builds the bytes of crafted documents in memory by repeating small pieces, so a few lines give
 * the depth a test asks for.
 */
#include "support/CraftedXml.h"

namespace quill::test {

QByteArray subsetPropertyList(int levels)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist [ <!ELEMENT plist ANY> <!ENTITY note \"x\"> ]>\n"
                       "<plist version=\"1.0\"><dict><key>a</key>";
    bytes += QByteArray("<array>").repeated(levels);
    bytes += QByteArray("</array>").repeated(levels);
    bytes += "</dict></plist>\n";
    return bytes;
}

QByteArray entityDocument(const QByteArray &root, int levels)
{
    // Each entity nests four levels around the one before it.
    const int perEntity = 4;
    // Rounds up, so a depth that is no multiple of four is still reached: 400 gives 100 entities,
    // 401 gives 101.
    const int entities = (levels + perEntity - 1) / perEntity;
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE " + root
        + " SYSTEM \"about:a>b\" [\n<!ENTITY e0 \"<d/>\">\n";
    for (int i = 1; i <= entities; ++i) {
        bytes += "<!ENTITY e" + QByteArray::number(i) + " \"" + QByteArray("<d>").repeated(perEntity) + "&e"
            + QByteArray::number(i - 1) + ";" + QByteArray("</d>").repeated(perEntity) + "\">\n";
    }
    bytes += "]>\n<" + root + ">&e" + QByteArray::number(entities) + ";</" + root + ">\n";
    return bytes;
}

QByteArray nulPropertyList()
{
    // The length is given because a constructor that measures the text would stop at the NUL. 117
    // counts that byte but not the terminator, so a change to the text means counting again.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<plist version=\"1.0\"><dict><key>guide</key><string>1\0</string></dict></plist>\n",
                      117);
}

} // namespace quill::test
