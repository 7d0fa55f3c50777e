#include "support/NameTable.h"

#include <QTest>

#include <vector>

namespace {

// How the test makes the hash of name i.
enum class Hashes {
    Spread, // well mixed, as a real hash is
    OneHome, // every search starts at the same slot, whatever the table's size; the kept bits differ
    OneHash, // one hash for all: only the values tell the names apart
    LowBits, // small numbers: the bits a slot keeps are the same for all
};

size_t hashOf(Hashes kind, int i)
{
    switch (kind) {
    case Hashes::Spread:
        return size_t(quint64(i + 1) * 0x9E3779B97F4A7C15ULL);
    case Hashes::OneHome:
        return size_t(quint64(i + 1) << 54);
    case Hashes::OneHash:
        return size_t(0x5555555555555555ULL);
    case Hashes::LowBits:
        return size_t(i);
    }
    return 0;
}

// The slot of name i in a table whose values are the names' numbers; -1 when it is not there.
qsizetype findName(const NameTable<32> &table, Hashes kind, int i)
{
    return table.find(hashOf(kind, i), [i](quint32 value) { return value == quint32(i); });
}

} // namespace

Q_DECLARE_METATYPE(Hashes)

class TestNameTable : public QObject {
    Q_OBJECT

private slots:
    // Names added past several sizes of the table are all found after each growth, names taken out no
    // longer, and names added after the removals grow it further and are found with the others.
    void findsEveryNameAfterGrowth_data()
    {
        QTest::addColumn<Hashes>("hashes");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("room"); // what reset() made room for; -1 for a table never reset

        QTest::newRow("spread, never reset") << Hashes::Spread << 5000 << -1;
        QTest::newRow("spread, room for a few") << Hashes::Spread << 5000 << 10;
        QTest::newRow("spread, room for all") << Hashes::Spread << 5000 << 5000;
        QTest::newRow("one home slot") << Hashes::OneHome << 600 << 0;
        QTest::newRow("one hash") << Hashes::OneHash << 300 << -1;
        QTest::newRow("same kept bits") << Hashes::LowBits << 300 << 4;
    }
    void findsEveryNameAfterGrowth()
    {
        QFETCH(Hashes, hashes);
        QFETCH(int, names);
        QFETCH(int, room);

        NameTable<32> table;
        if (room >= 0)
            table.reset(room);
        QList<qsizetype> sizes;
        for (int i = 0; i < names; ++i) {
            QCOMPARE(findName(table, hashes, i), qsizetype(-1));
            table.add(hashOf(hashes, i), quint32(i));
            if (sizes.isEmpty() || sizes.last() != table.slotCount()) {
                sizes << table.slotCount();
                // Just grown: every name so far is found where the rebuilt table put it.
                for (int j = 0; j <= i; ++j) {
                    const qsizetype slot = findName(table, hashes, j);
                    QVERIFY2(slot >= 0, qPrintable(QStringLiteral("name %1 of %2").arg(j).arg(i + 1)));
                    QCOMPARE(table.value(slot), quint32(j));
                }
            }
        }
        QCOMPARE(table.count(), qsizetype(names));
        if (room < names / 4)
            QVERIFY2(sizes.size() >= 4, qPrintable(QString::number(sizes.size())));

        // Every third name out; the others still found past the removed ones.
        for (int i = 0; i < names; i += 3)
            table.remove(findName(table, hashes, i));
        for (int i = 0; i < names; ++i)
            QCOMPARE(findName(table, hashes, i) >= 0, i % 3 != 0);

        // Twice as many names again: the table grows on, and holds the old names with the new.
        const qsizetype before = table.slotCount();
        for (int i = names; i < 3 * names; ++i)
            table.add(hashOf(hashes, i), quint32(i));
        QVERIFY(table.slotCount() > before);
        QCOMPARE(table.count(), qsizetype(3 * names - (names + 2) / 3));
        for (int i = 0; i < 3 * names; ++i) {
            const qsizetype slot = findName(table, hashes, i);
            QCOMPARE(slot >= 0, i >= names || i % 3 != 0);
            if (slot >= 0)
                QCOMPARE(table.value(slot), quint32(i));
        }
    }

    // A table of one bit per name, as the run keeps whether a listed name is a file: values keep their
    // bits and no more, a name can be changed in place, and names renamed over and over (taken out, a new
    // one added) do not make the table grow without end.
    void keepsOneBitPerName_data()
    {
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("renames");

        QTest::newRow("a few names") << 10 << 20000;
        QTest::newRow("many names") << 2000 << 50000;
    }
    void keepsOneBitPerName()
    {
        QFETCH(int, live);
        QFETCH(int, renames);

        NameTable<1> table;
        std::vector<size_t> names;
        for (int i = 0; i < live; ++i) {
            names.push_back(hashOf(Hashes::Spread, i));
            table.add(names.back(), quint32(i % 2) | 2); // the bit above the value's one is dropped
        }
        for (int i = 0; i < live; ++i)
            QCOMPARE(table.value(table.find(names[std::size_t(i)])), quint32(i % 2));
        table.setValue(table.find(names[0]), 1);
        QCOMPARE(table.value(table.find(names[0])), quint32(1));
        table.setValue(table.find(names[0]), 0);

        const qsizetype settled = table.slotCount();
        for (int r = 0; r < renames; ++r) {
            const std::size_t which = std::size_t(r % live);
            const qsizetype slot = table.find(names[which]);
            QVERIFY(slot >= 0);
            const quint32 file = table.value(slot);
            table.remove(slot);
            QCOMPARE(table.find(names[which]), qsizetype(-1));
            names[which] = hashOf(Hashes::Spread, live + r);
            table.add(names[which], file);
        }
        QCOMPARE(table.count(), qsizetype(live));
        QVERIFY2(table.slotCount() <= 2 * settled, qPrintable(QString::number(table.slotCount())));
        for (int i = 0; i < live; ++i)
            QCOMPARE(table.value(table.find(names[std::size_t(i)])), quint32(i % 2));
    }
};

QTEST_APPLESS_MAIN(TestNameTable)
#include "tst_NameTable.moc"
