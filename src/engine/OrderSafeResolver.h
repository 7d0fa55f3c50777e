#pragma once

// The order-safe plan's decision (part of engine/RunPlan.h's plan; not for other callers): which renames
// ApplyPlan() can make once every entry is known, and the numbers of duplicates.

#include "engine/EntryPlanner.h"

#include <vector>

// Holds every rename the planner finds possible without moving a file in the plan's folders, so that each
// entry is planned against the files as they are before anything moves. After the last entry it numbers
// the names that call for it (numberDuplicates) and decides which renames can be made (resolve()).
class OrderSafeResolver final : public RenameOrder {
public:
    OrderSafeResolver(EntryPlanner &planner, bool number) : m_planner(planner), m_number(number) { }

    bool ownNameGone(PlanFolders::Name &own, PlanItem *item) override;
    int want(PlanFolders::Folder &target, QStringView targetFolder, int wanted, PlanItem *item) override;
    bool takenNameRefuses() const override { return false; }
    void renamed(
        PlanFolders::Folder &source, int own, PlanFolders::Folder &target, int wanted, PlanItem *item) override;
    void finish() override;

private:
    // A rename: the row, and the name it wants. Its own name's Name::leaving names the move.
    struct Move {
        int row;
        PlanFolders::Folder *to;
        int wanted;
        bool numberLater = false; // numberDuplicates: wanted is another entry's wish, to be numbered
        bool refused = false; // its numbered name is too long: the item is Refused
    };

    void resolve();
    bool renumber(Move &move);

    EntryPlanner &m_planner;
    bool m_number;
    bool m_numberLater = false; // the entry being planned wants a name an earlier one wants (want())
    std::vector<Move> m_moves;
};
