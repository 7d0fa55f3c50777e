#pragma once

#include <QCollator>
#include <QStringList>

// The order in which a file manager shows the names of a folder: the user's locale, digits compared as
// numbers (A2 before A11), letter case ignored. Names that differ only in case follow their code units,
// so that the order never depends on the order the names came in.
class NameOrder {
public:
    NameOrder();

    bool lessThan(const QString &a, const QString &b) const;
    void sort(QStringList &names) const;

private:
    QCollator m_collator;
};
