#pragma once

#include "engine/OperationQuestions.h"

#include <QList>
#include <QString>

// The "Shorten Option" entries the user picks from, one row per name operation. Adding an operation is
// its function in modRemoveReplace and its row in OperationCatalogue(): the row's questions and its call
// follow from the function's parameters, and its display text must call for the same questions.

struct CatalogueEntry {
    QString text; // what the window shows, and what the settings store keeps
    QString key; // the stable name the command line selects the entry by
    Questions asks; // the answers the operation reads
    int statement; // the run's statement that applies it: the number an error report of it shows
    // Applies the operation to one name, converting the typed number first when it takes one. Throws the
    // OperationFailure of the conversion or of the operation.
    QString (*apply)(const QString &name, const RunParameters &p, bool matchCase);
};

// The 23 entries in display order.
const QList<CatalogueEntry> &OperationCatalogue();

// The entry whose display text equals the shown text exactly (case counts), if any.
const CatalogueEntry *SelectOperation(const QString &shownText);

// The entry whose key equals the given one exactly, if any.
const CatalogueEntry *CatalogueEntryForKey(const QString &key);
