#include "engine/RunJournalWriter.h"

#include "engine/RunJournalFolder.h"

#include <QDir>

#include <cerrno>
#include <chrono>
#include <future>

namespace RunJournal {

Writer::~Writer()
{
    if (m_opened)
        m_file.sync();
}

void Writer::open(const Header &header, const QString &folder)
{
    m_header = header;
    m_folder = folder;
    m_opened = false;
    m_error.clear();
    m_pending.clear();
}

bool Writer::create()
{
    m_opened = true;
    errno = 0;
    if (!QDir().mkpath(m_folder)) {
        m_path = m_folder;
        fail(FileSystem::SystemStatus{errno ? errno : EACCES});
        return false;
    }
    // The next sequence of the folder. The file is created only where none is (the name is the
    // sequence's alone), so of two programs that take the same number one gets it and the other the
    // next.
    qint64 sequence = NextSequence(m_folder);
    FileSystem::SystemStatus created;
    for (int attempt = 0; attempt < 100; ++attempt, ++sequence) {
        m_path = JournalPath(m_folder, sequence);
        created = m_file.create(m_path);
        if (created.error != EEXIST)
            break;
    }
    if (!created.ok()) {
        m_path = m_folder;
        fail(created);
        return false;
    }
    m_header.sequence = sequence;
    Prune(m_folder);
    m_pending.prepend(EncodeHeader(m_header));
    return true;
}

void Writer::append(const Record &record)
{
    if (!ok())
        return;
    AppendRecord(m_pending, record);
    if (!m_opened && !create())
        return;
    if (const FileSystem::SystemStatus written = m_file.write(m_pending); !written.ok())
        fail(written);
    // Emptied but kept at its size, so the next record needs no allocation.
    m_pending.resize(0);
}

void Writer::fail(FileSystem::SystemStatus failure)
{
    m_error = m_path.isEmpty() ? failure.description() : m_path + QStringLiteral(": ") + failure.description();
    // A journal that stops short would undo part of the run: it is emptied, so no one takes it for one.
    if (m_file.isOpen()) {
        m_file.truncate();
        m_file.close();
    }
    m_pending.clear();
}

void Writer::aboutTo(const FileOperation &operation)
{
    if (operation.kind == FileOperation::Kind::Copy) {
        append(Record{RecordKind::Copy, operation.entry, operation.source, operation.target, {}, {}, {}, {}, 0});
        return;
    }
    if (operation.kind == FileOperation::Kind::Exchange) {
        append(Record{RecordKind::Exchange, operation.entry, operation.source, operation.target, {}, operation.identity,
            operation.folder, operation.otherIdentity, operation.otherEntry});
        return;
    }
    // The record keeps device and inode; an identity not known is written as 0 0.
    append(Record{RecordKind::Rename, operation.entry, operation.source, operation.target, {}, operation.identity,
        operation.folder, {}, 0});
}

void Writer::done(const FileOperation &operation, const OperationOutcome &outcome)
{
    if (outcome.succeeded && operation.kind == FileOperation::Kind::Copy)
        append(Record{RecordKind::Written, operation.entry, QString(), QString(), outcome.written, {}, {}, {}, 0});
    else if (!outcome.succeeded)
        append(Record{RecordKind::Failed, operation.entry,
            outcome.error.isEmpty() ? QStringLiteral("not copied") : outcome.error, QString(), {}, {}, {}, {}, 0});
}

void Writer::aboutToTrash(const FileOperation &operation)
{
    append(Record{RecordKind::ToTrash, operation.entry, operation.target, QString(), {}, {}, {}, {}, 0});
}

void Writer::trashed(const FileOperation &operation, const QString &trashPath, const FileSystem::Identity &identity)
{
    // Device and inode tell undo the file in the trash from one put there under that name since.
    append(Record{RecordKind::InTrash, operation.entry, operation.target, trashPath, {}, identity, {}, {}, 0});
}

void Writer::notKept(const FileOperation &operation, const QString &why)
{
    // On the disk before the copy replaces the file for good.
    append(Record{RecordKind::NotKept, operation.entry, operation.target,
        why.isEmpty() ? QStringLiteral("no trash could take it") : why, {}, {}, {}, {}, 0});
}

void Writer::putBack(const FileOperation &operation, bool succeeded)
{
    if (succeeded)
        append(Record{RecordKind::PutBack, operation.entry, operation.target, QString(), {}, {}, {}, {}, 0});
}

void Writer::stopped()
{
    close(QByteArray());
}

void Writer::finished()
{
    close(QByteArrayLiteral("end\n"));
}

void Writer::finish(const std::function<void()> &whileSyncing)
{
    if (!m_opened || !ok() || !whileSyncing) {
        finished();
        return;
    }
    std::future<void> closing = std::async(std::launch::async, [this] { finished(); });
    do
        whileSyncing();
    while (closing.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready);
    closing.get();
}

void Writer::close(const QByteArray &lastLine)
{
    if (!m_opened || !ok())
        return;
    m_pending += lastLine;
    if (const FileSystem::SystemStatus written = m_file.write(m_pending); !written.ok()) {
        fail(written);
        return;
    }
    m_pending.clear();
    if (const FileSystem::SystemStatus synced = m_file.sync(); !synced.ok())
        fail(synced);
    m_file.close();
}

} // namespace RunJournal
