#include "filelist/ListEditing.h"

#include "filelist/FileList.h"
#include "platform/Dialogs.h"
#include "support/BusyPointer.h"
#include "support/ErrorReport.h"
#include "support/WindowPort.h"

#include <QLocale>

#include <vector>

namespace {

void removeByText(FileList &list, const QString &text, bool containing)
{
    const QLocale locale = QLocale::system();
    const QString wanted = locale.toLower(text);
    std::vector<int> noted;
    const int n = list.count();
    for (int i = 1; i <= n; ++i) {
        const bool found = locale.toLower(list.textAt(i)).contains(wanted);
        if (found == containing)
            noted.push_back(i);
    }
    // One pass with the result of removing them one by one from the last to the first.
    list.removePositions(std::move(noted));
}

void removeByAnswer(WindowPort &window, FileList &list, Dialogs &dialogs, const QString &procedure,
    const QString &prompt, bool containing)
{
    // Positions must not shift under a running shortening run.
    if (window.runInProgress())
        return;
    Guard guard(dialogs, LocationText(QStringLiteral("Form1"), procedure));
    QString answer;
    guard.run(100, [&] { answer = dialogs.input(prompt, QString(), QString()); });
    if (guard.test(102, [&] { return answer.isEmpty(); }))
        return;
    // During a folder scan the scan's busy pointer comes back afterwards, and with it the busy flag.
    BusyPointer busy(window, BusyPointer::Later);
    guard.run(104, [&] { busy.show(); });
    guard.run(106, [&] { removeByText(list, answer, containing); });
    guard.run(108, [&] { busy.restore(); });
}

} // namespace

void RemoveEntriesContaining(FileList &list, const QString &text)
{
    removeByText(list, text, true);
}

void RemoveEntriesNotContaining(FileList &list, const QString &text)
{
    removeByText(list, text, false);
}

void PushButton3_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    removeByAnswer(window, list, dialogs, QStringLiteral("PushButton3_Click"),
        QStringLiteral("Remove entries containing: "), true);
}

void PushButton11_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    removeByAnswer(window, list, dialogs, QStringLiteral("PushButton11_Click"),
        QStringLiteral("Remove entries not containing: "), false);
}

void PushButton5_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    Guard guard(dialogs, LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton5_Click")));
    guard.run(100, [&] {
        if (!window.isBusy() && !window.runInProgress())
            list.clear();
    });
}

void RemoveSelectedEntry(WindowPort &window, FileList &list)
{
    if (window.isBusy() || window.runInProgress() || list.count() == 0)
        return;
    if (const int selected = list.selectedEntry())
        list.removeAt(selected);
}

void ListDrag::itemClicked(const FileList &list)
{
    const int selected = list.selectedEntry();
    dragged = selected ? QPersistentModelIndex(list.index(selected - 1)) : QPersistentModelIndex();
}

void ListDrag::pointerMoved(FileList &list, WindowPort &window, QPoint point, int screenY)
{
    if (!window.isBusy())
        window.setPointer(WindowPort::Pointer::Default);
    // Swapping entries under a running shortening run would make it skip one and visit another twice.
    if (!active || window.runInProgress())
        return;
    const int hover = list.entryAtPoint(point);
    if (hover == 0 || !dragged.isValid())
        return;
    const int from = dragged.row() + 1;
    const QString draggedText = list.textAt(from);
    const QString hoverText = list.textAt(hover);
    if (draggedText == hoverText)
        return;
    list.setTextAt(from, hoverText);
    list.setTextAt(hover, draggedText);
    list.select(hover);
    dragged = list.index(hover - 1);
    // Scroll by the pointer's height on the screen: near the top shows the entry above, lower down the
    // entry below.
    if (screenY < 305 && hover > 1)
        list.makeVisible(hover - 1);
    else if (screenY > 364 && hover < list.count())
        list.makeVisible(hover + 1);
}
