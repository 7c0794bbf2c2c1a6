/*
 * Converts between libplist trees and QVariant maps, and lays a user's flag files over the
 * installation's. A file being read passes the small-file reader, then the checks for binary form,
 * NUL bytes and nesting, before the parser sees it; the caller's map is assigned last, so a
 * refusal leaves it alone. Writing builds a tree, encodes it as XML and hands the bytes to
 * writeSmallFile. Without QUILLMERE_HAVE_PLIST neither direction succeeds.
 */
#include "platform/PropertyList.h"

#include "platform/Paths.h"
#include "platform/SmallFiles.h"
#include "platform/PrivateFolders.h"
#include "common/XmlDepth.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#ifdef QUILLMERE_HAVE_PLIST
#include <plist/plist.h>
#endif

#include <cstdlib>

namespace quill::platform {

namespace {

#ifdef QUILLMERE_HAVE_PLIST
// Recurses once per level of the parsed tree; the depth rule has bounded
// that tree already, and a tree deeper than it anyway is refused here
// (`ok` cleared) rather than followed.
QVariant toVariant(plist_t node, int depth, bool &ok)
{
    // The root comes in as depth 1, so a node at depth kMaxSmallFileNesting still passes and the
    // next level down does not. `ok` is cleared but not set again here, so one refusal deep inside
    // survives the siblings converted after it.
    if (depth > kMaxSmallFileNesting) {
        ok = false;
        return QVariant();
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return bool(v);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The 64 bits are kept and read as signed: 18446744073709551615 comes out as -1, and
        // fromVariant turns -1 back into the same bits.
        return qlonglong(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_STRING: {
        // Taken with its length: the library's copying getter aborts the
        // process on a string that holds a NUL.
        uint64_t length = 0;
        // The pointer belongs to the node: it is not freed here, and the text is copied before the
        // tree goes.
        const char *v = plist_get_string_ptr(node, &length);
        return v ? QString::fromUtf8(v, int(length)) : QString();
    }
    case PLIST_DATA: {
        char *v = nullptr;
        uint64_t length = 0;
        // Unlike the string above, this is a copy the caller has to free.
        plist_get_data_val(node, &v, &length);
        const QByteArray data(v ? v : "", int(length));
        std::free(v);
        return data;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            list << toVariant(plist_array_get_item(node, i), depth + 1, ok);
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null key marks the end of the dictionary. Each key is a copy to free, while the
            // value still belongs to the tree.
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value, depth + 1, ok));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    default:
        // Other node types, dates for one, become an invalid QVariant; inside a dictionary their
        // key is still kept.
        return QVariant();
    }
}

// Recurses into lists and maps. Appending or setting a child hands it to its parent, so freeing
// the root frees the whole tree.
plist_t fromVariant(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        return plist_new_data(data.constData(), uint64_t(data.size()));
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    default:
        // Types not named above are written as their string form.
        return plist_new_string(value.toString().toUtf8().constData());
    }
}
#endif

} // namespace

bool readPropertyList(const QString &path, QVariantMap &out)
{
    QByteArray bytes;
    if (!readSmallFile(path, bytes))
        return false; // said by the reader, unless the file is missing
    // Only the XML form is read: its nesting is checked before the parser,
    // which recurses, sees it.
    if (bytes.startsWith("bplist")) {
        qWarning("Property list %s: binary form, not read", qUtf8Printable(path));
        return false;
    }
    // XML allows no NUL character, and the library's XML reader keeps one
    // inside a string, where its string getters assert that there is none.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        const int line = int(bytes.left(nul).count('\n')) + 1;
        const int column = nul - (bytes.lastIndexOf('\n', nul) + 1) + 1;
        qWarning("Property list %s: refused at line %d, column %d: a NUL byte", qUtf8Printable(path), line, column);
        return false;
    }
    XmlRefusal refusal;
    if (XmlRefused(bytes, kMaxSmallFileNesting, refusal)) {
        qWarning("Property list %s: refused at line %d, column %d: %s", qUtf8Printable(path), refusal.line,
                 refusal.column, qUtf8Printable(refusal.reason));
        return false;
    }
#ifdef QUILLMERE_HAVE_PLIST
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    // root stays null when parsing fails. A list or a plain value at the top is refused too, and
    // its tree has to be freed before returning.
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        qWarning("Property list %s: not a dictionary", qUtf8Printable(path));
        if (root)
            plist_free(root);
        return false;
    }
    bool ok = true;
    const QVariantMap dictionary = toVariant(root, 1, ok).toMap();
    // The map holds copies of everything, so the tree can go before `ok` is looked at, and both
    // outcomes free it.
    plist_free(root);
    if (!ok) {
        qWarning("Property list %s: nested deeper than %d levels", qUtf8Printable(path), kMaxSmallFileNesting);
        return false;
    }
    out = dictionary;
    return true;
#else
    Q_UNUSED(bytes)
    qWarning("Property list %s: built without libplist", qUtf8Printable(path));
    return false;
#endif
}

bool writePropertyList(const QString &path, const QVariantMap &dictionary)
{
#ifdef QUILLMERE_HAVE_PLIST
    plist_t root = fromVariant(dictionary);
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // The XML is a buffer of its own, so the tree is no longer needed, whether or not encoding
    // worked.
    plist_free(root);
    if (!xml) {
        qWarning("Property list %s: cannot be encoded", qUtf8Printable(path));
        return false;
    }
    // A failed write says why itself.
    const bool ok = writeSmallFile(path, QByteArray(xml, int(length)));
    plist_to_xml_free(xml);
    return ok;
#else
    Q_UNUSED(dictionary)
    qWarning("Property list %s: built without libplist", qUtf8Printable(path));
    return false;
#endif
}

QString installedFlagPath(const QString &name)
{
    return systemPath(QStringLiteral("/Applications/Quillmere/.guide/") + name);
}

QString userFlagPath(const QString &name)
{
    return settingsFolder() + QStringLiteral("/.guide/") + name;
}

bool readFlagFile(const QString &name, QVariantMap &out)
{
    // Two separate maps: a file that does not read leaves its map empty, and the merge then yields
    // just the other one.
    QVariantMap installed;
    QVariantMap own;
    const bool fromInstallation = readPropertyList(installedFlagPath(name), installed);
    const bool fromUser = readPropertyList(userFlagPath(name), own);
    if (!fromInstallation && !fromUser)
        return false;
    // Whole values are replaced: {a: 1, b: 2} installed and {b: 3} from the user give {a: 1, b:
    // 3}. A nested dictionary is not merged inside; the user's takes its place.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        installed.insert(it.key(), it.value());
    out = installed;
    return true;
}

// Nothing is merged with the file's old content: a key left out of `dictionary` is gone from the
// user's file, and readFlagFile then shows the installation's value again.
bool writeFlagFile(const QString &name, const QVariantMap &dictionary)
{
    const QString folder = settingsFolder() + QStringLiteral("/.guide");
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        qWarning("Flag folder %s cannot be made", qUtf8Printable(folder));
        return false;
    }
    return writePropertyList(userFlagPath(name), dictionary);
}

QString systemVersion()
{
    const QString path = systemPath(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"));
    // A missing file, a list that does not read and an absent or empty ProductVersion all fall
    // through to QSysInfo.
    if (QFile::exists(path)) {
        QVariantMap plist;
        if (readPropertyList(path, plist)) {
            const QString version = plist.value(QStringLiteral("ProductVersion")).toString();
            if (!version.isEmpty())
                return version;
        }
    }
    return QSysInfo::productVersion();
}

} // namespace quill::platform
