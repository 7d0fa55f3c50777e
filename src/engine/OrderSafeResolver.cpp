#include "engine/OrderSafeResolver.h"

#include "platform/PathParts.h"

#include <cerrno>

using Name = PlanFolders::Name;
using Folder = PlanFolders::Folder;

namespace {

constexpr int Absent = PlanFolders::Absent;

} // namespace

bool OrderSafeResolver::ownNameGone(Name &own, PlanItem *)
{
    // A chain is no conflict: the apply renames it from its free end. A file listed again after an entry
    // that renames it is gone by then, as in the window's run.
    if (own.leaving >= 0)
        return true;
    own.sourceRow = m_planner.row();
    return false;
}

int OrderSafeResolver::want(Folder &target, QStringView, int wanted, PlanItem *item)
{
    // A name another entry wants, or one that stays taken, is numbered once every wish is known (finish()).
    m_numberLater = m_number && target.names[wanted].wantedBy >= 0;
    if (!m_numberLater)
        m_planner.claim(target.names[wanted], item);
    return wanted;
}

void OrderSafeResolver::renamed(Folder &source, int own, Folder &target, int wanted, PlanItem *item)
{
    // Nothing moves until every entry is planned (see resolve()).
    Name &ownName = source.names[own];
    ownName.leaving = int(m_moves.size());
    m_moves.push_back(Move{m_planner.row(), &target, wanted, m_numberLater});
    if (ownName.inode && m_planner.folders.identifiesFiles(source)) {
        item->device = source.device;
        item->inode = ownName.inode;
    }
}

void OrderSafeResolver::finish()
{
    // A second wish for a name is numbered once every wish is known, so that no entry gets as its number a
    // name that a later entry asks for; so is a first wish whose name stays taken by a file that no rename
    // takes away. Both in the list's order: the first entry gets the first free number.
    if (m_number) {
        for (Move &move : m_moves) {
            const Name &wanted = move.to->names[move.wanted];
            if (move.numberLater || (wanted.attributes != Absent && wanted.leaving < 0))
                renumber(move);
        }
    }
    resolve();
}

// Decides which renames can be made: a rename whose new name is free now, or held by a file that another
// rename takes away and that can be made, or that closes a cycle of such renames. Entries that want the
// same new name, and renames whose new name stays taken (by a file no rename takes away, or by one whose
// rename cannot be made), are passed over as conflicts; with numberDuplicates finish() has given a name
// that stays taken a numbered one instead. Each rename has at most one rename that takes its new name
// away and, without duplicates, at most one that wants its name: the renames make chains and cycles.
void OrderSafeResolver::resolve()
{
    QList<PlanItem> &items = m_planner.items;
    enum State : quint8 { Unknown, Visiting, Made, Blocked };
    std::vector<State> state(m_moves.size(), Unknown);
    std::vector<int> blocker(m_moves.size(), -1); // Blocked: the row that keeps the name taken
    std::vector<std::size_t> path;
    for (std::size_t first = 0; first < m_moves.size(); ++first) {
        path.clear();
        std::size_t current = first;
        State result = Made;
        int heldBy = -1;
        while (true) {
            if (state[current] == Made || state[current] == Blocked) {
                result = state[current];
                heldBy = state[current] == Blocked ? m_moves[current].row : -1;
                break;
            }
            if (state[current] == Visiting) {
                result = Made; // a cycle: every rename in it can be made
                break;
            }
            state[current] = Visiting;
            path.push_back(current);
            Move &move = m_moves[current];
            if (move.refused) {
                result = Blocked;
                heldBy = -3; // refused
                break;
            }
            if (items[move.row].conflicts & SameNewName) {
                result = Blocked;
                heldBy = -2; // its own conflict
                break;
            }
            Name &wanted = move.to->names[move.wanted];
            if (wanted.attributes == Absent)
                break; // free now
            if (wanted.leaving >= 0) {
                current = std::size_t(wanted.leaving);
                continue;
            }
            result = Blocked;
            heldBy = wanted.sourceRow;
            break;
        }
        // Along the path each rename waits for the next one; the last waits for heldBy.
        for (std::size_t i = path.size(); i-- > 0;) {
            state[path[i]] = result;
            if (result == Blocked) {
                blocker[path[i]] = heldBy;
                heldBy = m_moves[path[i]].row;
            }
        }
    }
    for (std::size_t i = 0; i < m_moves.size(); ++i) {
        if (state[i] != Blocked || blocker[i] == -3)
            continue;
        PlanItem &item = items[m_moves[i].row];
        item.status = PlanStatus::Conflict;
        item.device = item.inode = 0;
        if (blocker[i] == -2)
            continue; // marked with the entries that want the same name
        item.conflicts |= NameStaysTaken;
        if (item.conflictWith < 0)
            item.conflictWith = blocker[i];
    }
}

// A rename whose new name stays taken, or that another entry wants too, gets a numbered one instead; false
// when that name is too long, and the item is Refused as the rename would be.
bool OrderSafeResolver::renumber(Move &move)
{
    PlanFolders &folders = m_planner.folders;
    PlanItem &item = m_planner.items[move.row];
    const PathParts newName(item.newName);
    const QString numbered = folders.numberedName(*move.to, move.to->text, newName.name());
    folders.keepOutside(move.to->names[move.wanted], item.newName);
    item.newName = newName.folder().toString() + numbered;
    move.wanted = folders.entry(*move.to, move.to->text, numbered, false);
    move.to->names[move.wanted].wantedBy = move.row;
    if (!folders.tooLong(*move.to, numbered, PathParts(item.path).folder(), item.newName))
        return true;
    EntryPlanner::refuse(&item, ENAMETOOLONG);
    item.device = item.inode = 0;
    move.refused = true;
    return false;
}
