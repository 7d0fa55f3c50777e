#include "engine/PlainFileTest.h"
#include "platform/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPlainFileTest : public QObject {
    Q_OBJECT

private slots:
    // A folder of many short names: its size as the system reports it promises fewer names than it holds,
    // so the table of its reading has to grow, and the run's renames grow it further. Every file tested
    // after the reading must still be answered from it, old names no longer and new names instead.
    void answersFromTheReadingAfterItsTableGrows()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString folder = temporary.path() + QLatin1Char('/');
        constexpr int Files = 3000;
        QStringList names;
        for (int i = 0; i < Files; ++i) {
            names << QString::number(i, 36).rightJustified(3, QLatin1Char('0'));
            QFile file(folder + names.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        PlainFileTest test;
        int fromReading = 0;
        for (const QString &name : std::as_const(names)) {
            QVERIFY(test.test(folder, name, folder + name));
            fromReading += test.lastAnsweredFromReading() ? 1 : 0;
            // Whichever answered, the file and its folder are known for the journal.
            QVERIFY(FileSystem::sameNode(test.lastFile(), FileSystem::identity(folder + name)));
            QVERIFY(FileSystem::sameNode(test.lastFolder(), FileSystem::identity(folder)));
            const QString newName = name + QLatin1Char('r');
            QVERIFY(QDir(folder).rename(name, newName));
            test.renamed(folder, name, newName);
        }
        // The folder is read once a few dozen of its files were asked about, a block of names per test.
        QVERIFY2(fromReading >= Files - 100, qPrintable(QString::number(fromReading)));

        const QString last = names.last();
        QVERIFY(!test.test(folder, last, folder + last));
        QVERIFY(test.test(folder, last + QLatin1Char('r'), folder + last + QLatin1Char('r')));
        QVERIFY(test.lastAnsweredFromReading());
    }
};

QTEST_GUILESS_MAIN(TestPlainFileTest)
#include "tst_PlainFileTest.moc"
