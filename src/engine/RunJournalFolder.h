#pragma once

#include "engine/RunJournalFormat.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

// Where the journals of the runs live, what their files are called, and the housekeeping that keeps the
// newest of them. A journal file ends in ".journal"; once undone it is renamed to end in ".undone". One
// that holds nothing to undo because it is damaged (or empty) is set aside under a name ending in
// ".damaged", so that it is neither taken for undone nor found again as the newest to undo.
//
// Each journal has its place among the journals of its folder, its sequence (one more than the highest
// there when it was made), in its name: "run-<sequence, ten digits or more>.journal". The journals are
// ordered by it, never by the clock, which may have been set back between two runs. Journals of version 1
// (named "run-<time>-<process>.journal", without a sequence) are older than any with a sequence, and
// ordered among themselves by their names.

namespace RunJournal {

inline constexpr int KeptJournals = 20;
inline constexpr QLatin1StringView JournalSuffix(".journal");
inline constexpr QLatin1StringView UndoneSuffix(".undone");
inline constexpr QLatin1StringView DamagedSuffix(".damaged");

// $XDG_STATE_HOME/velmora, or ~/.local/state/velmora.
QString Folder();

// Reads a journal file (Parse() of its bytes), with its path and whether it has been undone.
std::optional<Journal> Read(const QString &path);

// The sequence of a journal from its file name; 0 for a name without one (version 1).
qint64 SequenceOf(QStringView fileName);
// The journal file of that sequence in the folder.
QString JournalPath(const QString &folder, qint64 sequence);
// The sequence for a new journal of the folder: one more than the highest of the journals there.
qint64 NextSequence(const QString &folder = Folder());

// The journals of a folder, newest first (".journal", ".undone" and ".damaged").
QStringList JournalFiles(const QString &folder = Folder());
// The newest journal not yet undone, if any.
QString NewestUndoable(const QString &folder = Folder());
// Marks a journal undone; false when it cannot be renamed.
bool MarkUndone(const QString &path);
// Sets a damaged journal aside; false when it cannot be renamed.
bool SetAside(const QString &path);
// Removes all but the newest `keep` journals.
void Prune(const QString &folder = Folder(), int keep = KeptJournals);

} // namespace RunJournal
