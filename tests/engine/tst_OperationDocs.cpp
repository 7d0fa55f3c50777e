#include "engine/OperationCatalogue.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The manual page's list of operations says what the catalogue (and --list-operations) says: every key in
// the window's order, each with its display text and the options its answers come from.
class TestOperationDocs : public QObject {
    Q_OBJECT

private slots:
    void manualPage()
    {
        QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/docs/velmora.1"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll()).replace(u"\\-"_s, u"-"_s);
        const qsizetype start = page.indexOf(u"\n.SH OPERATIONS\n"_s);
        QVERIFY(start >= 0);
        const qsizetype end = page.indexOf(u"\n.SH "_s, start + 1);
        QStringList paragraphs = page.mid(start, end - start).split(u"\n.TP\n"_s);
        paragraphs.removeFirst(); // the section's heading and its sentence
        const QList<CatalogueEntry> &catalogue = OperationCatalogue();
        QCOMPARE(paragraphs.size(), catalogue.size());
        for (qsizetype i = 0; i < catalogue.size(); ++i) {
            const CatalogueEntry &entry = catalogue.at(i);
            const QString &paragraph = paragraphs.at(i);
            QVERIFY2(paragraph.startsWith(u".B "_s + entry.key + u'\n'), qPrintable(paragraph));
            const QString text = paragraph.section(u'\n', 1, 1);
            QVERIFY2(text == entry.text + u'.' || text == entry.text + u';', qPrintable(entry.key + u": "_s + text));
            QCOMPARE(paragraph.contains(u"--with"_s), entry.asks.replacement);
            QCOMPARE(paragraph.contains(u"--text"_s), entry.asks.userText);
            QCOMPARE(paragraph.contains(u"--count"_s), entry.asks.number);
        }
    }
};

QTEST_GUILESS_MAIN(TestOperationDocs)
#include "tst_OperationDocs.moc"
