#include "engine/PlanApply.h"

#include "engine/FileSteps.h"
#include "engine/NameSource.h"
#include "engine/RenameJob.h"
#include "engine/RunChoices.h"
#include "platform/PathParts.h"
#include "support/WindowPort.h"

#include <QHash>
#include <QRandomGenerator>

#include <optional>
#include <vector>

namespace {

class PlanNameSource final : public NameSource {
public:
    explicit PlanNameSource(const QList<PlanItem> &plan) : m_plan(plan) { }
    NewName next(int position, const QString &) override
    {
        if (position < 1 || position > m_plan.size())
            return {QString(), QStringLiteral("not in the plan")};
        const PlanItem &item = m_plan.at(position - 1);
        if (item.nameRefused)
            return {item.newName, item.reason};
        if (item.status == PlanStatus::Conflict)
            return {item.newName, ConflictText(item, m_plan, ConflictWording::Listing)};
        return {item.newName, QString()};
    }

private:
    const QList<PlanItem> &m_plan;
};

} // namespace

std::unique_ptr<NameSource> PlanNames(const QList<PlanItem> &plan)
{
    return std::make_unique<PlanNameSource>(plan);
}

namespace {

using namespace RunSteps;

// Carries out the renames of one order-safe plan: the entries it does not rename first, told in list
// order, then the chains from their free ends, then the cycles.
class OrderedApply {
public:
    OrderedApply(RunControl &window, Guard &guard, FileSteps &steps, const QList<PlanItem> &plan)
        : m_window(window), m_guard(guard), m_steps(steps), m_plan(plan)
    {
    }

    // False when the window closed on the way.
    bool run()
    {
        // An entry the plan refuses is tried, and its rename marks its state, before the moves are ordered.
        m_state.assign(std::size_t(m_plan.size()), LeftAlone);
        std::vector<int> moves;
        for (int row = 0; row < m_plan.size(); ++row) {
            if (m_plan.at(row).status == PlanStatus::Renamed) {
                moves.push_back(row);
                continue;
            }
            if (!advance(row))
                return false;
            tellUnmoved(row);
        }
        order(moves);
        // Chains, each from its free end: a rename whose new name is free (or freed by a rename made
        // before) is made, then the one that wants its old name, and so on back along the chain.
        for (const int row : moves) {
            if (m_state[row] != Waiting || (m_holder[row] >= 0 && m_state[m_holder[row]] == Waiting))
                continue;
            for (int current = row; current >= 0 && m_state[current] == Waiting; current = m_wanter[current]) {
                if (!advance(current))
                    return false;
                if (!rename(current)) {
                    passOverChain(m_wanter[current], current);
                    break;
                }
            }
        }
        // What is left waits on itself: cycles.
        for (const int row : moves) {
            if (m_state[row] != Waiting)
                continue;
            std::vector<int> cycle{row};
            for (int next = m_holder[row]; next != row; next = m_holder[next]) {
                if (next < 0 || m_state[next] != Waiting) {
                    // Not a cycle after all (the plan said otherwise): nothing of it is touched.
                    for (const int member : cycle)
                        passOver(member, QStringLiteral("not renamed: its new name stays taken"));
                    cycle.clear();
                    break;
                }
                cycle.push_back(next);
            }
            if (cycle.empty())
                continue;
            if (!advance(row))
                return false;
            if (!exchangeAlong(cycle))
                return false;
        }
        return true;
    }

private:
    enum State : quint8 { Waiting, Made, LeftAlone };

    int entryOf(int row) const { return row + 1; }

    // Progress for the entry, a yield to the window; false once the window is closing.
    bool advance(int row)
    {
        const QString &path = m_plan.at(row).path;
        m_steps.startEntry(entryOf(row), path);
        m_guard.run(126, [&] { m_window.setProgressValue(double(++m_reached) / double(m_plan.size()) * 100.0); });
        m_guard.run(
            128, [&] { m_window.setProgressText(QStringLiteral("Processing: ") + Main::FileNameFromPath(path)); });
        m_guard.run(130, [&] { m_window.yieldToEvents(); });
        return !m_window.isClosing();
    }

    // An entry the plan does not rename is told as the window's run tells it.
    void tellUnmoved(int row)
    {
        const PlanItem &item = m_plan.at(row);
        const int entry = entryOf(row);
        switch (item.status) {
        case PlanStatus::Unchanged:
            m_steps.unchanged(entry, item.path, identityOf(item));
            return;
        case PlanStatus::CannotShorten:
            m_guard.run(252, [&] { m_steps.cannotShorten(entry, item.path); });
            return;
        case PlanStatus::PassedOverHidden:
            m_steps.passedOver(entry, item.path, PassedOver::Hidden);
            return;
        case PlanStatus::PassedOverFolder:
            m_steps.passedOver(entry, item.path, PassedOver::Folder);
            return;
        case PlanStatus::PassedOverMissing:
            m_steps.passedOver(entry, item.path, PassedOver::Missing);
            return;
        case PlanStatus::Conflict:
            m_steps.refused(entry, item.path, ConflictText(item, m_plan, ConflictWording::Listing));
            return;
        case PlanStatus::Refused:
            if (item.nameRefused) {
                m_steps.refused(entry, item.path, item.reason);
                return;
            }
            // The plan foresaw the rename's failure: the rename tells it, as the window's run does.
            rename(row);
            return;
        case PlanStatus::Renamed:
        case PlanStatus::Copied:
        case PlanStatus::CopiedOver:
            return;
        }
    }

    static FileSystem::Identity identityOf(const PlanItem &item)
    {
        FileSystem::Identity id;
        if (item.inode) {
            id.exists = true;
            id.device = item.device;
            id.inode = item.inode;
        }
        return id;
    }

    // Which rename holds each rename's new name (m_holder) and which wants its name (m_wanter), found
    // by the paths: the plan gives each new name to one entry at most.
    void order(const std::vector<int> &moves)
    {
        const std::size_t rows = std::size_t(m_plan.size());
        m_state.assign(rows, LeftAlone);
        m_holder.assign(rows, -1);
        m_wanter.assign(rows, -1);
        QHash<QString, int> bySource;
        bySource.reserve(qsizetype(moves.size()));
        for (const int row : moves) {
            m_state[row] = Waiting;
            bySource.insert(m_plan.at(row).path, row);
        }
        for (const int row : moves) {
            const int holder = bySource.value(m_plan.at(row).target(), -1);
            if (holder < 0 || holder == row || m_wanter[holder] >= 0)
                continue;
            m_holder[row] = holder;
            m_wanter[holder] = row;
        }
    }

    // Renames the entry to its new name; false when it was not renamed (told already).
    bool rename(int row)
    {
        const PlanItem &item = m_plan.at(row);
        const PathParts parts(item.path);
        const QString folder = parts.folder().toString();
        const QStringView name = parts.name();
        const QString target = folder + item.newName;
        // A new name holding a separator leads out of the folder: that rename goes by path.
        const PathParts newName(item.newName);
        const bool inFolder = !newName.hasFolder() && !newName.isDotEntry();
        FileSystem::OpenFolder *held = inFolder ? m_heldFolder.forRename(folder) : nullptr;
        bool renamed = false;
        m_guard.run(250, [&] {
            renamed = m_steps.rename(entryOf(row), item.path, target, true, identityOf(item),
                inFolder && !held ? folderIdentity(folder) : FileSystem::Identity(), held, name, item.newName);
        });
        m_state[row] = renamed ? Made : LeftAlone;
        return renamed;
    }

    // The folder a rename happens in (links followed), for the journal: read once for each folder in a
    // row, since a folder held open tells its own.
    const FileSystem::Identity &folderIdentity(const QString &folder)
    {
        if (folder != m_identifiedFolder) {
            m_identifiedFolder = folder;
            const FileSystem::Status status = FileSystem::status(folder);
            m_folderIdentity = FileSystem::Identity();
            if (status.isFolder()) {
                m_folderIdentity.exists = true;
                m_folderIdentity.device = status.device;
                m_folderIdentity.inode = status.inode;
            }
        }
        return m_folderIdentity;
    }

    void passOver(int row, const QString &why)
    {
        m_steps.startEntry(entryOf(row), m_plan.at(row).path);
        m_steps.refused(entryOf(row), m_plan.at(row).path, why);
        m_state[row] = LeftAlone;
    }

    // The renames waiting for a rename that failed: their new names stay taken.
    void passOverChain(int row, int failed)
    {
        const QString why = QStringLiteral("not renamed: its new name stays taken, as %1 could not be renamed")
                                .arg(m_plan.at(failed).path);
        for (; row >= 0 && m_state[row] == Waiting; row = m_wanter[row])
            passOver(row, why);
    }

    // The cycle's entries each get the name of the next one, the last the first's: the first name
    // exchanges its file with each of the others in turn, each exchange placing one file (the last two).
    // The files are checked before each exchange, so that no other file is ever moved. A long cycle keeps
    // the window answering: false once it closes, the cycle left part made (each exchange is journalled, so
    // undo puts back what was exchanged).
    bool exchangeAlong(const std::vector<int> &cycle)
    {
        const std::size_t k = cycle.size();
        const QString &firstPath = m_plan.at(cycle[0]).path;
        const QString folder = PathParts(firstPath).folder().toString();
        bool oneFolder = true;
        for (const int row : cycle)
            oneFolder = oneFolder && PathParts(m_plan.at(row).path).folder() == folder;
        FileSystem::OpenFolder *held = nullptr;
        if (oneFolder) {
            m_cycleFolder.emplace(folder);
            held = m_cycleFolder->isOpen() ? &*m_cycleFolder : nullptr;
        }
        auto identity = [&](int row) {
            const QString &path = m_plan.at(row).path;
            return held ? held->entry(PathParts(path).name()) : FileSystem::identity(path);
        };
        auto nameOf = [&](int row) { return PathParts(m_plan.at(row).path).name(); };

        FileSystem::Identity atFirst = identity(cycle[0]);
        for (std::size_t j = 1; j < k; ++j) {
            if (j > 1) {
                if (!advance(cycle[j - 1]))
                    return false;
                // Read again after the window's turn: no other file is to be moved.
                atFirst = identity(cycle[0]);
            }
            const int row = cycle[j];
            const FileSystem::Identity there = identity(row);
            if (!atFirst.exists || !isPlanned(cycle[j - 1], atFirst) || !isPlanned(row, there)) {
                abandonCycle(cycle, j - 1, QStringLiteral("a file of its cycle of names is gone or changed"));
                return true;
            }
            const FileSystem::SystemStatus exchanged
                = m_steps.exchange(entryOf(cycle[j - 1]), entryOf(row), firstPath, m_plan.at(row).path, atFirst, there,
                    held, held ? nameOf(cycle[0]) : QStringView(), held ? nameOf(row) : QStringView());
            if (!exchanged.ok()) {
                if (j == 1 && exchanged.error == EINVAL) {
                    moveAlong(cycle, atFirst, held, folder);
                    return true;
                }
                abandonCycle(cycle, j - 1, exchanged.description());
                return true;
            }
            place(cycle[j - 1], m_plan.at(row).path);
        }
        place(cycle[k - 1], firstPath);
        return true;
    }

    // The file is the one the plan found at the entry's path (where the plan knows it).
    bool isPlanned(int row, const FileSystem::Identity &file) const
    {
        const PlanItem &item = m_plan.at(row);
        return file.exists && (!item.inode || (file.device == item.device && file.inode == item.inode));
    }

    void place(int row, const QString &to)
    {
        m_steps.startEntry(entryOf(row), m_plan.at(row).path);
        m_steps.placed(entryOf(row), m_plan.at(row).path, to);
        m_state[row] = Made;
    }

    // The entries of the cycle from `from` on were not placed: each is told, with where its file is.
    void abandonCycle(const std::vector<int> &cycle, std::size_t from, const QString &why)
    {
        for (std::size_t j = from; j < cycle.size(); ++j)
            passOver(cycle[j],
                QStringLiteral("not renamed: its cycle of names could not be completed (%1); undo puts back what "
                               "was exchanged")
                    .arg(why));
    }

    // Where the file system does not exchange names: the first file goes to a hidden temporary name, each
    // other file then takes its new name from the last back, and the first file its own.
    void moveAlong(const std::vector<int> &cycle, const FileSystem::Identity &first, FileSystem::OpenFolder *held,
        const QString &folder)
    {
        const int firstRow = cycle[0];
        const QString &firstPath = m_plan.at(firstRow).path;
        QString temporaryName;
        bool moved = false;
        // 64 random bits: a name no one has; the rename never replaces, should one have it all the same.
        temporaryName = QStringLiteral(".velmora-cycle-%1")
                            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        m_guard.run(250, [&] {
            moved = m_steps.rename(entryOf(firstRow), firstPath, folder + temporaryName, true, first,
                FileSystem::Identity(), held, PathParts(firstPath).name(), temporaryName, true);
        });
        if (!moved) {
            abandonCycle(cycle, 0, QStringLiteral("no temporary name could be made"));
            return;
        }
        const QString temporary = folder + temporaryName;
        for (std::size_t j = cycle.size() - 1; j >= 1; --j) {
            if (!rename(cycle[j])) {
                for (std::size_t i = j - 1; i >= 1; --i)
                    passOver(cycle[i],
                        QStringLiteral("not renamed: its new name stays taken, as %1 could not be renamed")
                            .arg(m_plan.at(cycle[j]).path));
                passOver(firstRow,
                    QStringLiteral("not renamed: its cycle of names could not be completed; the file is %1, and "
                                   "undo puts it back")
                        .arg(temporary));
                return;
            }
        }
        const QString target = m_plan.at(cycle[1]).path;
        bool placedBack = false;
        m_guard.run(250, [&] {
            placedBack = m_steps.rename(entryOf(firstRow), temporary, target, false, first, FileSystem::Identity(),
                held, temporaryName, PathParts(target).name(), true);
        });
        if (placedBack)
            place(firstRow, target);
        else
            passOver(firstRow, QStringLiteral("not renamed: the file is %1, and undo puts it back").arg(temporary));
    }

    RunControl &m_window;
    Guard &m_guard;
    FileSteps &m_steps;
    const QList<PlanItem> &m_plan;
    HeldFolder m_heldFolder;
    QString m_identifiedFolder;
    FileSystem::Identity m_folderIdentity;
    std::optional<FileSystem::OpenFolder> m_cycleFolder;
    std::vector<State> m_state;
    std::vector<int> m_holder;
    std::vector<int> m_wanter;
    qsizetype m_reached = 0;
};

} // namespace

bool ApplyInOrder(RunControl &control, Guard &guard, FileSteps &steps, const QList<PlanItem> &plan)
{
    return OrderedApply(control, guard, steps, plan).run();
}

void ApplyPlan(WindowPort &window, const FileList &list, Dialogs &dialogs, const RunParameters &answers,
    const QList<PlanItem> &plan, const RunOptions &options)
{
    RenameJob job(window, dialogs, answers);
    job.setOptions(options);
    job.apply(list, plan);
}
