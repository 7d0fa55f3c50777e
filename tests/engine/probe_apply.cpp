// Applies an order-safe plan to the files of one folder, for the tests that stop it at a system call.
//
//   velmora_probe_apply <journal-folder> <folder> <new name>...
//
// The folder's files, in name order, are the entries; the new names go with them in that order. Exit
// codes: 0 applied (and "applied" printed), 14 bad arguments.

#include "engine/NameLines.h"
#include "engine/PlanApply.h"
#include "filelist/FileList.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/StandInWindow.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 14;
    const QString folder = arguments[2];
    QStringList paths;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        paths << folder + u'/' + name;
    const QStringList newNames = arguments.mid(3);
    if (newNames.size() != paths.size())
        return 14;
    const std::unique_ptr<NameSource> names = NameLines::Source(newNames);
    PlanOptions options;
    options.names = names.get();
    options.orderSafe = true;
    RunChoices choices;
    const QList<PlanItem> plan = PlanRun(paths, choices, RunParameters(), options);
    StandInWindow window;
    ScriptedDialogs dialogs;
    dialogs.setAutoOk(true);
    FileList list;
    for (const QString &path : paths)
        list.AppendEntry(path);
    RunOptions run;
    run.journalFolder = arguments[1];
    ApplyPlan(window, list, dialogs, RunParameters(), plan, run);
    std::printf("applied\n");
    return 0;
}
