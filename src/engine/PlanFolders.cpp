#include "engine/PlanFolders.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"

#include <QFile>

#include <algorithm>

#include <climits>

#include <unistd.h> // W_OK, X_OK

using FileSystem::EntryType;

void PlanFolders::Names::reserve(qsizetype count)
{
    m_capacity = std::max<qsizetype>(count, 8);
    m_names = static_cast<Name *>(m_arena->allocate(sizeof(Name) * std::size_t(m_capacity), alignof(Name)));
    m_table.reset(m_capacity);
}

void PlanFolders::Names::grow()
{
    Name *const names = m_names;
    m_capacity *= 2;
    m_names = static_cast<Name *>(m_arena->allocate(sizeof(Name) * std::size_t(m_capacity), alignof(Name)));
    std::uninitialized_copy_n(names, m_count, m_names);
}

PlanFolders::PlanFolders() : m_arena(ArenaStart, &m_pages) { }

PlanFolders::Folder &PlanFolders::find(QStringView spelling)
{
    const QString text = spelling.toString();
    m_lastSpelling = text;
    if (Folder *known = m_byText.value(text)) {
        m_last = known;
        return *known;
    }
    const FileSystem::FolderListing listing = read(text);
    Folder *result = nullptr;
    if (listing.system.ok() || listing.device || listing.inode) {
        const auto key = std::make_pair(listing.device, listing.inode);
        result = m_byIdentity.value(key);
        if (!result) {
            m_folders.push_back(std::make_unique<Folder>(&m_arena));
            result = m_folders.back().get();
            result->text = text;
            result->known = true;
            result->device = listing.device;
            result->inode = listing.inode;
            result->listed = listing.system.ok();
            fill(result);
            m_byIdentity.insert(key, result);
        }
    } else {
        m_folders.push_back(std::make_unique<Folder>(&m_arena));
        result = m_folders.back().get();
        result->text = text;
        result->error = listing.system.error;
        result->names.reserve(0);
    }
    m_byText.insert(text, result);
    m_last = result;
    return *result;
}

// Reads the folder's names into the scratch buffers, decoded as QFile::decodeName decodes a path. A name is
// decoded on its own, so a U+FEFF at its start is kept: it is no byte order mark there.
FileSystem::FolderListing PlanFolders::read(const QString &text)
{
    m_readChars.clear();
    m_readNames.clear();
    return FileSystem::listFolder(text, [this](QByteArrayView bytes, EntryType type, quint64 inode) {
        const qsizetype offset = qsizetype(m_readChars.size());
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
            m_readChars.insert(m_readChars.end(), bytes.begin(), bytes.end());
        } else {
            const QString decoded = m_decodeName(bytes);
            m_readChars.insert(m_readChars.end(), decoded.utf16(), decoded.utf16() + decoded.size());
        }
        m_readNames.push_back(ReadName{offset, qsizetype(m_readChars.size()) - offset, type, inode});
    });
}

// Files the names just read in the folder's table, made once at the size the run needs: room for every
// name and for as many new names as the run may give them.
void PlanFolders::fill(Folder *f)
{
    auto *chars = static_cast<char16_t *>(
        m_arena.allocate(sizeof(char16_t) * std::max<std::size_t>(m_readChars.size(), 1), alignof(char16_t)));
    std::copy(m_readChars.begin(), m_readChars.end(), chars);
    f->names.reserve(2 * qsizetype(m_readNames.size()));
    for (const ReadName &read : m_readNames) {
        Name name;
        name.chars = chars + read.offset;
        name.length = int(read.length);
        name.type = read.type;
        name.inode = read.inode;
        const size_t hash = Names::hash(name.text());
        const int index = f->names.find(name.text(), hash);
        if (index < 0) {
            f->names.add(name, hash);
        } else {
            // Two spellings that decode alike: the later one stands, as it would in a map of names.
            f->names[index].type = name.type;
        }
    }
}

QString PlanFolders::numberedName(Folder &f, QStringView folderText, QStringView name)
{
    const PathParts parts = PathParts::ofName(name);
    qint64 &next = m_nextNumber[std::make_pair(&f, name.toString())];
    for (qint64 n = std::max<qint64>(next, 2);; ++n) {
        QString candidate;
        candidate.reserve(name.size() + 24);
        candidate.append(parts.stem()).append(u" ("_qs).append(QString::number(n)).append(u')');
        if (parts.hasExtension())
            candidate.append(u'.').append(parts.extension());
        const Name &there = f.names[entry(f, folderText, candidate, false)];
        if (there.attributes == Absent && there.wantedBy < 0) {
            next = n + 1;
            return candidate;
        }
    }
}

void PlanFolders::keepOutside(Name &name, const QString &text)
{
    const char16_t *chars = QStringView(text).utf16();
    if (name.chars >= chars && name.chars < chars + text.size())
        name.chars = keep(name.text());
}

// The name's characters copied into the arena, for a name the table keeps that no folder listing holds.
const char16_t *PlanFolders::keep(QStringView name)
{
    auto *chars = static_cast<char16_t *>(
        m_arena.allocate(sizeof(char16_t) * std::size_t(std::max<qsizetype>(name.size(), 1)), alignof(char16_t)));
    std::copy_n(name.utf16(), name.size(), chars);
    return chars;
}

int PlanFolders::writeError(Folder &f)
{
    if (f.writeError == NotYetRead)
        f.writeError = FileSystem::checkAccess(f.text, W_OK | X_OK).error;
    return f.writeError;
}

int PlanFolders::nameMax(Folder &f)
{
    if (f.nameMax == 0)
        f.nameMax = FileSystem::nameMax(f.text);
    return f.nameMax;
}

// UTF-8 needs at most three bytes for each UTF-16 unit, so the bytes are counted only for names and paths
// that might be too long.
bool PlanFolders::tooLong(Folder &f, QStringView name, QStringView folderSpelling, const QString &newName)
{
    if (name.size() * 3 > nameMax(f) && name.toUtf8().size() > nameMax(f))
        return true;
    return (folderSpelling.size() + newName.size()) * 3 >= PATH_MAX
        && QFile::encodeName(folderSpelling.toString().append(newName)).size() >= PATH_MAX;
}

bool PlanFolders::identifiesFiles(Folder &f)
{
    if (f.identifiesFiles < 0)
        f.identifiesFiles = f.listed && FileSystem::listingIdentifiesFiles(f.text) ? 1 : 0;
    return f.identifiesFiles == 1;
}
