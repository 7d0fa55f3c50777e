#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// The folders under src/ in dependency order: a file may include headers of its own folder and of the
// folders before it, never of one after it. The libraries outside the window layer link QtCore alone, so
// their files include no header of another Qt module.
class tst_Layers : public QObject {
    Q_OBJECT

private:
    static const QStringList &order()
    {
        static const QStringList folders{u"platform"_qs, u"support"_qs, u"filelist"_qs, u"engine"_qs, u"filedata"_qs,
            u"rules"_qs, u"cli"_qs, u"app"_qs};
        return folders;
    }

    struct Include {
        QString file; // relative to src/
        int line;
        QString target; // what the directive names, without quotes or angle brackets
        bool quoted;
    };

    static QList<Include> includes()
    {
        QList<Include> found;
        static const QRegularExpression directive(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
        const QDir src(QStringLiteral(VELMORA_SOURCE_DIR "/src"));
        QDirIterator it(src.path(), {u"*.h"_qs, u"*.cpp"_qs}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            int number = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                const QRegularExpressionMatch m = directive.match(line);
                if (m.hasMatch())
                    found.append(
                        {src.relativeFilePath(path), number, m.captured(2), m.captured(1) == QLatin1String("\"")});
            }
        }
        return found;
    }

    static QStringList sourcesOf(const char *list)
    {
        QStringList files;
        for (const QString &source : QString::fromUtf8(list).split(u',', Qt::SkipEmptyParts))
            files << QDir(QStringLiteral(VELMORA_SOURCE_DIR "/src")).relativeFilePath(source);
        return files;
    }

private slots:
    void filesIncludeOnlyFoldersBeforeTheirOwn()
    {
        const QList<Include> all = includes();
        QVERIFY2(all.size() > 100, "the sources were not found");
        QStringList wrong;
        for (const Include &include : all) {
            const QString folder = include.file.section(u'/', 0, 0);
            if (!include.quoted)
                continue;
            const QString target = include.target.section(u'/', 0, 0);
            const qsizetype own = order().indexOf(folder);
            const qsizetype included = order().indexOf(target);
            if (own < 0)
                wrong << u"src/%1: a folder the layer order does not name"_qs.arg(include.file);
            else if (!include.target.contains(u'/'))
                wrong << u"src/%1:%2: includes \"%3\" without its folder"_qs.arg(include.file)
                             .arg(include.line)
                             .arg(include.target);
            else if (included < 0)
                wrong << u"src/%1:%2: includes \"%3\" from a folder the layer order does not name"_qs.arg(include.file)
                             .arg(include.line)
                             .arg(include.target);
            else if (included > own)
                wrong << u"src/%1:%2: %3 includes \"%4\", which builds on %3"_qs.arg(include.file)
                             .arg(include.line)
                             .arg(folder, include.target);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void logicIncludesQtCoreAlone()
    {
        // The window layer: app/ and the window-system library of platform/.
        const QStringList windowFiles = sourcesOf(VELMORA_GUI_SOURCES);
        QVERIFY(!windowFiles.isEmpty());
        QStringList coreFolders;
        for (const QString &dir : QString::fromUtf8(VELMORA_QTCORE_INCLUDES).split(u',', Qt::SkipEmptyParts))
            coreFolders << dir;
        const auto isCoreHeader = [&](const QString &header) {
            for (const QString &dir : coreFolders)
                if (QFileInfo::exists(dir + u'/' + header))
                    return true;
            return false;
        };
        QStringList wrong;
        for (const Include &include : includes()) {
            if (include.quoted || !include.target.startsWith(u'Q') || include.file.startsWith(u"app/"_qs)
                || windowFiles.contains(include.file))
                continue;
            if (!isCoreHeader(include.target))
                wrong << u"src/%1:%2: includes <%3>, which is not QtCore's"_qs.arg(include.file)
                             .arg(include.line)
                             .arg(include.target);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(tst_Layers)
#include "tst_Layers.moc"
