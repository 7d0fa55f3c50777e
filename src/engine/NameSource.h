#pragma once

#include <QString>

// The new name of one entry, or why it cannot have one.
struct NewName {
    QString name; // empty (or only spaces): "Cannot shorten"
    // Not empty: no file can take the name the source came to (a "/" or NUL in it, a number out of range,
    // an expression the library gave up on); the plan marks the entry refused with this reason and the run
    // tells RunListener::refused() and leaves the file alone.
    QString refusal;
};

// Gives the entries of one plan or one run their new names in place of the operation the window shows:
// called once for each entry, in list order, with its list position (from 1) and its path as listed. A
// source may count the entries it has seen (numbering), so every plan and run takes a fresh one.
class NameSource {
public:
    virtual ~NameSource() = default;
    virtual NewName next(int position, const QString &path) = 0;
};
