// Runs "Remove All Spaces in Filename" over the given files, renaming in place, with its journal in the
// given folder, as whatever user starts it; the journal tests start it unprivileged, where a read-only
// folder really refuses the journal.
//
//   velmora_probe_journal <journal folder> <file>...
//
// Exit code 10: the run ended with "Done." after exactly one message saying undo is not available;
// 11: it ended with "Done." alone; 12: anything else; 13: started as root.

#include "engine/ShorteningRun.h"
#include "filelist/FileList.h"

#include "testsupport/ChoiceWindow.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (::geteuid() == 0)
        return 13;
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2)
        return 12;
    ChoiceWindow window;
    window.choices.operationText = QStringLiteral("Remove All Spaces in Filename");
    FileList list;
    list.appendEntries(arguments.mid(1));
    ScriptedDialogs dialogs;
    RunOptions options;
    options.journalFolder = arguments.first();
    RunShortening(window, list, dialogs, RunParameters(), options);
    const QStringList messages = dialogs.messageTexts();
    for (const QString &m : messages)
        std::fprintf(stderr, "%s\n", qPrintable(m));
    if (messages.size() == 2 && messages.first().startsWith(QStringLiteral("Undo is not available for this run"))
        && messages.last() == QStringLiteral("Done."))
        return 10;
    if (messages == QStringList{QStringLiteral("Done.")})
        return 11;
    return 12;
}
