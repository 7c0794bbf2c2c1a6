#pragma once
// Who calls a server on the bus: the uid of each caller, asked of the bus
// once per connection (its unique name), without blocking, and forgotten
// when that name leaves the bus. A flood of calls from one connection costs
// one question; a refused caller is named in the log once.

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace quill::platform {

class BusCallers : public QObject
{
    Q_OBJECT
public:
    // The callers of one connection, as the calling thread serves them (one
    // object per connection and thread, used on that thread only): for the
    // life of the application on its thread, until forgetThread on another.
    static BusCallers &of(const QDBusConnection &bus);
    ~BusCallers() override;
    // The calling thread's callers go, as part of its last work: a thread
    // made later at the same address knows none of them.
    static void forgetThread();

    using Decided = std::function<void(std::optional<uint> uid)>;
    // Calls `decided` with the uid of `sender`: at once when it is known,
    // otherwise when the bus answers (calls of one sender keep their order),
    // and not at all when `context` is gone by then or the sender left.
    // No uid (nullopt) when the bus cannot tell.
    void whenKnown(const QString &sender, QObject *context, Decided decided);

    // True the first time `sender` is refused while it stays connected:
    // the caller logs then, and only then.
    bool firstRefusal(const QString &sender);

    // How many connections are remembered (they leave with their names).
    int remembered() const { return m_callers.size(); }

private slots:
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    explicit BusCallers(const QDBusConnection &bus);
    void ask(const QString &sender);
    void answered(const QString &sender, std::optional<uint> uid);

    struct Waiting
    {
        QPointer<QObject> context;
        Decided decided;
    };
    struct Caller
    {
        std::optional<uint> uid;
        bool asking = false;
        bool refusalSaid = false;
        QList<Waiting> waiting;
    };
    QDBusConnection m_bus;
    QHash<QString, Caller> m_callers;
};

} // namespace quill::platform
