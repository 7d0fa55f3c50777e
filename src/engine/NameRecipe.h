#pragma once

#include "engine/NameSource.h"

#include <QStringList>

#include <functional>
#include <memory>

// How the new names of a plan are made when they do not come from the operation the window shows: a fresh
// name source for each pass over the list, and, where the names read the files' own data (a photo's date,
// a song's title), that data read ahead for the whole list at once. The rules implement it
// (Rules::RulesRecipe), and so do the names edited as text (NameLines::Recipe).
class NameRecipe {
public:
    virtual ~NameRecipe() = default;

    // A fresh source of names for one pass over the list.
    virtual std::unique_ptr<NameSource> names() const = 0;

    // True when the names read more of the files than their status, so reading it ahead is worth it.
    virtual bool readsAhead() const { return false; }
    // Reads what the names will read of the paths' files, ahead of the names; `proceed` is called now and
    // then with how many paths are done (false stops the reading). True when every path was read.
    virtual bool readAhead(const QStringList &paths, const std::function<bool(qsizetype done)> &proceed) const
    {
        Q_UNUSED(paths);
        Q_UNUSED(proceed);
        return true;
    }
};
