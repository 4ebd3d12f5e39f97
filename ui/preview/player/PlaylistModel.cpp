/*
 * Presents a QMediaPlaylist as a flat table of one column, with m_data holding texts set through
 * setData that take precedence over the file names. The playlist's signals drive the model: each
 * about-to-be signal opens a row change and its partner closes it. m_data is keyed by index, so it
 * is emptied before rows move, lest a text turn up at another item's row.
 */
#include "ui/preview/player/PlaylistModel.h"

#include <QMediaPlaylist>
#include <QUrl>

PlaylistModel::PlaylistModel(QObject *parent) : QAbstractItemModel(parent) {}

PlaylistModel::~PlaylistModel()
{
    delete m_playlist;
}

// Needs a non-null m_playlist, which setPlaylist checks before both calls.
void PlaylistModel::ConnectPlaylist(bool connectIt)
{
    if (connectIt) {
        connect(m_playlist, &QMediaPlaylist::mediaAboutToBeInserted, this, &PlaylistModel::beginInsertItems);
        connect(m_playlist, &QMediaPlaylist::mediaInserted, this, &PlaylistModel::endInsertItems);
        connect(m_playlist, &QMediaPlaylist::mediaAboutToBeRemoved, this, &PlaylistModel::beginRemoveItems);
        connect(m_playlist, &QMediaPlaylist::mediaRemoved, this, &PlaylistModel::endRemoveItems);
        connect(m_playlist, &QMediaPlaylist::mediaChanged, this, &PlaylistModel::changeItems);
    } else {
        disconnect(m_playlist, &QMediaPlaylist::mediaAboutToBeInserted, this, &PlaylistModel::beginInsertItems);
        disconnect(m_playlist, &QMediaPlaylist::mediaInserted, this, &PlaylistModel::endInsertItems);
        disconnect(m_playlist, &QMediaPlaylist::mediaAboutToBeRemoved, this, &PlaylistModel::beginRemoveItems);
        disconnect(m_playlist, &QMediaPlaylist::mediaRemoved, this, &PlaylistModel::endRemoveItems);
        disconnect(m_playlist, &QMediaPlaylist::mediaChanged, this, &PlaylistModel::changeItems);
    }
}

void PlaylistModel::setPlaylist(QMediaPlaylist *playlist)
{
    // Disconnecting first also covers being given the same playlist, which would otherwise be
    // connected twice and run each slot twice.
    if (m_playlist)
        ConnectPlaylist(false);
    beginResetModel();
    if (playlist != m_playlist) {
        QMediaPlaylist *old = m_playlist;
        m_playlist = playlist;
        // m_playlist already holds the new playlist here, so nothing reads the old one through the
        // model while it is destroyed.
        delete old;
    }
    if (m_playlist)
        ConnectPlaylist(true);
    endResetModel();
}

QModelIndex PlaylistModel::index(int row, int column, const QModelIndex &parent) const
{
    if (m_playlist && !parent.isValid() && column == 0 && row >= 0 && row < m_playlist->mediaCount())
        return createIndex(row, column);
    return QModelIndex();
}

QModelIndex PlaylistModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

// Items have no children, so a valid parent yields 0 rows.
int PlaylistModel::rowCount(const QModelIndex &parent) const
{
    return m_playlist && !parent.isValid() ? m_playlist->mediaCount() : 0;
}

int PlaylistModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PlaylistModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const QVariant stored = m_data.value(index);
    if (stored.isValid() || index.column() != 0)
        return stored;
    if (!m_playlist)
        return QVariant();
    const QString path = m_playlist->media(index.row()).request().url().path(QUrl::FullyDecoded);
    // Without a '/' lastIndexOf gives -1 and the whole path stays; "/music/a.mp3" has its last one
    // at 6, so mid(7) gives "a.mp3".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Storing an invalid QVariant brings the file name back, as data falls through on one.
bool PlaylistModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    m_data[index] = value;
    emit dataChanged(index, index);
    return true;
}

void PlaylistModel::beginInsertItems(int start, int end)
{
    m_data.clear();
    beginInsertRows(QModelIndex(), start, end);
}

void PlaylistModel::endInsertItems()
{
    endInsertRows();
}

void PlaylistModel::beginRemoveItems(int start, int end)
{
    m_data.clear();
    beginRemoveRows(QModelIndex(), start, end);
}

void PlaylistModel::endRemoveItems()
{
    endRemoveRows();
}

// Rows stay in place here, so dataChanged suffices, without a begin and end pair.
void PlaylistModel::changeItems(int start, int end)
{
    m_data.clear();
    emit dataChanged(index(start, 0), index(end, 0));
}
