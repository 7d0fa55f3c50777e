#pragma once

#include <QList>
#include <QString>

// Undoing the last run from its journal.
namespace UndoRun {

struct Pending {
    QString journal; // empty when there is nothing to undo
    int files = 0; // operations the journal records as made or begun (renames and copies)
    bool complete = false; // the run got to its end
};

// The newest journal not yet undone in the folder (RunJournal::Folder() by default) and what it holds.
Pending Find(const QString &journalFolder = QString());

struct NotRestored {
    QString path; // the file as the user knows it now
    QString reason;
};

struct Result {
    int restored = 0;
    QList<NotRestored> notRestored;
    bool marked = false; // the journal is marked undone
};

// Goes through the journal's records from the last to the first. A renamed file gets its old name back
// when the new name still exists and the old one is free, and (where the journal records them) it is
// still the file the run renamed, in the folder the run renamed it in; a copy the run made is removed only while it
// is still the file the run wrote; a file that a copy replaced comes back from the trash. Nothing is ever
// replaced. A record whose operation never happened (its new name does not exist, the old one does) is
// passed over without a word. Then the journal is marked undone.
Result Undo(const QString &journal);

// One line per file that could not be restored: "path: reason".
QString NotRestoredText(const QList<NotRestored> &notRestored);

} // namespace UndoRun
