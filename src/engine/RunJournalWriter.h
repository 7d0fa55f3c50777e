#pragma once

#include "engine/RunJournalFolder.h"
#include "engine/RunJournalFormat.h"
#include "engine/RunListener.h"
#include "platform/AppendFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace RunJournal {

// Writes the journal of one run as a listener of it. Each record is in the file as soon as the run tells
// its event: one before the operation it describes, and what came of it (written, trashed, failed, put
// back) at once after, so a run that ends between two files, however it ends, leaves a journal that
// undoes everything it did. Writing a record costs no system call (see AppendFile). finished() writes
// "end" and syncs the file to the disk.
class Writer final : public RunListener {
public:
    Writer() = default;
    ~Writer() override;

    // Sets the journal up for a run. The file is created in the folder (made if missing), with its
    // header, when the first record comes, so a run that touches no file leaves no journal; the newest
    // journals only are kept.
    void open(const Header &header, const QString &folder = Folder());
    // No write has failed so far.
    bool ok() const { return m_error.isEmpty(); }
    // Why the journal cannot be written; empty while it works.
    QString error() const { return m_error; }
    // The journal's file; empty until the first record.
    QString path() const { return m_path; }

    void aboutTo(const FileOperation &operation) override;
    void done(const FileOperation &operation, const OperationOutcome &outcome) override;
    void aboutToTrash(const FileOperation &operation) override;
    void trashed(
        const FileOperation &operation, const QString &trashPath, const FileSystem::Identity &identity) override;
    void notKept(const FileOperation &operation, const QString &why) override;
    void putBack(const FileOperation &operation, bool succeeded) override;
    void finished() override;
    // The same as finished(), with the syncing done on a thread of its own while `whileSyncing` is called
    // every few milliseconds (a window goes on answering; a large journal takes tens of milliseconds).
    void finish(const std::function<void()> &whileSyncing);
    // The run stopped before its end (the window closed): what is written is synced, without "end".
    void stopped();

private:
    void append(const Record &record);
    void fail(FileSystem::SystemStatus failure);

    bool create();
    // Writes the last line ("end" for a finished run), syncs and closes the file.
    void close(const QByteArray &lastLine);

    FileSystem::AppendFile m_file;
    Header m_header;
    QString m_folder;
    bool m_opened = false;
    // The bytes on their way into the file: a record (after the header, for the first), or the last line.
    QByteArray m_pending;
    QString m_path;
    QString m_error;
};

} // namespace RunJournal
