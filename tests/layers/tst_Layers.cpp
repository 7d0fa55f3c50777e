#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The libraries and the program built from src/, what each may build on, and the includes of their files.
// A file may include the headers of its own library and of the libraries its library links, directly or
// through another: never one of a library it does not link, even if the compiler would find it (every
// library sees the whole of src/). What each target links and holds is read from CMake (layers.txt, made
// by tests/layers/CMakeLists.txt); the layers as designed are written below, and the first test checks
// that CMake's links are exactly those. The libraries outside the window layer link QtCore alone, so their
// files include no header of another Qt module.
class tst_Layers : public QObject {
    Q_OBJECT

private:
    using Names = QSet<QString>;

    // What each target may build on: the libraries it links, directly or through another.
    static const QHash<QString, Names> &designed()
    {
        static const QHash<QString, Names> layers = [] {
            const Names platform{u"velmora_platform"_qs};
            const Names support = platform + Names{u"velmora_support"_qs};
            const Names filelist = support + Names{u"velmora_filelist"_qs};
            const Names engine = filelist + Names{u"velmora_engine"_qs};
            const Names filedata = platform + Names{u"velmora_filedata"_qs};
            const Names rules = engine + filedata + Names{u"velmora_rules"_qs};
            const Names cli = rules + Names{u"velmora_cli"_qs};
            const Names app = cli + Names{u"velmora_platform_gui"_qs, u"velmora_app"_qs};
            QHash<QString, Names> all;
            all.insert(u"velmora_platform"_qs, {});
            all.insert(u"velmora_platform_gui"_qs, platform);
            all.insert(u"velmora_support"_qs, platform);
            all.insert(u"velmora_filelist"_qs, support);
            all.insert(u"velmora_engine"_qs, filelist);
            all.insert(u"velmora_filedata"_qs, platform);
            all.insert(u"velmora_rules"_qs, engine + filedata);
            all.insert(u"velmora_cli"_qs, rules);
            all.insert(u"velmora_app"_qs, cli + Names{u"velmora_platform_gui"_qs});
            all.insert(u"velmora"_qs, app);
            return all;
        }();
        return layers;
    }

    struct Target {
        QStringList links; // project libraries and Qt modules it links directly
        QStringList files; // relative to src/
    };

    static QHash<QString, Target> targets()
    {
        QFile table(QStringLiteral(VELMORA_LAYERS_TABLE));
        if (!table.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(table.fileName()));
        QHash<QString, Target> found;
        while (!table.atEnd()) {
            const QString line = QString::fromUtf8(table.readLine()).chopped(1);
            const QStringList parts = line.split(u'\t');
            if (parts.size() != 3)
                continue;
            found.insert(parts.at(0),
                {parts.at(1).split(u' ', Qt::SkipEmptyParts), parts.at(2).split(u' ', Qt::SkipEmptyParts)});
        }
        return found;
    }

    // Everything `target` links, directly or through another target of the table (project libraries and
    // Qt modules alike).
    static Names closure(const QHash<QString, Target> &all, const QString &target)
    {
        Names reached;
        QStringList pending{target};
        while (!pending.isEmpty()) {
            for (const QString &link : all.value(pending.takeLast()).links)
                if (!reached.contains(link)) {
                    reached.insert(link);
                    pending << link;
                }
        }
        return reached;
    }

    static Names libraries(const Names &links)
    {
        Names found;
        for (const QString &link : links)
            if (link.startsWith(u"velmora_"_qs))
                found.insert(link);
        return found;
    }

    // The targets that hold each file under src/. A header no target lists belongs to its folder's
    // library (velmora_<folder>).
    static QStringList ownersOf(
        const QHash<QString, Target> &all, const QHash<QString, QStringList> &byFile, const QString &file)
    {
        if (const auto it = byFile.find(file); it != byFile.end())
            return *it;
        const QString library = u"velmora_"_qs + file.section(u'/', 0, 0);
        return all.contains(library) ? QStringList{library} : QStringList();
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

    static QString sorted(const Names &names)
    {
        QStringList list(names.begin(), names.end());
        list.sort();
        return list.isEmpty() ? u"nothing"_qs : list.join(u", ");
    }

private slots:
    // CMake's links give exactly the layers as designed: a link added or dropped in a CMakeLists.txt
    // is a change of the layers, made here and in HACKING.md as well.
    void linksAreTheLayers()
    {
        const QHash<QString, Target> all = targets();
        QVERIFY2(all.contains(u"velmora_engine"_qs), "the table of targets was not read");
        QStringList wrong;
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!designed().contains(it.key())) {
                wrong << u"%1: a target the layers do not name"_qs.arg(it.key());
                continue;
            }
            const Names linked = libraries(closure(all, it.key()));
            const Names meant = designed().value(it.key());
            if (linked != meant)
                wrong << u"%1 links %2, but builds on %3 by design"_qs.arg(it.key(), sorted(linked), sorted(meant));
        }
        for (auto it = designed().begin(); it != designed().end(); ++it)
            if (!all.contains(it.key()))
                wrong << u"%1: no such target is built from src/"_qs.arg(it.key());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // Every include of a project header, "folder/File.h" or <folder/File.h>, names a file of the
    // including file's own library or of one it links.
    void filesIncludeOnlyWhatTheirLibraryLinks()
    {
        const QHash<QString, Target> all = targets();
        QHash<QString, QStringList> byFile;
        for (auto it = all.begin(); it != all.end(); ++it)
            for (const QString &file : it->files)
                byFile[file] << it.key();
        const QDir src(QStringLiteral(VELMORA_SOURCE_DIR "/src"));
        const QList<Include> found = includes();
        QVERIFY2(found.size() > 100, "the sources were not found");
        QStringList wrong;
        for (const Include &include : found) {
            const QString where = u"src/%1:%2"_qs.arg(include.file).arg(include.line);
            const QStringList owners = ownersOf(all, byFile, include.file);
            if (owners.isEmpty()) {
                wrong << u"src/%1: a file of no library or program"_qs.arg(include.file);
                continue;
            }
            const bool project
                = include.quoted || (include.target.contains(u'/') && QFileInfo::exists(src.filePath(include.target)));
            if (!project)
                continue;
            if (!include.target.contains(u'/')) {
                wrong << u"%1: includes \"%2\" without its folder"_qs.arg(where, include.target);
                continue;
            }
            const QStringList included = ownersOf(all, byFile, include.target);
            if (included.isEmpty() || !QFileInfo::exists(src.filePath(include.target))) {
                wrong << u"%1: includes \"%2\", a file of no library"_qs.arg(where, include.target);
                continue;
            }
            for (const QString &owner : owners) {
                const Names reach = libraries(closure(all, owner)) + Names{owner};
                if (std::none_of(included.begin(), included.end(), [&](const QString &t) { return reach.contains(t); }))
                    wrong << u"%1: %2 includes \"%3\" of %4, which it does not link"_qs.arg(
                        where, owner, include.target, included.join(u" or "));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // A target that links no Qt module but QtCore includes no other module's header.
    void logicIncludesQtCoreAlone()
    {
        const QHash<QString, Target> all = targets();
        QHash<QString, QStringList> byFile;
        for (auto it = all.begin(); it != all.end(); ++it)
            for (const QString &file : it->files)
                byFile[file] << it.key();
        QStringList coreFolders;
        for (const QString &dir : QString::fromUtf8(VELMORA_QTCORE_INCLUDES).split(u',', Qt::SkipEmptyParts))
            coreFolders << dir;
        const auto isCoreHeader = [&](const QString &header) {
            for (const QString &dir : coreFolders)
                if (QFileInfo::exists(dir + u'/' + header))
                    return true;
            return false;
        };
        const auto coreAlone = [&](const QString &target) {
            for (const QString &link : closure(all, target))
                if (link.startsWith(u"Qt6::"_qs) && link != u"Qt6::Core"_qs)
                    return false;
            return true;
        };
        QStringList wrong;
        int checked = 0;
        for (const Include &include : includes()) {
            if (include.quoted || !include.target.startsWith(u'Q'))
                continue;
            const QStringList owners = ownersOf(all, byFile, include.file);
            if (!std::all_of(owners.begin(), owners.end(), coreAlone))
                continue;
            ++checked;
            if (!isCoreHeader(include.target))
                wrong << u"src/%1:%2: includes <%3>, which is not QtCore's"_qs.arg(include.file)
                             .arg(include.line)
                             .arg(include.target);
        }
        QVERIFY2(checked > 0, "no file outside the window layer was found");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(tst_Layers)
#include "tst_Layers.moc"
