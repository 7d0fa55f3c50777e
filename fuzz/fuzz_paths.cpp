// The path helpers on arbitrary text: the folder followed by the name gives the path back, the name
// holds no separator, the folder is empty or ends with one, each is stable on its own result, and
// NormalizePath turns every run of n separators into ceil(n/2) of them and changes nothing else.
//
// Input: the path (FuzzInput.h).

#include "FuzzInput.h"

#include "support/Main.h"

namespace {

// Each run of n "/" becomes ceil(n/2) of them.
QString HalvedRuns(const QString &path)
{
    QString result;
    qsizetype run = 0;
    const auto flush = [&] {
        result += QString((run + 1) / 2, u'/');
        run = 0;
    };
    for (const QChar c : path) {
        if (c == u'/') {
            ++run;
            continue;
        }
        flush();
        result += c;
    }
    flush();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const QString path = in.text();
    const QString name = Main::FileNameFromPath(path);
    const QString folder = Main::FolderFromPath(path);
    const QString normal = Main::NormalizePath(path);
    const auto details = [&] {
        return "path   " + Units(path) + "\nfolder " + Units(folder) + "\nname   " + Units(name) + "\nnormal "
            + Units(normal);
    };

    if (folder + name != path)
        Broken("folder and name do not give the path back", details());
    if (name.contains(u'/'))
        Broken("the name holds a separator", details());
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        Broken("the folder does not end with a separator", details());
    if (Main::FileNameFromPath(name) != name || Main::FolderFromPath(folder) != folder)
        Broken("a helper is not stable on its own result", details());
    if (!Main::FolderFromPath(name).isEmpty() || !Main::FileNameFromPath(folder).isEmpty())
        Broken("a name has a folder or a folder has a name", details());
    if (normal != HalvedRuns(path))
        Broken("a run of separators did not become half as long", details());
    // A path without a doubled separator is its own normal form.
    if (!normal.contains(QStringLiteral("//")) && Main::NormalizePath(normal) != normal)
        Broken("normalizing a normal path changed it", details());
    return 0;
}
