#include "rules/RulePresets.h"

#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace Rules {

namespace {

const QString Suffix = QStringLiteral(".json");
constexpr qsizetype MaxNameBytes = 200;

// $XDG_CONFIG_HOME/velmora, or ~/.config/velmora.
QString ConfigFolder()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A relative XDG_CONFIG_HOME is to be ignored, as if it were not set.
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/velmora");
}

QString LastRulesPath()
{
    return ConfigFolder() + QStringLiteral("/last-rules.json");
}

QString PresetPath(const QString &name)
{
    return PresetFolder() + u'/' + name + Suffix;
}

QString NoPreset(const QString &name)
{
    return QStringLiteral("no preset named \"%1\"").arg(name);
}

QString PresetExists(const QString &name)
{
    return QStringLiteral("a preset named \"%1\" exists already").arg(name);
}

// Makes the folder and whichever of its parents are missing, each for this user alone (0700).
QString MakeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QString();
    const QString parent = QFileInfo(path).path();
    if (parent != path) {
        if (QString problem = MakeFolder(parent); !problem.isEmpty())
            return problem;
    }
    QByteArray native;
    if (const FileSystem::SystemStatus failure = FileSystem::toNative(path, &native); !failure.ok())
        return failure.description();
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot make the folder %1: %2")
            .arg(QDir::toNativeSeparators(path), FileSystem::SystemStatus::fromErrno().description());
    return QString();
}

RulesReading ReadFile(const QString &path)
{
    RulesReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = file.errorString();
        return reading;
    }
    return ReadRules(file.readAll());
}

// Writes the file whole in place of any file of that path, or leaves the old one as it was.
QString WriteReplacing(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return QString();
}

// Writes the file whole under a name that must be free: a temporary file of the folder, written and
// synced, takes the name only if no file has it (no look first, so no other writer can slip in between).
QString WriteNew(const QString &path, const QString &name, const QByteArray &bytes)
{
    QTemporaryFile file(QFileInfo(path).path() + QStringLiteral("/.preset-XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return FileSystem::SystemStatus::fromErrno().description();
    const FileSystem::SystemStatus renamed = FileSystem::renameNoReplace(file.fileName(), path);
    if (renamed.error == EEXIST)
        return PresetExists(name);
    if (!renamed.ok())
        return renamed.description();
    file.setAutoRemove(false);
    return QString();
}

} // namespace

QString PresetFolder()
{
    return ConfigFolder() + QStringLiteral("/rules");
}

QList<Preset> ListPresets()
{
    const QString folder = PresetFolder();
    // Only the files FindPreset() finds by their name: ".json" in lower case, the rest a preset's name.
    const QStringList names = QDir(folder).entryList(QStringList{u'*' + Suffix}, QDir::Files | QDir::CaseSensitive);
    QList<Preset> presets;
    for (const QString &file : names) {
        const QString name = file.chopped(Suffix.size());
        if (!PresetNameProblem(name).isEmpty())
            continue;
        const QString path = folder + u'/' + file;
        presets.append(Preset{name, path, ReadFile(path)});
    }
    // Case does not part names that belong together; it only orders names that differ in nothing else.
    std::sort(presets.begin(), presets.end(), [](const Preset &a, const Preset &b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return presets;
}

std::optional<Preset> FindPreset(const QString &name)
{
    if (!PresetNameProblem(name).isEmpty())
        return std::nullopt;
    const QString path = PresetPath(name);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return Preset{name, path, ReadFile(path)};
}

QString PresetNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("a preset needs a name");
    if (name.trimmed().isEmpty())
        return QStringLiteral("a preset's name cannot be only spaces");
    if (name.contains(u'/'))
        return QStringLiteral("a preset's name cannot hold \"/\"");
    if (name.contains(QChar(u'\0')))
        return QStringLiteral("a preset's name cannot hold a NUL character");
    if (name.startsWith(u'.'))
        return QStringLiteral("a preset's name cannot start with \".\"");
    if (!name.isValidUtf16())
        return QStringLiteral("a preset's name must be valid Unicode");
    if (name.toUtf8().size() > MaxNameBytes)
        return QStringLiteral("a preset's name can have at most %1 bytes").arg(MaxNameBytes);
    return QString();
}

QString SavePreset(const QString &name, const RuleSet &rules, bool replace)
{
    if (QString problem = PresetNameProblem(name); !problem.isEmpty())
        return problem;
    if (QString problem = MakeFolder(PresetFolder()); !problem.isEmpty())
        return problem;
    const QString path = PresetPath(name);
    const QByteArray bytes = WriteRules(rules);
    return replace ? WriteReplacing(path, bytes) : WriteNew(path, name, bytes);
}

QString RenamePreset(const QString &from, const QString &to)
{
    if (!PresetNameProblem(from).isEmpty())
        return NoPreset(from);
    if (QString problem = PresetNameProblem(to); !problem.isEmpty())
        return problem;
    const FileSystem::SystemStatus renamed = FileSystem::renameNoReplace(PresetPath(from), PresetPath(to));
    if (renamed.error == ENOENT)
        return NoPreset(from);
    if (renamed.error == EEXIST)
        return PresetExists(to);
    return renamed.description();
}

QString DeletePreset(const QString &name)
{
    if (!PresetNameProblem(name).isEmpty())
        return NoPreset(name);
    QByteArray native;
    if (const FileSystem::SystemStatus failure = FileSystem::toNative(PresetPath(name), &native); !failure.ok())
        return failure.description();
    if (::unlink(native.constData()) != 0) {
        if (errno == ENOENT)
            return NoPreset(name);
        return FileSystem::SystemStatus::fromErrno().description();
    }
    return QString();
}

RuleSet LastRules()
{
    const RulesReading reading = ReadFile(LastRulesPath());
    return reading.ok() ? reading.rules : RuleSet();
}

void KeepLastRules(const RuleSet &rules)
{
    // Keeping them is a convenience: a folder or file that cannot be written loses nothing else.
    if (MakeFolder(ConfigFolder()).isEmpty())
        WriteReplacing(LastRulesPath(), WriteRules(rules));
}

} // namespace Rules
