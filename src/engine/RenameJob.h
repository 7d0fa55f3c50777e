#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RunChoices.h"
#include "engine/RunPlan.h"

#include <QList>
#include <QString>

class Dialogs;
class FileList;
class NameSource;
class RunControl;
class RunListener;
class WindowPort;

struct RunOptions {
    // Keep a journal so the run can be undone. Only benchmarks turn it off.
    bool journal = true;
    // Where the journal goes; empty for RunJournal::Folder().
    QString journalFolder;
    // Told of every file operation and event besides the journal; may be null.
    RunListener *listener = nullptr;
    // Tells the user what the run's events mean, in place of the window's messages (RunMessages through
    // the run's dialogs); null for those.
    RunListener *presenter = nullptr;
    // The new names come from this source (fresh for this run) instead of the operation the window shows;
    // a name it refuses is told through RunListener::refused() and the file is left alone.
    NameSource *names = nullptr;
    // The operation the journal's header names; empty for the operation the choices show.
    QString operationText;
};

// One run, whoever starts it (the window's "Start Shortening" and preview, the rules and edit-names
// dialogs, the command line): it opens the journal with its header, tells the run's events to the journal,
// the listener and the presenter (the window's messages, RunMessages, unless another is named) through the
// file steps, holds the run's guard (its failures become error reports with their statement numbers) and
// the frame an undo holds too (RunSession: the busy pointer and the run-in-progress flag), yields to the
// control between files and stops before the next file once the control is closing, hands on a termination
// signal that came meanwhile, and ends: progress reset, the pointer put back, the copies that failed, then
// "Done.".
//
// `answers` are the shown operation's answers (nothing for names from a source or a plan). Does nothing
// while a run is in progress.
class RenameJob {
public:
    // A run with the choices given, as they are now.
    RenameJob(RunControl &control, Dialogs &dialogs, RunChoices choices, RunParameters answers = RunParameters());
    // The window's run: its choices as the window shows them, read again after every turn the run gives
    // the window (the user may change them meanwhile), as "Start Shortening" always has; the journal's
    // header keeps those it started with.
    RenameJob(WindowPort &window, Dialogs &dialogs, RunParameters answers = RunParameters());

    // The journal, the listener and the presenter; the operation text when one is named.
    void setOptions(const RunOptions &options);
    // The operation the journal's header names: the operation the choices show unless whoever starts the
    // run names another (the rules, the names edited as text).
    void setOperationText(const QString &text) { m_operationText = text; }
    QString operationText() const { return m_operationText; }

    // The window's run: every listed entry from the first to the last, its new name from `names` (fresh
    // for this run) or else from the shown operation, renamed in its own folder or copied into the output
    // folder. A name the source refuses is told through RunListener::refused() and the file left alone.
    // An entry whose new name is empty is told through cannotShorten(), a box of its own.
    void run(const FileList &list, NameSource *names = nullptr);

    // The order-safe apply of a plan made for `list` with PlanOptions::orderSafe (engine/PlanApply.h): in
    // rename mode the renames in an order in which each new name is free when it is taken; otherwise the
    // window's run with the plan's names. The entries whose new name is empty are listed with those left
    // alone for a refused name, in one message at the end, instead of a box each.
    void apply(const FileList &list, const QList<PlanItem> &plan);

private:
    class Session;
    void runEntries(const FileList &list, NameSource *names, bool listCannotShorten);

    RunControl &m_control;
    Dialogs &m_dialogs;
    const WindowPort *m_window = nullptr; // the window whose choices the run follows
    RunChoices m_choices;
    const RunParameters m_answers;
    QString m_operationText;
    RunOptions m_options;
};
