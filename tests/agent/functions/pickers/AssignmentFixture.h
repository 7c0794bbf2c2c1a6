#pragma once
// What the catalog, dialog and picker tests share: a language file of their
// own with a text for every function, so that names can be told apart, and
// a way to answer the modal windows a picker opens.

#include "tests/agent/widgets/WidgetFixture.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <memory>

namespace quill::test {

// "Actions.<id>=Function <id>" for every id, and a few texts the dialogs use.
class FunctionTexts : public WrittenLanguage
{
public:
    FunctionTexts() : WrittenLanguage(lines()) {}

private:
    static QString lines()
    {
        QString out;
        for (int id : {1, 2, 3, 4, 5, 6, 7, 9, 10, 101, 102, 103, 104, 105, 401, 402, 403, 404, 405, 407, 409, 412,
                       413, 501, 502, 503, 504, 505, 506, 507, 508, 509, 514, 515, 516, 517, 601, 607, 608})
            out += QStringLiteral("Actions.%1=Function %1\n").arg(id);
        out += QStringLiteral("Actions.301=Shift key\nActions.304=Space bar\nActions.305=Left button\n"
                              "Actions.306=Right button\nActions.307=Middle button\nActions.308=Wheel button\n"
                              "Custom.*#Save=Save file\n");
        return out;
    }
};

// Runs `act` once the next modal window or pop-up menu is up, then returns;
// the window itself is handed to `act`.
inline void whenModalOpens(std::function<void(QWidget *)> act)
{
    // Only the pending timer holds the poll: it names itself weakly, so the
    // poll and what `act` holds end once it stops asking again.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [act, self = std::weak_ptr<std::function<void(int)>>(poll)](int tries) {
        QWidget *window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (window && window->isVisible()) {
            act(window);
            return;
        }
        if (tries < 500)
            QTimer::singleShot(10, [next = self.lock(), tries] { (*next)(tries + 1); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(0); });
}

} // namespace quill::test
