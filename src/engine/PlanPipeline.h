#pragma once

#include "engine/OperationCatalogue.h"
#include "engine/RunChoices.h"
#include "engine/RunPlan.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class NameRecipe;

// How a plan computed by ComputePlan() is followed and stopped. Every member may be left empty.
struct PlanControl {
    // Asked now and then (before each of the first rows' names, every few thousand names, while the files'
    // data is read and while the plan is made): true stops the plan, which is then dropped.
    std::function<bool()> shouldStop;
    // How many files' own data is read so far, from (0, total) before the reading to (total, total) at its
    // end; only for a recipe that reads ahead.
    std::function<void(qsizetype done, qsizetype total)> reading;
    // How far the plan has got.
    std::function<void(qsizetype planned, qsizetype total)> progress;

    // The new names alone, ahead of the plan (the dialogs show them long before the plan has read every
    // folder): when `names` is set, every entry's name first, then the plan with those names. When
    // firstRows is more than 0 and fewer than the entries, the first rows' names come before anything is
    // read ahead, through `firstNames`.
    std::function<void(QList<PlanItem> names)> names;
    qsizetype firstRows = 0;
    std::function<void(QList<PlanItem> first)> firstNames;
};

// "Read the files' data ahead, then the names, then the plan" for the dialogs and the command line: the plan
// of the entries with the recipe's names (the shown operation with `answers` when the recipe is null),
// options.names being set from the recipe and options.proceed from the control. Nothing when the control
// stopped it.
std::optional<QList<PlanItem>> ComputePlan(const QStringList &entries, const RunChoices &choices,
    const RunParameters &answers, const NameRecipe *recipe, PlanOptions options, const PlanControl &control);
