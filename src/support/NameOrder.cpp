#include "support/NameOrder.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The C locale has no collation of its own: Qt would compare code units there, digits and all. The
// common rules of every locale order names as a file manager does.
QLocale collationLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

// A sort key costs about as much as eight comparisons, and a sort compares each name about log2(n)
// times: up to a few hundred names the collator's own comparison is the cheaper way.
constexpr qsizetype DirectComparisonLimit = 256;

} // namespace

NameOrder::NameOrder() : m_collator(collationLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool NameOrder::lessThan(const QString &a, const QString &b) const
{
    const int order = m_collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

void NameOrder::sort(QStringList &names) const
{
    if (names.size() < 2)
        return;
    if (names.size() <= DirectComparisonLimit) {
        std::sort(names.begin(), names.end(), [this](const QString &a, const QString &b) { return lessThan(a, b); });
        return;
    }
    // A sort key per name turns every comparison of the sort into a comparison of bytes.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(names.size()));
    for (const QString &name : std::as_const(names))
        keys.push_back(m_collator.sortKey(name));
    std::vector<qsizetype> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        return byKey != 0 ? byKey < 0 : names.at(a) < names.at(b);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}
