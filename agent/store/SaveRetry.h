#pragma once
// Settings that could not be saved (a full disk, a folder that cannot be
// written) are tried again until they reach the disk: by the store at the
// next change, here after a pause that grows from kFirstPauseMs to
// kLongestPauseMs (a disk that stays full costs one try a minute), and once
// more as the program ends. The window is told once per failing spell: when
// a save fails after the last one that succeeded.

#include <QObject>

#include <cstdint>

namespace quill {

class XMLHelp;

class SaveRetry : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kLongestPauseMs = 60000;

    // Watches `store`, which must outlive it.
    explicit SaveRetry(XMLHelp &store, QObject *parent = nullptr);
    ~SaveRetry() override;

    // Tries once more now, as the program ends; true when nothing is left
    // unsaved.
    bool SaveNow();

signals:
    // Settings could not be saved, for the first time since they last were.
    void SavingFails();

private:
    void OnUnsaved(bool unsaved);
    void TryLater();

    XMLHelp &m_store;
    int m_pauseMs = kFirstPauseMs;
    uint64_t m_turn = 0; // the try that is due; an older one does nothing
};

} // namespace quill
