/*
 * For --show-data, reads the photo and audio data of every path into the shared cache in one pass,
 * then prints each path's tab-separated lines in the order given. An unreadable file is reported
 * on err and sets status 1, while the other files are still printed.
 */
#include "cli/ShowData.h"

#include "cli/CommandLine.h"
#include "cli/ConsoleText.h"
#include "filedata/FileData.h"
#include "platform/PathParts.h"
#include "rules/RuleSet.h"

using namespace Qt::StringLiterals;

namespace Cli {

namespace {

void WriteField(std::FILE *out, const QString &field, const QString &value)
{
    WriteLine(out, field + u'\t' + Printable(value));
}

} // namespace

int ShowFileData(const QStringList &paths, std::FILE *out, std::FILE *err)
{
    // The same mask goes to readAll and to get, so each lookup asks for exactly what the batch
    // read.
    constexpr FileData::Parts Everything = FileData::PhotoPart | FileData::AudioPart;
    FileData::Cache &cache = FileData::Cache::shared();
    cache.readAll(paths, Everything);
    int status = ExitSuccess;
    for (const QString &path : paths) {
        const std::shared_ptr<const FileData::Record> record = cache.get(path, Everything);
        // A file with a problem gets no "file" line and no field lines, only the message on err.
        if (!record->problem.isEmpty()) {
            WriteLine(err, u"velmora: '"_s + Printable(path) + u"': "_s + Printable(record->problem));
            status = ExitSomeFailed;
            continue;
        }
        WriteLine(out, u"file\t"_s + Printable(path));
        // What {name}, {ext} and {folder} give with the template's default scope, the name's stem.
        const Rules::NameParts parts = Rules::SplitName(PathParts(path).lastComponent());
        WriteField(out, u"name"_s, parts.stem.toString());
        WriteField(out, u"ext"_s, parts.extension.toString());
        WriteField(out, u"folder"_s, Rules::ParentFolderName(path).toString());
        // Fields come out in the order of the FileData::Field numbering, and fields without a
        // value are left out, so two files may show different sets of lines.
        for (int field = 0; field < FileData::FieldCount; ++field) {
            const FileData::Value &value = record->values[size_t(field)];
            if (value.has())
                WriteField(out, FileData::FieldKey(FileData::Field(field)), FileData::DisplayText(value));
        }
    }
    // The lines were written with fwrite through stdio's buffer, so they are flushed before the
    // status is returned.
    std::fflush(out);
    return status;
}

} // namespace Cli
