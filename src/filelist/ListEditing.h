#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>

class Dialogs;
class FileList;
class WindowPort;

// Thinning out and rearranging the list.

// Remove every entry whose whole path contains, or does not contain, the text; letter case is ignored
// by the user's locale rules.
void RemoveEntriesContaining(FileList &list, const QString &text);
void RemoveEntriesNotContaining(FileList &list, const QString &text);

// "Remove Filenames Containing X" and "Remove Filenames Not Cont. X".
void PushButton3_Click(WindowPort &window, FileList &list, Dialogs &dialogs);
void PushButton11_Click(WindowPort &window, FileList &list, Dialogs &dialogs);
// "Clear List": does nothing while the window is busy.
void PushButton5_Click(WindowPort &window, FileList &list, Dialogs &dialogs);
// Double-click in the list or the Delete key: removes the selected entry unless the window is busy.
void RemoveSelectedEntry(WindowPort &window, FileList &list);

// Moving an entry by dragging it inside the list: the dragged text trades places with the text under
// the pointer, and the selection travels with it.
struct ListDrag {
    bool active = false;
    // The entry that moves with the pointer; it follows its entry when others are removed, and is
    // none once its entry has gone.
    QPersistentModelIndex dragged;

    // An entry was clicked: the selected entry is the one that moves.
    void itemClicked(const FileList &list);
    void buttonPressed() { active = true; }
    void buttonReleased() { active = false; }
    // One pointer move at a point of the list; screenY is the pointer's height on the screen, which
    // decides whether the neighbour above or below is scrolled into view.
    void pointerMoved(FileList &list, WindowPort &window, QPoint point, int screenY);
};
