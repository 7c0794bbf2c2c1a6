#pragma once
// All five key sets of one remote profile side by side, eight pickers each.
// The dialog edits a copy of the profile only; the page takes the copy back
// after OK. Made once by the page and loaded again for every opening.

#include "agent/store/RemoteXMLData.h"
#include "agent/widgets/PentabletDialog.h"

#include <memory>

class QAbstractButton;

namespace Ui { class RemoteKeyAllSetsView; }

namespace quill {

class NumberCombox;

class RemoteKeyAllSetsView : public PentabletDialog
{
    Q_OBJECT
public:
    explicit RemoteKeyAllSetsView(QWidget *parent = nullptr);
    ~RemoteKeyAllSetsView() override;

    // Shows a copy of `profile`; `defaultSets` are five sets whose keys an
    // entry "restore the default" brings back. A null profile keeps the last
    // load.
    void LoadAppConfigForUI(const tagRemoteAppConfigNode *profile, const tagRemoteKeySet *defaultSets);
    void DisableTabNButton(int set, bool enabled);
    // A key of the set live on the remote changed since the last load.
    bool ReflashOled() const { return m_bReflashOled; }
    NumberCombox *Picker(int set, int key) const
    {
        return set >= 0 && set < kRemoteSetCount && key >= 1 && key <= 8 ? m_pSetCombox[set][key - 1] : nullptr;
    }
    Ui::RemoteKeyAllSetsView *form() const { return ui; }

    // The working copy, read by the page after OK.
    std::unique_ptr<tagRemoteAppConfigNode> m_pWorkConfig;

signals:
    void DeleteWidget();

public slots:
    void OnANumberComboxChange(int key, short kind, short id, QString data) { OnSetChange(0, key, kind, id, data); }
    void OnBNumberComboxChange(int key, short kind, short id, QString data) { OnSetChange(1, key, kind, id, data); }
    void OnCNumberComboxChange(int key, short kind, short id, QString data) { OnSetChange(2, key, kind, id, data); }
    void OnDNumberComboxChange(int key, short kind, short id, QString data) { OnSetChange(3, key, kind, id, data); }
    void OnENumberComboxChange(int key, short kind, short id, QString data) { OnSetChange(4, key, kind, id, data); }

private slots:
    void on_RemoteAllSetCancelBtn_clicked() { reject(); }
    void on_RemoteAllSetCloseBtn_clicked() { accept(); }

private:
    void OnSetChange(int set, int key, short kind, short id, const QString &data);

    Ui::RemoteKeyAllSetsView *ui;
    std::unique_ptr<tagRemoteKeySet[]> m_DefaultSets;
    int m_iLiveSet = 0;
    QAbstractButton *m_pSetCaption[kRemoteSetCount] = {};
    NumberCombox *m_pSetCombox[kRemoteSetCount][8] = {};
    bool m_bReflashOled = false;
};

} // namespace quill
