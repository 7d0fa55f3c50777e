#include "support/NameOrder.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <thread>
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

// From this many names on, a sort runs on two cores: starting a thread costs about what a few thousand
// sort keys do.
constexpr qsizetype ParallelLimit = 8192;

bool keyedLess(const QCollatorSortKey &keyA, const QCollatorSortKey &keyB, const QString &a, const QString &b)
{
    const int byKey = keyA.compare(keyB);
    return byKey != 0 ? byKey < 0 : a < b;
}

// The names from begin to end with a sort key each, and their positions in order. A sort key per name
// turns every comparison of the sort into a comparison of bytes.
struct SortedRange {
    std::vector<QCollatorSortKey> keys; // of names begin, begin + 1, ...
    std::vector<qsizetype> order; // positions in the whole list

    SortedRange() = default;
    SortedRange(const QCollator &collator, const QStringList &names, qsizetype begin, qsizetype end)
    {
        keys.reserve(std::size_t(end - begin));
        for (qsizetype i = begin; i < end; ++i)
            keys.push_back(collator.sortKey(names.at(i)));
        order.resize(std::size_t(end - begin));
        std::iota(order.begin(), order.end(), begin);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return keyedLess(keys[std::size_t(a - begin)], keys[std::size_t(b - begin)], names.at(a), names.at(b));
        });
    }
};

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
    std::vector<qsizetype> order;
    if (names.size() < ParallelLimit) {
        order = SortedRange(m_collator, names, 0, names.size()).order;
    } else {
        // Each half is keyed and sorted on a core of its own, then the two are merged. A collator serves
        // one thread only: the second half gets its own, set up alike, and keys of the two compare alike.
        const qsizetype middle = names.size() / 2;
        SortedRange second;
        std::thread worker([&] {
            QCollator collator(m_collator.locale());
            collator.setNumericMode(m_collator.numericMode());
            collator.setCaseSensitivity(m_collator.caseSensitivity());
            second = SortedRange(collator, names, middle, names.size());
        });
        const SortedRange first(m_collator, names, 0, middle);
        worker.join();
        order.resize(std::size_t(names.size()));
        const auto keyOf = [&](qsizetype i) -> const QCollatorSortKey & {
            return i < middle ? first.keys[std::size_t(i)] : second.keys[std::size_t(i - middle)];
        };
        std::merge(first.order.begin(), first.order.end(), second.order.begin(), second.order.end(), order.begin(),
            [&](qsizetype a, qsizetype b) { return keyedLess(keyOf(a), keyOf(b), names.at(a), names.at(b)); });
    }
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}
