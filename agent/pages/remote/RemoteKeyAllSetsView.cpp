/*
 * Edits the first eight keys of all five sets in a private copy of a profile. LoadAppConfigForUI
 * takes the copy and fills the pickers and captions; each later pick comes through a per-set slot
 * into OnSetChange, which writes the copy and shows the stored result. A load has to come before
 * editing, because OnSetChange relies on the copy, the defaults and the live set it left. Key
 * numbers run from 1 to 8 in signals and widget names, but from 0 to 7 in the arrays.
 */
#include "RemoteKeyAllSetsView.h"
#include "ui_RemoteKeyAllSetsView.h"

#include "RemotePageRules.h"
#include "agent/functions/pickers/NumberCombox.h"
#include "agent/store/AssignmentData.h"
#include "agent/widgets/LanguageText.h"

#include <cstring>

namespace quill {

RemoteKeyAllSetsView::RemoteKeyAllSetsView(QWidget *parent)
    : PentabletDialog(parent), ui(new Ui::RemoteKeyAllSetsView),
      m_DefaultSets(std::make_unique<tagRemoteKeySet[]>(kRemoteSetCount))
{
    ui->setupUi(this);
    SetQGraphicsDropShadowEffect(ui->RemoteKeyAllSetsView2);
    setTranslatedText(ui->RemoteAllSetCloseBtn, "Common.ok");
    setTranslatedText(ui->RemoteAllSetCancelBtn, "Common.cancel");
    setTranslatedText(ui->CustomTabButtonA, "RemoteWidget.SetA");
    setTranslatedText(ui->CustomTabButtonB, "RemoteWidget.SetB");
    setTranslatedText(ui->CustomTabButtonC, "RemoteWidget.SetC");
    setTranslatedText(ui->CustomTabButtonD, "RemoteWidget.SetD");
    setTranslatedText(ui->CustomTabButtonE, "RemoteWidget.SetE");
    QAbstractButton *captions[] = {ui->CustomTabButtonA, ui->CustomTabButtonB, ui->CustomTabButtonC,
                                   ui->CustomTabButtonD, ui->CustomTabButtonE};
    using Slot = void (RemoteKeyAllSetsView::*)(int, short, short, QString);
    // The picker's signal carries the key number but not the set, so each set has its own slot
    // that supplies the index.
    const Slot setSlots[] = {&RemoteKeyAllSetsView::OnANumberComboxChange, &RemoteKeyAllSetsView::OnBNumberComboxChange,
                          &RemoteKeyAllSetsView::OnCNumberComboxChange, &RemoteKeyAllSetsView::OnDNumberComboxChange,
                          &RemoteKeyAllSetsView::OnENumberComboxChange};
    for (int s = 0; s < kRemoteSetCount; ++s) {
        m_pSetCaption[s] = captions[s];
        for (int k = 1; k <= 8; ++k) {
            // The form must hold a picker for each pair: s = 2 and k = 5 finds AllSetC5, which is
            // kept at [2][4].
            auto *picker = findChild<NumberCombox *>(QStringLiteral("AllSet%1%2").arg(QChar('A' + s)).arg(k));
            m_pSetCombox[s][k - 1] = picker;
            picker->SetLabel0Text(k);
            picker->SetBranchSymbolVisable(false);
            picker->SetKeyBoxType(remotepage::kRemoteCatalogMode);
            connect(picker, &NumberCombox::NumberComboxChange, this, setSlots[s], Qt::DirectConnection);
            connect(this, &RemoteKeyAllSetsView::DeleteWidget, picker, &QWidget::close);
        }
    }
    m_pWorkConfig = std::make_unique<tagRemoteAppConfigNode>();
}

RemoteKeyAllSetsView::~RemoteKeyAllSetsView()
{
    // Emitted while the form still exists, so the pickers get their close before they are deleted.
    emit DeleteWidget();
    delete ui;
}

void RemoteKeyAllSetsView::LoadAppConfigForUI(const tagRemoteAppConfigNode *profile, const tagRemoteKeySet *defaultSets)
{
    if (!profile)
        return;
    *m_pWorkConfig = *profile;
    // Without defaults the sets are default-constructed, which also keeps the previous profile's
    // defaults from being restored into this one.
    for (int s = 0; s < kRemoteSetCount; ++s)
        m_DefaultSets[s] = defaultSets ? defaultSets[s] : tagRemoteKeySet();
    m_iLiveSet = remotestate::KeySet(*m_pWorkConfig);
    for (int s = 0; s < kRemoteSetCount; ++s) {
        const tagRemoteKeySet &set = m_pWorkConfig->Sets[s];
        for (int k = 0; k < 8; ++k)
            m_pSetCombox[s][k]->SetKeyUIData(set.Keys[k].Actid, set.Keys[k].data);
        QString name = assignment::readField(set.name, sizeof set.name);
        if (name.isEmpty())
            name = languageText(QStringLiteral("RemoteWidget.Set%1").arg(QChar('A' + s)),
                                QStringLiteral("Set %1").arg(QChar('A' + s)));
        m_pSetCaption[s]->setText(name);
        DisableTabNButton(s, set.enable);
    }
    QString path = assignment::readField(m_pWorkConfig->path, sizeof m_pWorkConfig->path);
    if (path.isEmpty())
        path = QStringLiteral("OTHER");
    ui->RemoteAllSetTitleLabel->setText(remotepage::shortAppName(path) + QLatin1Char('-') +
                                        languageText(QStringLiteral("RemoteWidget.AllSet"), QStringLiteral("ALL SETS")));
    // Cleared last, so nothing that happens during loading can leave it set.
    m_bReflashOled = false;
}

void RemoteKeyAllSetsView::OnSetChange(int set, int key, short kind, short id, const QString &data)
{
    if (key <= 0 || key > 8)
        return;
    QString text = data;
    // Restoring swaps in the default's kind, id and text before anything is stored, so the slot
    // gets the default function and not the menu's own id.
    if (id == remotepage::kRestoreDefaultId) {
        const tagKeyNode &node = m_DefaultSets[set].Keys[key - 1];
        kind = node.id;
        id = node.Actid;
        text = assignment::readField(node);
    }
    // A pick for set D, key 2 arrives as set 3, key 2 and lands in Sets[3].Keys[1].
    tagKeyNode &slot = m_pWorkConfig->Sets[set].Keys[key - 1];
    slot.id = kind;
    slot.Actid = id;
    remotepage::copyText(slot.data, sizeof slot.data, text);
    // The picker is given the resolved id and the stored text, so it shows what the copy holds,
    // also after a restore.
    m_pSetCombox[set][key - 1]->SetKeyUIData(id, slot.data);
    if (set == m_iLiveSet)
        m_bReflashOled = true;
}

// True enables the caption, despite the name. A disabled one gets a 20 by 20 icon as its mark; the
// set's pickers are left as they are.
void RemoteKeyAllSetsView::DisableTabNButton(int set, bool enabled)
{
    if (set < 0 || set >= kRemoteSetCount)
        return;
    QAbstractButton *caption = m_pSetCaption[set];
    if (enabled) {
        caption->setIconSize(QSize(0, 0));
        caption->setIcon(QIcon());
    } else {
        caption->setIcon(QIcon(QStringLiteral(":/image/Res/icon.png")));
        caption->setIconSize(QSize(20, 20));
    }
    caption->setEnabled(enabled);
}

} // namespace quill
