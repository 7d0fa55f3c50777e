#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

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
    int restored = 0; // for Check(): the files the undo would restore
    QList<NotRestored> notRestored;
    // What is wrong with the journal itself (empty, damaged, unreadable) and what became of it (set aside,
    // kept, not marked undone), one line each.
    QStringList problems;
    bool marked = false; // the journal is marked undone
    // Stopped before its end (see Undo()'s proceed): the steps before the one it stopped at are not undone
    // yet, and the journal stays to be undone.
    bool stopped = false;
    // Something was not restored, or the journal has a problem.
    bool failed() const { return !notRestored.isEmpty() || !problems.isEmpty(); }
};

// Goes through the journal's records from the last to the first, deciding for each step from the files as
// they are now: a renamed file gets its old name back when the new name still exists and the old one is
// free, and (where the journal records them) it is still the file the run renamed, in the folder the run
// renamed it in; a copy the run made is removed only while it is still the file the run wrote, and never when the
// journal does not say how the copy ended; a file that a copy replaced comes back from the trash, when the entry
// there is the one the run made. Nothing is ever replaced. A record whose operation never happened (its new name does
// not exist, the old one does) is passed over without a word.
//
// Then the journal is marked undone, unless nothing was restored while something could not be (it stays
// to be undone once that is fixed). A journal that is empty or damaged and gave nothing to restore is set
// aside instead; one that cannot be read is kept. What was wrong is in the result's problems.
//
// proceed, when given, is asked before each step: false stops the undo there (the steps undone so far stay
// undone; the journal is neither marked undone nor set aside, so a later undo takes up the rest, finding
// the steps undone already as steps that never happened).
Result Undo(const QString &journal, const std::function<bool()> &proceed = {});

// What Undo() would do now, by the same decisions, without touching a file: the files it would restore,
// those it could not with why, and what is wrong with the journal itself.
Result Check(const QString &journal);

// One line per file that could not be restored: "path: reason"; past `limit` lines, one line saying how
// many more there are.
QString NotRestoredText(const QList<NotRestored> &notRestored, int limit = std::numeric_limits<int>::max());

} // namespace UndoRun
