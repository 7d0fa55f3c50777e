#include "engine/ShorteningRun.h"

#include "engine/CopyFailures.h"
#include "engine/OperationCatalogue.h"
#include "filelist/FileList.h"
#include "platform/FileSystem.h"
#include "support/BusyPointer.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/WindowPort.h"

#include <algorithm>
#include <array>

namespace {

// The order in which the run tests the shown operation; operation k is applied by statement 148 + 4k,
// which is the number an error report of that operation shows.
constexpr std::array<Operation, 23> RunOrder = {
    Operation::RemoveAllSpaces,
    Operation::ReplaceAllSpaces,
    Operation::RemoveLeadingSpaces,
    Operation::RemoveTrailingSpaces,
    Operation::CollapseSpaces,
    Operation::RemoveLetters,
    Operation::ReplaceLetters,
    Operation::RemoveDigits,
    Operation::ReplaceDigits,
    Operation::RemoveAlphanumerics,
    Operation::ReplaceAlphanumerics,
    Operation::RemoveNonAlphanumerics,
    Operation::ReplaceNonAlphanumerics,
    Operation::RemoveUserText,
    Operation::ReplaceUserText,
    Operation::RemoveTextAfter,
    Operation::ReplaceTextAfter,
    Operation::RemoveTextBefore,
    Operation::ReplaceTextBefore,
    Operation::RemoveFirstChars,
    Operation::RemoveLastChars,
    Operation::KeepFirstChars,
    Operation::RemoveBeforePosition,
};

int operationStatement(Operation operation)
{
    const auto k = std::find(RunOrder.begin(), RunOrder.end(), operation) - RunOrder.begin();
    return 148 + 4 * int(k);
}

// An existing file whose attributes include neither hidden nor system; folders are not files.
bool isPlainExistingFile(const QString &path)
{
    const int attributes = FileSystem::attributes(path);
    return attributes != -1 && !(attributes & (FileSystem::Hidden | FileSystem::System | FileSystem::Directory));
}

} // namespace

void PushButton2_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    if (window.runInProgress())
        return;
    Guard guard(dialogs, LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click")));

    if (guard.test(100, [&] { return list.count() == 0; })) {
        guard.run(266, [&] { dialogs.message(QStringLiteral("No files added.")); });
        return;
    }
    if (guard.test(102, [&] { return !(Main::IsFolder(window.outputFolderText()) || window.renameMode()); })) {
        guard.run(
            264, [&] { dialogs.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return;
    }

    // A run started while a folder scan yields must leave the scan's busy pointer in place.
    BusyPointer busy(window, BusyPointer::Later);
    window.setRunInProgress(true);
    struct RunFlag {
        WindowPort &window;
        ~RunFlag() { window.setRunInProgress(false); }
    } runFlag{window};

    RunParameters parameters;
    guard.run(104, [&] { parameters = AskRunParameters(dialogs, window.shownOperationText()); });

    // Nothing removes entries while a run is in progress, so positions 1 to n stay valid.
    const int n = list.count();
    CopyFailures copyFailures; // told once the run is over, before "Done."
    for (int i = 1; i <= n; ++i) {
        QString path;
        guard.run(124, [&] { path = list.textAt(i); });
        guard.run(126, [&] { window.setProgressValue(double(i) / double(list.count()) * 100.0); });
        guard.run(128, [&] { window.setProgressText(QStringLiteral("Processing: ") + Main::FileNameFromPath(path)); });
        guard.run(130, [&] { window.yieldToEvents(); });
        if (window.isClosing())
            return;
        guard.run(132, [&] { busy.show(); });

        QString folder;
        QString name;
        // Every piece before the last, each with its separator, is the text up to the last separator.
        guard.run(136, [&] {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            folder = path.left(slash + 1);
            name = path.mid(slash + 1);
        });

        QString newName;
        if (const auto operation = SelectOperation(window.shownOperationText())) {
            guard.run(operationStatement(*operation),
                [&] { newName = ApplyOperation(*operation, name, parameters, window.matchCase()); });
        }

        // Only ordinary spaces count as nothing; a name of no-break spaces is a name.
        if (guard.test(238, [&] { return newName.count(QLatin1Char(' ')) == newName.size(); })) {
            guard.run(252, [&] { dialogs.message(QStringLiteral("Cannot shorten ") + path); });
            continue;
        }
        if (guard.test(240, [&] { return window.copyMode(); })) {
            guard.run(242, [&] {
                Main::CopyOutcome outcome;
                Main::SafeCopyFile(
                    path, Main::NormalizePath(window.outputFolderText() + QLatin1Char('/') + newName), &outcome);
                if (outcome.kind == Main::CopyOutcome::Failed)
                    copyFailures.note(path, outcome.reason);
            });
        } else if (guard.test(244, [&] { return window.renameMode(); })) {
            QString target;
            guard.run(246, [&] { target = folder + newName; });
            if (guard.test(248, [&] { return isPlainExistingFile(path); }))
                guard.run(250, [&] { Main::RenameFile(path, target); });
        }
    }

    guard.run(256, [&] { busy.restore(); });
    guard.run(258, [&] { window.setProgressValue(0); });
    guard.run(260, [&] { window.setProgressText(QStringLiteral("Progress Bar")); });
    guard.run(261, [&] { copyFailures.show(dialogs); });
    guard.run(262, [&] { dialogs.message(QStringLiteral("Done.")); });
}
