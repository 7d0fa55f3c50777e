#include "engine/ShorteningRun.h"

#include "engine/OperationCatalogue.h"
#include "filelist/FileList.h"
#include "platform/FileSystem.h"
#include "support/ErrorReport.h"
#include "support/Main.h"
#include "support/WindowPort.h"

#include <QStringList>

#include <array>

namespace {

// The order in which the run tests the shown operation text; operation k is applied by statement
// 148 + 4k, which is the number an error report of that operation shows.
const std::array<const char16_t *, 23> RunOrder = {
    u"Remove All Spaces in Filename",
    u"Replace All Spaces in Filename",
    u"Remove Extra Spaces at Beginning in Filename",
    u"Remove Extra Spaces at End in Filename",
    u"Remove All Spaces Except for Single Spaces Between Words in Filename",
    u"Remove Alphabet Character(s) in Filename",
    u"Replace Alphabet Character(s) in Filename",
    u"Remove Numeric Character(s) in Filename",
    u"Replace Numeric Character(s) in Filename",
    u"Remove Alphanumeric Character(s) in Filename",
    u"Replace Alphanumeric Character(s) in Filename",
    u"Remove Non-Alphanumeric Character(s) in Filename",
    u"Replace Non-Alphanumeric Character(s) in Filename",
    u"Remove User-Defined Character(s) in Filename",
    u"Replace User-Defined Character(s) in Filename",
    u"Remove All Text After User-Defined Character(s) in Filename",
    u"Replace All Text After User-Defined Character(s) in Filename",
    u"Remove All Text Before User-Defined Character(s) in Filename",
    u"Replace All Text Before User-Defined Character(s) in Filename",
    u"Remove First x Character(s) in Filename",
    u"Remove Last x Character(s) in Filename",
    u"Remove All Text After x Position",
    u"Remove All Text Before x Position",
};

int operationStatement(const QString &shownText)
{
    for (std::size_t k = 0; k < RunOrder.size(); ++k)
        if (shownText == QStringView(RunOrder[k]))
            return 148 + 4 * int(k);
    return 0;
}

// An existing file whose attributes include neither hidden nor system; folders are not files.
bool isPlainExistingFile(const QString &path)
{
    const int attributes = FileSystem::attributes(path);
    return attributes != -1
        && !(attributes & (FileSystem::Hidden | FileSystem::System | FileSystem::Directory));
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
        guard.run(264, [&] { dialogs.message(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return;
    }

    window.setRunInProgress(true);
    struct RunFlag {
        WindowPort &window;
        ~RunFlag() { window.setRunInProgress(false); }
    } runFlag{window};

    RunParameters parameters;
    guard.run(104, [&] { parameters = AskRunParameters(dialogs, window.shownOperationText()); });

    const int n = list.count();
    for (int i = 1; i <= n; ++i) {
        // Entries can only be added during a run, but never read past the end whatever happens.
        if (i > list.count())
            break;
        QString path;
        guard.run(124, [&] { path = list.textAt(i); });
        guard.run(126, [&] { window.setProgressValue(double(i) / double(list.count()) * 100.0); });
        guard.run(128, [&] { window.setProgressText(QStringLiteral("Processing: ") + Main::FileNameFromPath(path)); });
        guard.run(130, [&] { window.yieldToEvents(); });
        if (window.isClosing())
            return;
        guard.run(132, [&] { window.setPointer(WindowPort::Pointer::Busy); });

        QString folder;
        QString name;
        guard.run(136, [&] {
            const QStringList pieces = path.split(QLatin1Char('/'));
            name = pieces.last();
            for (qsizetype k = 0; k + 1 < pieces.size(); ++k)
                folder += pieces[k] + QLatin1Char('/');
        });

        QString newName;
        const QString shown = window.shownOperationText();
        if (const int statement = operationStatement(shown)) {
            const auto operation = SelectOperation(shown);
            guard.run(statement, [&] { newName = ApplyOperation(*operation, name, parameters, window.matchCase()); });
        }

        // Only ordinary spaces count as nothing; a name of no-break spaces is a name.
        if (guard.test(238, [&] { return newName.count(QLatin1Char(' ')) == newName.size(); })) {
            guard.run(252, [&] { dialogs.message(QStringLiteral("Cannot shorten ") + path); });
            continue;
        }
        if (guard.test(240, [&] { return window.copyMode(); })) {
            guard.run(242, [&] {
                Main::SafeCopyFile(path, Main::NormalizePath(window.outputFolderText() + QLatin1Char('/') + newName));
            });
        } else if (guard.test(244, [&] { return window.renameMode(); })) {
            QString target;
            guard.run(246, [&] { target = folder + newName; });
            if (guard.test(248, [&] { return isPlainExistingFile(path); }))
                guard.run(250, [&] { Main::RenameFile(path, target); });
        }
    }

    guard.run(256, [&] { window.setPointer(WindowPort::Pointer::Default); });
    guard.run(258, [&] { window.setProgressValue(0); });
    guard.run(260, [&] { window.setProgressText(QStringLiteral("Progress Bar")); });
    guard.run(262, [&] { dialogs.message(QStringLiteral("Done.")); });
}
