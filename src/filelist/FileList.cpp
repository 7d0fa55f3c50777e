/*
 * Keeps the list as a one-column model over a deque of PackedText entries, turning 1-based
 * positions into 0-based rows. Each appended path is packed by a PathPacker, either the list's own
 * or a Batch's, so consecutive paths of one long folder share its text. Single changes are
 * announced with row signals; removing many rows is announced with a model reset. Selection,
 * scrolling and hit tests go to the selection model and the optional view, with 0 meaning none.
 */
#include "filelist/FileList.h"

#include "platform/PathParts.h"

#include <QDir>

#include <algorithm>

FileList::FileList(QObject *parent) : QAbstractListModel(parent), m_selection(this) { }

PathPacker::~PathPacker()
{
    PackedText::releasePrefix(m_folder);
}

// A folder this short costs more to share than to store again.
constexpr qsizetype ShortFolder = 16;

// PathParts splits the path; a folder of 16 characters or fewer is stored whole without splitting
// further.
PackedText PathPacker::pack(const QString &path)
{
    const PathParts parts(path);
    if (parts.folder().size() <= ShortFolder)
        return PackedText(path);
    return pack(parts.folder(), parts.name());
}

// Trace for folder A, longer than 16 characters: its first path is stored whole and A is
// remembered. Its second path makes A the shared prefix. Later A paths match the prefix. Paths
// alternating A, B, A never share, since each differs from the previous folder.
PackedText PathPacker::pack(QStringView folder, QStringView name)
{
    if (folder.size() <= ShortFolder)
        return PackedText(joined(folder, name));
    if (m_folder && PackedText::prefixEquals(m_folder, folder))
        return PackedText(m_folder, name);
    if (folder != m_previousFolder) {
        m_previousFolder = folder.toString();
        return PackedText(joined(folder, name));
    }
    PackedText::releasePrefix(m_folder);
    m_folder = PackedText::makePrefix(folder);
    return PackedText(m_folder, name);
}

// Reuses one buffer: resize(0) keeps its capacity, and the returned view points into the buffer
// until the next call.
QStringView PathPacker::joined(QStringView folder, QStringView name)
{
    m_joined.resize(0);
    m_joined.append(folder);
    m_joined.append(name);
    return m_joined;
}

FileList::~FileList() = default;

void FileList::AppendEntry(const QString &path)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(m_packer.pack(path));
    endInsertRows();
}

void FileList::appendEntries(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const int first = count();
    // With 10 entries and 3 paths, rows 10 to 12 are announced.
    beginInsertRows(QModelIndex(), first, first + int(paths.size()) - 1);
    for (const QString &path : paths)
        m_entries.push_back(m_packer.pack(path));
    endInsertRows();
}

void FileList::appendEntries(Batch &batch)
{
    if (batch.isEmpty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(batch.size()) - 1);
    // The entries were packed as the batch was filled, so this step only moves them.
    m_entries.insert(m_entries.end(), std::make_move_iterator(batch.m_entries.begin()),
        std::make_move_iterator(batch.m_entries.end()));
    endInsertRows();
    // The moved-from entries hold nothing; the batch keeps its room for the next paths.
    batch.m_entries.clear();
}

QStringList FileList::texts() const
{
    QStringList all;
    all.reserve(count());
    for (int position = 1; position <= count(); ++position)
        all.append(textAt(position));
    return all;
}

QString FileList::textAt(int position) const
{
    Q_ASSERT(position >= 1 && position <= count());
    return m_entries[std::size_t(position - 1)].toString();
}

void FileList::setTextAt(int position, const QString &text)
{
    Q_ASSERT(position >= 1 && position <= count());
    // The new text is stored whole, without the packer, so it never shares a folder.
    m_entries[std::size_t(position - 1)] = PackedText(text);
    const QModelIndex changed = index(position - 1);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileList::removeAt(int position)
{
    Q_ASSERT(position >= 1 && position <= count());
    const int row = position - 1;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
}

void FileList::removePositions(std::vector<int> positions)
{
    // Sorted and deduplicated, the positions can be matched against the entries in a single
    // ascending pass.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if (positions.empty())
        return;
    // A single row goes through removeAt, whose row signals let the selection model adjust by
    // itself.
    if (positions.size() == 1) {
        removeAt(positions.front());
        return;
    }
    // One reset instead of a signal per row: a view told row by row would make this quadratic.
    const int selected = selectedEntry();
    int newSelected = 0;
    // The selection moves up by the number of removed positions before it: with 5 selected and {2,
    // 3, 7} removed, it becomes 3. A removed selection leaves nothing selected.
    if (selected && !std::binary_search(positions.begin(), positions.end(), selected)) {
        const auto before = std::lower_bound(positions.begin(), positions.end(), selected) - positions.begin();
        newSelected = selected - int(before);
    }
    beginResetModel();
    std::size_t out = 0;
    auto next = positions.begin();
    // Compacts in place: each kept entry moves down to the next free slot, in order.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (next != positions.end() && std::size_t(*next - 1) == i) {
            ++next;
            continue;
        }
        if (out != i)
            m_entries[out] = std::move(m_entries[i]);
        ++out;
    }
    m_entries.resize(out);
    endResetModel();
    // Set after the reset, because a reset clears the selection model.
    if (newSelected)
        select(newSelected);
}

void FileList::clear()
{
    beginResetModel();
    m_entries.clear();
    // Also returns the deque's blocks to the allocator.
    m_entries.shrink_to_fit();
    endResetModel();
}

bool FileList::ContainsEntry(const QString &path) const
{
    // A linear scan over all entries.
    const PackedText wanted(path);
    return std::find(m_entries.begin(), m_entries.end(), wanted) != m_entries.end();
}

int FileList::selectedEntry() const
{
    // The current row counts only while it is selected; otherwise the first selected row is used,
    // and 0 when no row is selected.
    const QModelIndex current = m_selection.currentIndex();
    if (current.isValid() && m_selection.isSelected(current))
        return current.row() + 1;
    const QModelIndexList rows = m_selection.selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void FileList::select(int position)
{
    Q_ASSERT(position >= 1 && position <= count());
    m_selection.setCurrentIndex(index(position - 1), QItemSelectionModel::ClearAndSelect);
}

void FileList::makeVisible(int position)
{
    if (m_view)
        m_view->makeVisible(position);
}

int FileList::entryAtPoint(QPoint point) const
{
    return m_view ? m_view->entryAt(point) : 0;
}

QModelIndex FileList::index(int row, int column, const QModelIndex &parent) const
{
    // Only top-level rows of column 0 exist; anything else gets an invalid index.
    if (parent.isValid() || column != 0 || row < 0 || row >= count())
        return QModelIndex();
    return createIndex(row, 0);
}

Qt::ItemFlags FileList::flags(const QModelIndex &index) const
{
    // As the list model of the base class: any row can be selected, none has children.
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int FileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    if (role == Qt::DisplayRole)
        return QDir::toNativeSeparators(m_entries[std::size_t(index.row())].toString());
    return QVariant();
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("File(s)");
    return QVariant();
}
