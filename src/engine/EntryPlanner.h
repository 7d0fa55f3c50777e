#pragma once

// The plan's pass over the entries (part of engine/RunPlan.h's plan; not for other callers): each entry in
// the list's order, by the run's own rules, against the folders as earlier entries leave them.

#include "engine/PlanFolders.h"
#include "engine/RunPlan.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

class EntryPlanner;

// What the planner does with the renames it finds possible: the window's run makes each one before it
// gets to the next entry; an order-safe plan (OrderSafeResolver) holds them all, then decides.
class RenameOrder {
public:
    virtual ~RenameOrder() = default;

    // The entry's own name in its folder; true when an earlier entry's rename has taken its file away.
    virtual bool ownNameGone(PlanFolders::Name &own, PlanItem *item) = 0;
    // The entry wants the name at index `wanted` of the target folder (the last component of
    // item->newName): a second wish for it is a conflict, or, with numbering, a numbered name. Gives the
    // index of the name the entry is given.
    virtual int want(PlanFolders::Folder &target, QStringView targetFolder, int wanted, PlanItem *item) = 0;
    // A new name that is taken now makes the rename fail: the window's rename never replaces. An order-safe
    // plan looks again once every entry is known.
    virtual bool takenNameRefuses() const = 0;
    // The rename the entry wants can be made as far as this entry goes.
    virtual void renamed(PlanFolders::Folder &source, int own, PlanFolders::Folder &target, int wanted, PlanItem *item)
        = 0;
    // After the last entry.
    virtual void finish() { }
};

class EntryPlanner {
public:
    EntryPlanner(const RunChoices &choices, const RunParameters &answers, const PlanOptions &options);
    ~EntryPlanner();

    QList<PlanItem> items;
    PlanFolders folders;

    // Room for `count` items, their memory made present at once rather than page by page as they come.
    void reserve(qsizetype count);
    // Plans the next entry.
    void plan(const QString &path);
    // After the last entry.
    void finish() { m_order->finish(); }

    // The row being planned.
    int row() const { return int(items.size()); }
    // The item gets the system's description of the error.
    static void refuse(PlanItem *item, int error);
    // The current row wants `wanted` as its new path: a second wish for it is a conflict.
    void claim(PlanFolders::Name &wanted, PlanItem *item);
    // The current row's own path is what an earlier row wants (a rename chain).
    void checkWanted(const PlanFolders::Name &own, PlanItem *item);

private:
    void newName(QStringView name, PlanItem *item);
    void planRename(QStringView folderSpelling, QStringView name, PlanItem *item);
    void planCopy(const QString &path, PlanItem *item);
    void markConflict(PlanItem *item, quint8 mark, int earlierRow, quint8 earlierMark);

    const RunChoices &m_choices;
    const RunParameters &m_answers;
    NameSource *m_names;
    bool m_number;
    const CatalogueEntry *m_operation = nullptr;
    std::unique_ptr<RenameOrder> m_order;
};
